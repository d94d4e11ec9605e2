// Keys: the common read behind every key read of the kit (mouse reports
// mapped to keys, hot keys run where they are read), the timed wait, and the
// choice of one key from a set.
#include <new>

#include "common/kit/kit_state.h"

namespace vantorel::kit {

namespace {

// A hot-key handler that reads keys can read a hot key again, nesting
// handlers. Beyond this depth a hot key is dropped without running, so a
// handler without its own re-entry guard cannot overflow the stack.
constexpr int MAX_HOT_KEY_DEPTH = 16;

// Movement of the virtual pointer this far from the centre is reported as a
// cursor key, and the pointer is reset to the centre.
constexpr int ROW_REACH = 2;
constexpr int COL_REACH = 4;

struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};

}  // namespace

KeyCode Kit::State::mouseKey(const MouseReport& report) {
  // A terminal reports the pointer's position and cannot move it, so the
  // movement since the last report moves a virtual pointer. The position is
  // tracked in every mouse mode, so movement made while the mouse was not read
  // as keys is not counted later.
  const bool counted = pointerKnown && mouseMode == MouseMode::Keys;
  const int rowMoved = report.row - pointerRow, colMoved = report.col - pointerCol;
  pointerKnown = true;
  pointerRow = report.row;
  pointerCol = report.col;
  if (mouseMode != MouseMode::Keys) return 0;
  if (counted) {
    virtualRow += rowMoved;
    virtualCol += colMoved;
  }
  if (report.leftPressed) return key::ENTER;
  if (report.rightPressed) return key::ESC;
  KeyCode k = 0;
  if (virtualRow <= MOUSE_CENTRE_ROW - ROW_REACH) {
    k = key::UP;
  } else if (virtualRow >= MOUSE_CENTRE_ROW + ROW_REACH) {
    k = key::DOWN;
  } else if (virtualCol <= MOUSE_CENTRE_COL - COL_REACH) {
    k = key::LEFT;
  } else if (virtualCol >= MOUSE_CENTRE_COL + COL_REACH) {
    k = key::RIGHT;
  }
  if (k != 0) centreVirtualPointer();
  return k;
}

std::optional<KeyCode> Kit::State::readKey(std::optional<Ticks> deadline,
                                           bool dropDeadlineAfterHotKey) {
  // Present before the first wait and after each handler; ignored input
  // changes nothing on the screen.
  bool stale = true;
  for (;;) {
    if (stale) {
      present();
      stale = false;
    }
    const InputEvent event = port.readEvent(deadline);
    KeyCode k = 0;
    switch (event.kind) {
      case InputEvent::Kind::Timeout:
        return std::nullopt;
      case InputEvent::Kind::Mouse:
        k = mouseKey(event.mouse);
        break;
      case InputEvent::Kind::Key:
        k = event.key;
        break;
    }
    if (k == 0) continue;
    auto found = hotKeys.find(k);
    if (found == hotKeys.end()) return k;
    if (hotKeyDepth >= MAX_HOT_KEY_DEPTH) continue;

    // A copy, so that the handler may remove or replace its own hot key.
    const HotKey hot = found->second;
    const Cursor cursorBefore = screen.cursor;
    const WindowHandle windowBefore = active() ? active()->handle : 0;
    int rowBefore = 0, colBefore = 0;
    bool wrapBefore = false;
    if (const Window* w = active()) {
      rowBefore = w->curRow;
      colBefore = w->curCol;
      wrapBefore = w->wrapPending;
    }
    {
      DepthGuard guard(hotKeyDepth);
      if (hot.handler) hot.handler();
    }
    stale = true;
    screen.cursor = cursorBefore;
    if (Window* w = active(); w && w->handle == windowBefore) {
      w->curRow = rowBefore;
      w->curCol = colBefore;
      w->wrapPending = wrapBefore;
    }
    if (hot.passOn != 0) return hot.passOn;
    if (dropDeadlineAfterHotKey) deadline.reset();
  }
}

bool Kit::addHotKey(KeyCode code, HotKeyHandler handler, KeyCode passOn) {
  State& s = *state_;
  try {
    s.hotKeys[code] = State::HotKey{std::move(handler), passOn};
  } catch (const std::bad_alloc&) {
    return s.fail(KitError::MemoryAllocation);
  }
  return true;
}

void Kit::removeHotKey(KeyCode code) { state_->hotKeys.erase(code); }

KeyCode Kit::getKey() {
  // Without a deadline the read ends only with a key.
  return *state_->readKey(std::nullopt, false);
}

int Kit::timedKeyWait(Ticks limit) {
  State& s = *state_;
  s.port.discardTypeahead();
  const Ticks deadline = s.port.ticks() + limit;
  const std::optional<KeyCode> k = s.readKey(deadline, true);
  return k ? static_cast<int>(*k) : -1;
}

char Kit::getChoice(std::string_view set, char defaultChoice) {
  State& s = *state_;
  for (;;) {
    const KeyCode k = *s.readKey(std::nullopt, false);
    if (k == key::ESC) return 0;
    char answer = 0;
    if (k == key::ENTER) {
      answer = defaultChoice;
    } else {
      const char typed = static_cast<char>(k & 0xFF);
      if (typed != 0 && set.find(typed) != std::string_view::npos) answer = typed;
    }
    if (answer == 0) continue;
    print(std::string_view(&answer, 1));
    return answer;
  }
}

void Kit::discardTypeahead() { state_->port.discardTypeahead(); }

void Kit::beep() { state_->port.beep(); }

}  // namespace vantorel::kit
