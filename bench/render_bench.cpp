// What the curses port sends to a terminal: the kit runs in a child process
// on an 80 x 25 pseudo-terminal, once for every terminal type the end-to-end
// tests drive, and the bytes the terminal receives are counted. Figures are
// reported as counters, one benchmark per terminal type (name/TERM):
//   TypeOneCharacterIntoAFormField  bytes per typed character (mean and max)
//   RepaintABusyScreen              bytes of the first paint, of a repaint in
//                                   which every cell changes, and of the end
//                                   that gives the terminal back
//   EditorScreens                   vantoset's node prompt painted on a blank
//                                   terminal (the session's start included),
//                                   then its form in the prompt's place
//   EditorTypeIntoAFormField        bytes per character typed into the
//                                   editor's BBS name row (mean and max)
// The child tells the parent, through a pipe, whenever the kit has presented
// and waits for a key, so each count covers exactly one step.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/kit/form.h"
#include "common/kit/kit.h"
#include "common/process/program_exit.h"
#include "common/terminal/curses_port.h"
#include "editor/editor.h"

namespace {

using namespace vantorel::kit;
using vantorel::TextAttr;

// The curses port with a note to the parent before every wait for input.
class NotifyingPort : public TerminalPort {
 public:
  NotifyingPort(TerminalPort& inner, int fd) : inner_(inner), fd_(fd) {}
  bool begin() override { return inner_.begin(); }
  void end(EndMode mode, const Screen& last) override { inner_.end(mode, last); }
  void present(const Screen& screen) override { inner_.present(screen); }
  InputEvent readEvent(std::optional<Ticks> deadline) override {
    if (::write(fd_, "R", 1) != 1) std::_Exit(3);
    return inner_.readEvent(deadline);
  }
  void discardTypeahead() override { inner_.discardTypeahead(); }
  Ticks ticks() override { return inner_.ticks(); }
  std::uint64_t milliseconds() override { return inner_.milliseconds(); }
  bool mousePresent() override { return inner_.mousePresent(); }
  void showMousePointer(bool shown) override { inner_.showMousePointer(shown); }
  void beep() override { inner_.beep(); }
  bool monochrome() const override { return inner_.monochrome(); }

