// The memory port: a terminal that lives in memory.
//
// Input is a script of steps: keys, mouse reports, and the passing of clock
// ticks. Keys are "typed ahead" until a wait step separates them from what
// follows: discardTypeahead() drops the keys before the next wait, so a script
// that answers an error box (which discards typeahead first) puts a wait(1)
// before the answering key. A read takes the next step; a tick step advances the virtual clock
// and may run a read into its deadline. When the script is used up, every
// read times out at once (with a deadline) or ends the read with ESC (without
// one), so a program can never hang on it. An action step runs a test's own
// code when a read reaches it, between the steps before and after it.
// Every presented screen is recorded.
//
// Runs without a terminal (cron, a BBS event) use it with an empty script:
// screens are drawn in memory only and no key is waited for.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "common/terminal/port.h"

namespace vantorel::kit {

class MemoryPort : public TerminalPort {
 public:
  MemoryPort() = default;

  // --- script -----------------------------------------------------------
  MemoryPort& key(KeyCode code);
  MemoryPort& keys(std::initializer_list<KeyCode> codes);
  // Printable ASCII text typed key by key.
  MemoryPort& type(const char* text);
  MemoryPort& mouse(MouseReport report);
  // Lets the virtual clock run on by this many ticks before the next step.
  MemoryPort& wait(Ticks ticks);
  // Runs the action when a read reaches this step. Like a wait, it ends
  // the keys typed ahead before it.
  MemoryPort& then(std::function<void()> action);

  void setMousePresent(bool present) { mousePresent_ = present; }
  void setMonochrome(bool mono) { monochrome_ = mono; }
  // Reads past the end of the script without a deadline (each returned ESC).
  int scriptOverrun() const { return overruns_; }
  bool scriptDone() const { return script_.empty(); }

  // --- what was seen ------------------------------------------------------
  const std::vector<Screen>& frames() const { return frames_; }
  // The last presented screen (a blank screen before the first present).
  const Screen& lastFrame() const;
  int beeps() const { return beeps_; }
  int discards() const { return discards_; }
  bool begun() const { return begun_; }
  bool ended() const { return ended_; }
  EndMode endMode() const { return endMode_; }
  bool pointerShown() const { return pointerShown_; }
  // Keeps memory flat for batch runs: only the last frame is kept.
  void setKeepAllFrames(bool keep) { keepAllFrames_ = keep; }

  // --- TerminalPort ---------------------------------------------------------
  bool begin() override;
  void end(EndMode mode, const Screen& lastScreen) override;
  void present(const Screen& screen) override;
  InputEvent readEvent(std::optional<Ticks> deadline) override;
  void discardTypeahead() override;
  Ticks ticks() override { return now_; }
  // When the tick count now began.
  std::uint64_t milliseconds() override;
  bool mousePresent() override { return mousePresent_; }
  void showMousePointer(bool shown) override { pointerShown_ = shown; }
  void beep() override { ++beeps_; }
  bool monochrome() const override { return monochrome_; }

 private:
  struct Step {
    enum class Kind { Key, Mouse, Wait, Action } kind;
    KeyCode key = 0;
    MouseReport mouse;
    Ticks ticks = 0;
    std::function<void()> action;
  };
  std::deque<Step> script_;
  std::vector<Screen> frames_;
  Screen blank_;
  Ticks now_ = 0;
  int beeps_ = 0;
  int discards_ = 0;
  int overruns_ = 0;
  bool begun_ = false;
  bool ended_ = false;
  EndMode endMode_ = EndMode::Restore;
  bool mousePresent_ = false;
  bool pointerShown_ = false;
  bool monochrome_ = false;
  bool keepAllFrames_ = true;
};

}  // namespace vantorel::kit
