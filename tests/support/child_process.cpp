/*
 * Starts a program by fork and execve with prepared arguments, environment and streams, and
 * collects its output and its end. The constructor leaves the parent with the read end of a pipe;
 * wait() empties that pipe and then reaps the child, while running() may reap it earlier and keeps
 * the status for wait(). The destructor kills and reaps a child still outstanding.
 */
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
  // Groups and gid go before the uid, as setuid takes away the right to change them.
  return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0;
}

}  // namespace

RunningChild::RunningChild(const std::string& program, const std::vector<std::string>& arguments,
                           const ChildOptions& options) {
  // Everything the child needs is built before the fork: after it, only
  // async-signal-safe calls are made.
  std::vector<std::string> argumentText = {program};
  argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken only once argumentText is complete, since growing the vector could move the
  // strings.
  for (std::string& argument : argumentText) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> environmentText;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& given : options.environment) replaced = replaced || given.first == name;
    if (!replaced && !name.starts_with("VANTOREL_DRIVE_") && name != "VANTOREL_DOSBOX_CONF")
      environmentText.emplace_back(text);
  }
  for (const auto& [name, value] : options.environment) environmentText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : environmentText) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  // O_CLOEXEC closes the original pipe ends at execve; the copies dup2 makes on 1 and 2 lack the
  // flag and stay open. On failure pid_ stays -1, which the other methods check.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return;
  }
  if (pid_ == 0) {
    // A disposition of SIG_IGN, and the signal mask, would outlive exec.
    for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
    for (int number : options.ignoredSignals) signal(number, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(pipeFds[1], 1) < 0 || dup2(pipeFds[1], 2) < 0) {
      _exit(126);
    }
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    umask(options.umask);
    if (options.fileSizeLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // Comes after chdir and setrlimit, which therefore run with the test's own rights.
    if (options.asUnprivilegedUser && geteuid() == 0 && !becomeUnprivileged()) _exit(126);
    // A pending alarm survives execve, so it times the program itself.
    alarm(options.timeLimitSeconds);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, the read in wait() would never see end of file.
  close(pipeFds[1]);
  outputFd_ = pipeFds[0];
}

RunningChild::~RunningChild() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    wait();
  }
  if (outputFd_ >= 0) close(outputFd_);
}

bool RunningChild::running() {
  if (pid_ <= 0 || reaped_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

ChildResult RunningChild::wait() {
  ChildResult result;
  if (pid_ <= 0) return result;
  char block[4096];
  // Output first, then waitpid: a child with more output than the pipe holds would block in write
  // and never exit.
  while (outputFd_ >= 0) {
    const ssize_t got = read(outputFd_, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(block, static_cast<std::size_t>(got));
  }
  if (outputFd_ >= 0) close(outputFd_);
  outputFd_ = -1;
  // A child that running() has reaped must not be waited for again; status_ already holds its end.
  if (!reaped_) {
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  if (WIFEXITED(status_)) result.exitCode = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) result.signal = WTERMSIG(status_);
  return result;
}

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options) {
  return RunningChild(program, arguments, options).wait();
}

bool unprivilegedUserCanRun(const std::string& program) {
  if (geteuid() != 0) return true;
  const pid_t pid = fork();
  if (pid < 0) return false;
  // Tried in a forked child because the change of user cannot be undone. access checks the real
  // uid, which setuid changes too when root calls it.
  if (pid == 0) _exit(becomeUnprivileged() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vantorel::testing