 private:
  TerminalPort& inner_;
  int fd_;
};

// A busy screen: a filled background, overlapping windows in every border
// style with shadows and titles, text in several attributes. `variant`
// changes every cell's character or attribute.
void drawBusyScreen(Kit& kit, int variant) {
  const std::uint8_t fills[2] = {0xB1, 0xB0};
  const TextAttr grounds[2] = {0x19, 0x71};
  kit.setFillChar(fills[variant]);
  kit.openWindow(0, 0, 24, 79, BorderStyle::None, grounds[variant], grounds[variant]);
  kit.setFillChar(' ');
  struct Box {
    int top, left, bottom, right;
    BorderStyle style;
    TextAttr border, inside;
  };
  const Box boxes[2][5] = {
      {{1, 2, 10, 38, BorderStyle::Double, 0x3F, 0x30},
       {2, 42, 9, 77, BorderStyle::Single, 0x1F, 0x1E},
       {12, 3, 22, 30, BorderStyle::SingleHorizontalDoubleVertical, 0x4F, 0x4E},
       {11, 33, 17, 76, BorderStyle::DoubleHorizontalSingleVertical, 0x2F, 0x20},
       {18, 36, 23, 70, BorderStyle::HalfBlock, 0x5E, 0x57}},
      {{2, 40, 11, 77, BorderStyle::Single, 0x4E, 0x47},
       {1, 1, 8, 36, BorderStyle::Double, 0x70, 0x74},
       {13, 45, 22, 76, BorderStyle::DoubleHorizontalSingleVertical, 0x1A, 0x17},
       {10, 2, 16, 42, BorderStyle::SingleHorizontalDoubleVertical, 0x6F, 0x60},
       {17, 4, 23, 38, BorderStyle::HalfBlock, 0x3B, 0x31}},
  };
  int n = 0;
  for (const Box& b : boxes[variant]) {
    kit.openWindow(b.top, b.left, b.bottom, b.right, b.style, b.border, b.inside);
    kit.addShadow(0x08);
    if (b.style != BorderStyle::HalfBlock)
      kit.setTitle(variant ? " Status " : " Settings ", TitlePosition::Centre, b.border);
    for (int r = 0; r < kit.insideRows(); ++r) {
      char line[96];
      std::snprintf(
          line, sizeof line,
          variant ? "%02d: caller %d dropped at 12:%02d" : "Line %d of window %d: some text here",
          r, n * 7 + r, r * 3);
      kit.printAt(r, 0, static_cast<TextAttr>(b.inside ^ (r % 3 == 0 ? 0x08 : 0)), line);
    }
    ++n;
  }
}

struct Child {
  pid_t pid = -1;
  int master = -1;
  int notify = -1;
};

// The terminal types of the end-to-end tests.
const char* const kTerms[] = {"tmux-256color", "xterm-256color", "xterm",
                              "xterm-mono",    "screen",         "linux",
                              "xterm-direct",  "tmux-direct",    "rxvt-unicode-256color"};

// Runs program in a child on a pseudo-terminal of the given type, with the
// curses port behind a port that notes every wait for input.
Child startChildOnPort(const char* term, const std::function<void(TerminalPort&)>& program) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::abort();
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  Child child;
  child.pid = ::forkpty(&child.master, nullptr, nullptr, &size);
  if (child.pid < 0) std::abort();
  if (child.pid == 0) {
    ::close(pipeFds[0]);
    ::setenv("TERM", term, 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("NO_COLOR");
    {
      CursesPort curses;
      NotifyingPort port(curses, pipeFds[1]);
      program(port);
    }
    std::_Exit(0);
  }
  ::close(pipeFds[1]);
  child.notify = pipeFds[0];
  return child;
}

Child startChild(const char* term, const std::function<void(Kit&)>& scenario) {
  return startChildOnPort(term, [&scenario](TerminalPort& port) {
    Kit kit(port);
    if (!kit.beginSession()) std::_Exit(2);
    scenario(kit);
    kit.endSession(EndMode::Restore);
  });
}

// vantoset itself, in a scratch BBS tree whose drive C: holds C:\WC30\DISP.
Child startEditorChild(const char* term) {
  return startChildOnPort(term, [](TerminalPort& port) {
    char pattern[] = "/tmp/vantorel-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::_Exit(2);
    const std::filesystem::path tree = pattern;
    std::filesystem::create_directories(tree / "C/WC30/DISP");
    if (::chdir(pattern) != 0) std::_Exit(2);
    ::setenv("VANTOREL_DRIVE_C", (tree / "C").c_str(), 1);
    try {
      vantorel::editor::EditorState state(port);
      vantorel::editor::runEditor(state);
    } catch (const vantorel::ProgramExit&) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(tree, ignored);
  });
}

// Bytes the terminal receives until the child next waits for a key (or
// ends: then -1 once everything is read).
long bytesUntilWaiting(const Child& child) {
  long count = 0;
  char buf[65536];
  for (;;) {
    pollfd fds[2] = {{child.master, POLLIN, 0}, {child.notify, POLLIN, 0}};
    if (::poll(fds, 2, 10000) <= 0) return -1;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(child.master, buf, sizeof buf);
      if (n <= 0) return -1;
      count += n;
      continue;
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char note;
      if (::read(child.notify, &note, 1) != 1) return -1;
      // Written before the note: already waiting on the master side.
      pollfd rest = {child.master, POLLIN, 0};
      while (::poll(&rest, 1, 0) > 0 && (rest.revents & POLLIN)) {
        const ssize_t n = ::read(child.master, buf, sizeof buf);
        if (n <= 0) break;
        count += n;
      }
      return count;
    }
  }
}

