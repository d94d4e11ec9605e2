#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vantorel::testing {

namespace {

constexpr uid_t NOBODY = 65534;

bool becomeUnprivileged() {
  return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0;
}

}  // namespace

RunningChild startChild(const std::string& program, const std::vector<std::string>& arguments,
                        const ChildOptions& options) {
  // Everything the child needs is built before the fork: after it, only
  // async-signal-safe calls are made.
  std::vector<std::string> argumentText = {program};
  argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argumentText) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> environmentText;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "VANTOREL_DRIVE_", 15) != 0) environmentText.emplace_back(*entry);
  }
  for (const auto& [name, value] : options.environment) environmentText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : environmentText) envp.push_back(entry.data());
  envp.push_back(nullptr);

  RunningChild child;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return child;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return child;
  }
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(pipeFds[1], 1) < 0 || dup2(pipeFds[1], 2) < 0) {
      _exit(126);
    }
    close(pipeFds[0]);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    umask(options.umask);
    if (options.fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.asUnprivilegedUser && geteuid() == 0 && !becomeUnprivileged()) _exit(126);
    signal(SIGALRM, SIG_DFL);
    alarm(options.timeLimitSeconds);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(pipeFds[1]);
  child.pid = pid;
  child.output = pipeFds[0];
  return child;
}

ChildResult finishChild(RunningChild& child) {
  ChildResult result;
  if (child.pid < 0) return result;
  char block[4096];
  for (;;) {
    const ssize_t got = read(child.output, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(block, static_cast<std::size_t>(got));
  }
  close(child.output);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  child = RunningChild{};
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options) {
  RunningChild child = startChild(program, arguments, options);
  return finishChild(child);
}

bool unprivilegedUserCanRun(const std::string& program) {
  if (geteuid() != 0) return true;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) _exit(becomeUnprivileged() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vantorel::testing
