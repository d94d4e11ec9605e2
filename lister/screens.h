// vantorun's screens: the patterned background, the configuration summary
// with its pause, the credit line, the title, the progress window that shows
// the read loop's echo lines, the end window with the lines read, and the
// quit question of Alt-X.
//
// The screens are drawn with the window kit on the sysop's terminal or, when
// there is none (cron, a BBS event, redirected input or output) or it cannot
// be started, into a MemoryPort, where the pauses return at once and echo
// lines are dropped. That fallback is decided in startKit() alone. Hot keys
// (Alt-X) are handled only inside the kit's key reads: the two pauses and the
// quit question. The "F" option skips both pauses and so every key read.
//
// While the screens are on the terminal, standard output (console lines and
// any fatal message) is buffered and written after the terminal is restored:
// below the sysop's original screen after a normal end or a confirmed quit,
// below the screen as it stood after a fatal stop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/process/held_output.h"
#include "common/kit/kit.h"
#include "common/terminal/memory_port.h"
#include "lister/echo_lines.h"
#include "lister/run.h"

namespace vantorel {

// The pauses, in ticks of the PC clock: 5 seconds after the summary, and
// about 2.8 seconds at the end window.
inline constexpr kit::Ticks SUMMARY_WAIT_TICKS = 91;
inline constexpr kit::Ticks END_WAIT_TICKS = 51;

class ListerScreens final : public RunScreens, public RunEcho {
 public:
  // terminal: the sysop's terminal, or nullptr when there is none; the
  // screens fall back to memory when it cannot be started. holdOutput:
  // buffer standard output while the screens are on the terminal.
  ListerScreens(kit::TerminalPort* terminal, bool holdOutput);
  ~ListerScreens() override;
  ListerScreens(const ListerScreens&) = delete;
  ListerScreens& operator=(const ListerScreens&) = delete;

  void startKit() override;
  void showScreens(const RunState& state) override;
  void showEndWindow(const RunState& state) override;
  void closeScreens() override;

  // Called after the run however it ended: ends a screen session still open,
  // keeping the screen as drawn if anything was drawn (a fatal message then
  // follows below it) and restoring it otherwise; then writes the buffered
  // standard output.
  void finish();

  // The read loop's echo lines, into the progress window; dropped when the
  // screens are not on a terminal.
  void signedOn(std::string_view firstName, std::string_view lastName) override;
  void droppedCarrier(std::string_view dropTime) override;
  // Draws and presents what the progress window has not shown yet.
  void waitingForLog() override;

  // The kit the screens are drawn with, once started.
  kit::Kit& kit() { return *kit_; }
  // True when the screens are on the given terminal, not in memory.
  bool onTerminal() const { return onTerminal_; }

 private:
  void clearScreen();
  void openBackground();
  void showSummary(const RunState& state);
  void openCreditLine();
  void openTitle();
  void openProgressWindow();
  void addShadow();
  void confirmQuit();
  [[noreturn]] void restoreAndExit();
  void restoreScreen();
  void echoAdded();
  void drawEcho();

  kit::TerminalPort* terminal_;
  kit::MemoryPort memory_;
  bool holdOutput_;
  // Declared before the kit, so that the kit's destructor ends an open
  // session before the buffered output is written.
  HeldOutput held_;
  std::unique_ptr<kit::Kit> kit_;
  bool onTerminal_ = false;
  bool drawn_ = false;  // clearScreen() has run
  bool noWait_ = false;
  bool quitPromptActive_ = false;
  EchoLines echoLines_;
  std::uint32_t echoesSinceDrawn_ = 0;
  std::uint64_t lastEchoDrawn_ = 0;  // port clock, milliseconds
  bool echoUnpresented_ = false;  // the progress window or an echo line may not be presented yet
};

}  // namespace vantorel
