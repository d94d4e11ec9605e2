// The curses port's input: units from curses, decoded into BIOS keys and
// mouse reports, with deadlines in PC clock ticks.
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>

#include "common/terminal/curses_signals.h"
#include "common/terminal/curses_state.h"
#include "common/process/signals.h"

namespace vantorel::kit {

namespace {

// Milliseconds until a deadline that lies this many ticks ahead, rounded up;
// long waits are split so the count stays in range.
int millisecondsFor(std::int32_t ticks) {
  const std::int64_t ms = (static_cast<std::int64_t>(ticks) * 65536 * 1000 + 1193179) / 1193180;
  return static_cast<int>(std::min<std::int64_t>(ms, 60000));
}

InputEvent timeout() { return InputEvent{InputEvent::Kind::Timeout, 0, {}}; }

}  // namespace

// Takes one result of wgetch: true when it was input (or a resize, which
// redraws at once).
bool CursesPort::State::pushUnit(int unit) {
  if (unit == ERR) return false;
  if (unit >= 0 && unit <= 0xFF) {
    bytes.push(static_cast<std::uint8_t>(unit), pending);
    return true;
  }
  bytes.flush(pending);  // a key ends a character cut short
  if (unit == KEY_RESIZE) {
    shadowValid = false;
    if (haveLast) draw(last);
    return true;
  }
  if (unit == KEY_MOUSE) {
    MEVENT event{};
    if (getmouse(&event) == OK) {
      if (auto report = mouseReportOf(event.bstate, event.y, event.x))
        pending.push_back(TermInput::mouseEvent(*report));
    }
    return true;
  }
  pending.push_back(TermInput::cursesKey(unit));
  return true;
}

namespace {

// The terminal through curses as a source of input units.
class CursesSource : public UnitSource {
 public:
  explicit CursesSource(CursesPort::State& state) : state_(state) {}
  bool take(int timeoutMs) override {
    // What has arrived first; only when nothing has (curses holds nothing
    // either) is the terminal waited for, here, so that the time curses
    // spends in wgetch is its own wait for the rest of a sequence.
    auto start = std::chrono::steady_clock::now();
    int unit = state_.takeUnit(0);
    if (unit == ERR && timeoutMs != 0 && state_.awaitInput(timeoutMs)) {
      start = std::chrono::steady_clock::now();
      unit = state_.takeUnit(0);
    }
    // curses gives back an ESC that begins a sequence it knows only after
    // waiting the ESC delay for the rest.
    waited_ = unit == 0x1B && std::chrono::steady_clock::now() - start >=
                                  std::chrono::milliseconds(state_.escDelayMs);
    return unit != ERR;
  }
  bool waitedAfterEsc() const override { return waited_; }

 private:
  CursesPort::State& state_;
  bool waited_ = false;
};

}  // namespace

// One unit from curses within timeoutMs.
int CursesPort::State::takeUnit(int timeoutMs) {
  wtimeout(stdscr, timeoutMs);
  const int unit = wgetch(stdscr);
  if (unit == ERR) endIfTerminalGone();
  if (!pushUnit(unit)) return ERR;
  return unit;
}

// A terminal that has gone away (the connection dropped, the window closed)
// reads end-of-file or fails at once, for ever: the session ends as its
// hangup ends it, with the same cleanups, also where SIGHUP is ignored
// (nohup) or never sent.
void CursesPort::State::endIfTerminalGone() const {
  pollfd terminal{fd, POLLIN, 0};
  if (::poll(&terminal, 1, 0) < 0) return;
  if (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) signals::terminateAs(SIGHUP);
}

// Waits until the terminal has input, a signal came (a resize, a continue)
// or timeoutMs passed; false on the timeout.
bool CursesPort::State::awaitInput(int timeoutMs) const {
  pollfd terminal{fd, POLLIN, 0};
  return ::poll(&terminal, 1, timeoutMs) != 0;
}

bool CursesPort::State::readUnit(int timeoutMs) {
  CursesSource source(*this);
  return readInput(source, timeoutMs, bytes, pending, decoder, {CHARACTER_DELAY_MS, escDelayMs});
}

void CursesPort::State::checkResume() {
  if (curses_signals::takeResumed()) reenter();
}

InputEvent CursesPort::readEvent(std::optional<Ticks> deadline) {
  State& s = *state_;
  // With no terminal a read without a deadline could never end: it reads ESC,
  // the key that leaves every screen.
  if (!s.active) return deadline ? timeout() : InputEvent{InputEvent::Kind::Key, key::ESC, {}};
  for (;;) {
    s.checkResume();
    while (!s.pending.empty()) {
      const KeyDecoder::Result r = s.decoder.decode(std::span<const TermInput>(s.pending));
      s.pending.erase(
          s.pending.begin(),
          s.pending.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(1, r.consumed)));
      if (r.event) return *r.event;
    }
    int waitMs = -1;
    if (deadline) {
      const auto left = static_cast<std::int32_t>(*deadline - ticks());
      if (left <= 0) {
        if (!s.readUnit(0)) return timeout();
        continue;
      }
      waitMs = millisecondsFor(left);
    }
    s.readUnit(waitMs);
  }
}

void CursesPort::discardTypeahead() {
  State& s = *state_;
  if (!s.active) return;
  s.pending.clear();
  flushinp();
  // flushinp() drops what curses and the terminal hold; the mouse events
  // already parsed are dropped here.
  MEVENT event{};
  for (int n = 0; n < 256 && getmouse(&event) == OK; ++n) {
  }
  for (int n = 0; n < 100000 && s.readUnit(0); ++n) s.pending.clear();
  s.pending.clear();
}

}  // namespace vantorel::kit
