// The kit's session: the screen, its saved copy, presentation, the last
// error, the text cursor and the mouse state.
#include <new>

#include "common/kit/kit_state.h"

namespace vantorel::kit {

// Returns string literals, so the pointer stays valid for the whole run; a value outside the
// enumerators falls out of the switch to "Unknown error".
const char* kitErrorText(KitError error) {
  switch (error) {
    case KitError::None:
      return "No error";
    case KitError::MemoryAllocation:
      return "Memory allocation error";
    case KitError::InvalidCoordinates:
      return "Invalid coordinates";
    case KitError::InvalidBoxType:
      return "Invalid box type";
    case KitError::NoActiveWindow:
      return "No active window";
    case KitError::InvalidParameter:
      return "Invalid parameter";
    case KitError::NoHelpRecord:
      return "No help record defined";
    case KitError::HelpStackOverflow:
      return "Help stack overflow";
  }
  return "Unknown error";
}

Kit::Kit(TerminalPort& port) : state_(std::make_unique<State>(port)) {}

Kit::~Kit() {
  // A begin that failed leaves begun false, so the destructor then leaves the terminal alone.
  if (state_->begun && !state_->ended) endSession(EndMode::Restore);
}

bool Kit::beginSession() {
  state_->begun = state_->port.begin();
  // Cleared so that a session can be begun again after an earlier one ended.
  state_->ended = false;
  return state_->begun;
}

void Kit::endSession(EndMode mode) {
  State& s = *state_;
  if (s.ended) return;
  // Set before the port call, so a repeated call returns at once even if that call throws.
  s.ended = true;
  s.port.end(mode, s.screen);
}

bool Kit::saveScreen() {
  try {
    // There is one slot: a new copy replaces the earlier one, which survives if the allocation
    // fails.
    state_->saved = std::make_unique<Screen>(state_->screen);
  } catch (const std::bad_alloc&) {
    return state_->fail(KitError::MemoryAllocation);
  }
  return true;
}

void Kit::restoreScreen() {
  State& s = *state_;
  if (!s.saved) return;
  s.screen = *s.saved;
  s.saved.reset();
  // Dropped without closing them, since closing would draw what they covered over the restored
  // screen.
  s.windows.clear();
}

Screen& Kit::screen() { return state_->screen; }
const Screen& Kit::screen() const { return state_->screen; }
TerminalPort& Kit::port() { return state_->port; }

void Kit::present() { state_->present(); }

void Kit::State::present() {
  port.present(screen);
  presented = true;
  // Read after drawing, so the interval counts from the end of a present.
  lastPresentMs = port.milliseconds();
}

void Kit::presentSoon() {
  State& s = *state_;
  // The first call draws whatever the clock says. After a present at 1000 ms, a call at 1029 is
  // skipped and one at 1030 draws. A skipped call is not queued: the last output waits for a later
  // present or key read.
  if (!s.presented || s.port.milliseconds() - s.lastPresentMs >= PRESENT_INTERVAL_MS) s.present();
}

KitError Kit::lastError() const { return state_->error; }
const char* Kit::lastErrorText() const { return kitErrorText(state_->error); }
void Kit::setLastError(KitError error) { state_->error = error; }

// --- the text cursor -----------------------------------------------------------

void Kit::hideCursor() { state_->screen.cursor.visible = false; }
void Kit::showCursor() { state_->screen.cursor.visible = true; }
bool Kit::cursorVisible() const { return state_->screen.cursor.visible; }
void Kit::setCursorShape(CursorShape shape) { state_->screen.cursor.shape = shape; }

// --- mouse -----------------------------------------------------------------------

bool Kit::mousePresent() { return state_->port.mousePresent(); }

void Kit::setMouseMode(MouseMode mode) {
  State& s = *state_;
  s.mouseMode = mode;
  // Movement gathered under the previous mode must not count towards a cursor key in the new one.
  s.centreVirtualPointer();
}

MouseMode Kit::mouseMode() const { return state_->mouseMode; }

void Kit::showMousePointer() {
  state_->pointerShown = true;
  state_->port.showMousePointer(true);
}

void Kit::hideMousePointer() {
  state_->pointerShown = false;
  state_->port.showMousePointer(false);
}

bool Kit::mousePointerShown() const { return state_->pointerShown; }

void Kit::placeMousePointer(int row, int col) {
  // A terminal cannot move its pointer: movement is counted from the position
  // in the next report, and the virtual pointer is reset to the centre.
  (void)row;
  (void)col;
  State& s = *state_;
  // Makes mouseKey() take the next report as its base: in Keys mode, a first report at column 40
  // counts nothing, and one at column 44 in the same row then gives RIGHT.
  s.pointerKnown = false;
  s.centreVirtualPointer();
}

}  // namespace vantorel::kit