// Sends the keys that end the child and counts what it writes until it has
// ended.
long finish(const Child& child, const char* keys) {
  if (::write(child.master, keys, std::char_traits<char>::length(keys)) < 0) std::abort();
  long count = 0;
  char buf[65536];
  for (;;) {
    pollfd fd = {child.master, POLLIN, 0};
    if (::poll(&fd, 1, 10000) <= 0) break;
    const ssize_t n = ::read(child.master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child and its terminal are gone
    count += n;
  }
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  ::close(child.master);
  ::close(child.notify);
  return count;
}

void TypeOneCharacterIntoAFormField(benchmark::State& state, const char* term) {
  static char field[41];
  const Child child = startChild(term, [](Kit& kit) {
    drawBusyScreen(kit, 0);
    kit.openWindow(8, 10, 14, 70, BorderStyle::Single, 0x70, 0x70);
    kit.addShadow(0x08);
    kit.printAt(2, 2, 0x70, "Name:");
    Form form(kit, 0x70, 0x1F);
    form.defineField(2, 9, field, std::string(40, '*'), Conversion::None, FieldMode::StartBlank,
                     nullptr, 0);
    form.read();
  });
  const long firstPaint = bytesUntilWaiting(child);
  long total = 0;
  long most = 0;
  long keys = 0;
  for (auto _ : state) {
    // Letters across the field, then back to its start with Home.
    const char key = keys % 36 == 35 ? '\0' : static_cast<char>('a' + keys % 26);
    if (key == '\0') {
      state.PauseTiming();
      if (::write(child.master, "\033[1~", 4) != 4) std::abort();  // Home
      bytesUntilWaiting(child);
      state.ResumeTiming();
      ++keys;
      continue;
    }
    if (::write(child.master, &key, 1) != 1) std::abort();
    const long bytes = bytesUntilWaiting(child);
    total += bytes;
    most = std::max(most, bytes);
    ++keys;
  }
  const long typed = keys - keys / 36;
  state.counters["first_paint_bytes"] = static_cast<double>(firstPaint);
  state.counters["bytes_per_char"] = typed ? static_cast<double>(total) / typed : 0;
  state.counters["max_bytes_per_char"] = static_cast<double>(most);
  finish(child, "\033");
}

void RepaintABusyScreen(benchmark::State& state, const char* term) {
  const Child child = startChild(term, [](Kit& kit) {
    for (int variant = 0;; variant ^= 1) {
      kit.restoreScreen();
      kit.saveScreen();
      drawBusyScreen(kit, variant);
      const KeyCode key = kit.getKey();
      // Closing every window brings back the blank screen underneath.
      while (kit.windowCount() > 0) kit.closeWindow();
      if ((key & 0xFF) == 'q') return;
    }
  });
  const long firstPaint = bytesUntilWaiting(child);
  long most = 0;
  long total = 0;
  long repaints = 0;
  for (auto _ : state) {
    if (::write(child.master, "x", 1) != 1) std::abort();
    const long bytes = bytesUntilWaiting(child);
    total += bytes;
    most = std::max(most, bytes);
    ++repaints;
  }
  state.counters["first_paint_bytes"] = static_cast<double>(firstPaint);
  state.counters["repaint_bytes"] = repaints ? static_cast<double>(total) / repaints : 0;
  state.counters["max_repaint_bytes"] = static_cast<double>(most);
  state.counters["end_bytes"] = static_cast<double>(finish(child, "q"));
}

// Types 1 at the node prompt, then Enter: the form is then being painted.
// The keys go one at a time, so that each count covers one step.
void answerNodeOne(const Child& child) {
  if (::write(child.master, "1", 1) != 1) std::abort();
  bytesUntilWaiting(child);
  if (::write(child.master, "\r", 1) != 1) std::abort();
}

void EditorScreens(benchmark::State& state, const char* term) {
  long promptMost = 0, formMost = 0, promptTotal = 0, formTotal = 0, runs = 0;
  for (auto _ : state) {
    const Child child = startEditorChild(term);
    const long prompt = bytesUntilWaiting(child);
    answerNodeOne(child);
    const long form = bytesUntilWaiting(child);
    state.PauseTiming();
    finish(child, "\033");
    state.ResumeTiming();
    promptTotal += prompt;
    formTotal += form;
    promptMost = std::max(promptMost, prompt);
    formMost = std::max(formMost, form);
    ++runs;
  }
  state.counters["prompt_paint_bytes"] = runs ? static_cast<double>(promptTotal) / runs : 0;
  state.counters["max_prompt_paint_bytes"] = static_cast<double>(promptMost);
  state.counters["form_paint_bytes"] = runs ? static_cast<double>(formTotal) / runs : 0;
  state.counters["max_form_paint_bytes"] = static_cast<double>(formMost);
}

void EditorTypeIntoAFormField(benchmark::State& state, const char* term) {
  const Child child = startEditorChild(term);
  bytesUntilWaiting(child);
  answerNodeOne(child);
  bytesUntilWaiting(child);
  long total = 0;
  long most = 0;
  long typed = 0;
  long keys = 0;
  for (auto _ : state) {
    // Letters across the 24 positions of the BBS name, then Home.
    if (keys % 25 == 24) {
      state.PauseTiming();
      if (::write(child.master, "\033[1~", 4) != 4) std::abort();
      bytesUntilWaiting(child);
      state.ResumeTiming();
      ++keys;
      continue;
    }
    const char key = static_cast<char>('a' + keys % 26);
    if (::write(child.master, &key, 1) != 1) std::abort();
    const long bytes = bytesUntilWaiting(child);
    total += bytes;
    most = std::max(most, bytes);
    ++typed;
    ++keys;
  }
  state.counters["bytes_per_char"] = typed ? static_cast<double>(total) / typed : 0;
  state.counters["max_bytes_per_char"] = static_cast<double>(most);
  finish(child, "\033");
}

const bool kRegistered = [] {
  for (const char* term : kTerms) {
    benchmark::RegisterBenchmark((std::string("TypeOneCharacterIntoAFormField/") + term).c_str(),
                                 TypeOneCharacterIntoAFormField, term)
        ->Iterations(200)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("RepaintABusyScreen/") + term).c_str(),
                                 RepaintABusyScreen, term)
        ->Iterations(50)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("EditorScreens/") + term).c_str(), EditorScreens,
                                 term)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("EditorTypeIntoAFormField/") + term).c_str(),
                                 EditorTypeIntoAFormField, term)
        ->Iterations(200)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
