// A program run in a detached tmux session of its own: an 80 x 25 pane on a
// private tmux server (its own socket), so a test never touches the user's
// tmux. The
// pane runs a small shell script that records the terminal's state, waits
// for the go, runs the program, and records the state again.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::e2e {

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; its standard output, or "" when it failed.
inline std::string shell(const std::string& command, int* status = nullptr) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
  } else if (status) {
    *status = -1;
  }
  return out;
}

inline bool tmuxInstalled() {
  int status = 0;
  shell("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls until pred holds or the time is up; true when it held.
inline bool waitFor(const std::function<bool()>& pred,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// What capture-pane shows of a cleared pane of `rows` rows: nothing written.
inline std::string blankPane(int rows) { return std::string(static_cast<std::size_t>(rows), '\n'); }

class TmuxPane {
 public:
  // term: the terminal type inside the pane; program: the command line of
  // the program (run from the pane's working directory dir()).
  TmuxPane(const std::string& term, const std::string& program,
           const std::string& extraEnvironment = "") {
    char pattern[] = "/tmp/vantorel-e2e-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    // The server's socket lives in the test's own directory: no other tmux
    // is ever touched, and nothing is left behind.
    socket_ = (dir_ / "tmux.socket").string();
    {
      std::ofstream conf(dir_ / "tmux.conf");
      conf << "set -g default-terminal " << term << "\n"
           << "set -g escape-time 0\n"
           << "set -g status off\n"
           << "set -g history-limit 0\n";
    }
    {
      std::ofstream script(dir_ / "pane.sh");
      script << "cd " << quoted(dir_.string()) << "\n"
             << "export LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=" << term << "\n"
             << "unset NO_COLOR\n"
             // The shell would report a program ended by a signal on the pane.
             << "exec 2>/dev/null\n"
             << extraEnvironment << "\n"
             << "printf 'A line before the program\\n\\033[31mand a red one\\033[0m\\n'\n"
             << "stty -a > stty.before\n"
             << ": > ready\n"
             << "while [ ! -e go ]; do sleep 0.01; done\n"
             << program << "\n"
             << "echo $? > status.part; mv status.part status\n"
             << "stty -a > stty.after\n"
             << ": > done\n"
             // Keeps the pane as it stands until its terminal goes away: the
             // read ends then, even where the hangup is ignored.
             << "exec cat > /dev/null\n";
    }
    tmux("-f " + quoted((dir_ / "tmux.conf").string()) + " new-session -d -x 80 -y 25 -s e2e " +
         quoted("sh " + (dir_ / "pane.sh").string()));
  }

  ~TmuxPane() {
    // Whatever still runs in the pane ends with it, even a program that
    // ignores the hangup of its terminal. The pane's shell leads the
    // group and lives until the server goes, so the group is still its own.
    const pid_t group = static_cast<pid_t>(std::atoi(format("#{pane_pid}").c_str()));
    if (group > 1) ::kill(-group, SIGKILL);
    tmux("kill-server");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::filesystem::path& dir() const { return dir_; }

  std::string tmux(const std::string& args) const {
    return shell("tmux -S " + quoted(socket_) + " " + args + " 2>/dev/null");
  }

  // The pane's text, with -e its attributes as SGR sequences too.
  std::string capture(bool withAttributes) const {
    return tmux(std::string("capture-pane -p -N -t e2e") + (withAttributes ? " -e" : ""));
  }
  std::string format(const std::string& f) const {
    std::string out = tmux("display -p -t e2e " + quoted(f));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The pane's modes: alternate screen, cursor shown, keypad modes, mouse
  // modes, and the cursor position.
  std::string modes() const {
    return format(
        "alt=#{alternate_on} cursor=#{cursor_flag} keypad=#{keypad_cursor_flag}#{keypad_flag} "
        "mouse=#{mouse_standard_flag}#{mouse_button_flag}#{mouse_all_flag}#{mouse_sgr_flag} "
        "at=#{cursor_x},#{cursor_y}");
  }

  void sendKeys(const std::string& keys) const { tmux("send-keys -t e2e " + keys); }

  bool exists(const char* name) const { return std::filesystem::exists(dir_ / name); }
  std::string file(const char* name) const { return readFile(dir_ / name); }

  // Waits for the script to be ready, notes the pane as it stands, and lets
  // the program start.
  bool start() {
    if (!waitFor([&] { return exists("ready"); })) return false;
    if (!waitFor([&] { return capture(false).find("and a red one") != std::string::npos; }))
      return false;
    before_ = capture(true);
    modesBefore_ = modes();
    std::ofstream(dir_ / "go").close();
    return true;
  }
  const std::string& before() const { return before_; }
  const std::string& modesBefore() const { return modesBefore_; }

  // Lines of the program's log once it holds at least `count` lines.
  std::vector<std::string> logLines(std::size_t count) const {
    std::vector<std::string> lines;
    waitFor([&] {
      lines.clear();
      std::istringstream in(file("log"));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines.size() >= count;
    });
    return lines;
  }

  bool waitDone() const {
    return waitFor([&] { return exists("done"); });
  }
  int status() const { return std::atoi(file("status").c_str()); }
  pid_t pid() const { return static_cast<pid_t>(std::atoi(file("pid").c_str())); }

 private:
  std::filesystem::path dir_;
  std::string socket_;
  std::string before_;
  std::string modesBefore_;
};

}  // namespace vantorel::e2e
