/*
 * Plays back a scripted terminal from one queue of steps. The builder calls append at the back and
 * return the port for chaining, while readEvent() consumes from the front. The virtual clock moves
 * only inside readEvent(), through waits and deadlines, so timing never depends on real time.
 * Screens given to present() become frames, and end() records its last screen the same way.
 */
#include "common/terminal/memory_port.h"

#include <utility>

namespace vantorel::kit {

MemoryPort& MemoryPort::key(KeyCode code) {
  script_.push_back({Step::Kind::Key, code, {}, 0, {}});
  return *this;
}

MemoryPort& MemoryPort::keys(std::initializer_list<KeyCode> codes) {
  for (KeyCode code : codes) key(code);
  return *this;
}

MemoryPort& MemoryPort::type(const char* text) {
  for (const char* p = text; *p; ++p) key(asciiKey(*p));
  return *this;
}

MemoryPort& MemoryPort::mouse(MouseReport report) {
  script_.push_back({Step::Kind::Mouse, 0, report, 0, {}});
  return *this;
}

MemoryPort& MemoryPort::wait(Ticks ticks) {
  script_.push_back({Step::Kind::Wait, 0, {}, ticks, {}});
  return *this;
}

MemoryPort& MemoryPort::then(std::function<void()> action) {
  script_.push_back({Step::Kind::Action, 0, {}, 0, std::move(action)});
  return *this;
}

// The reference may dangle after the next present(), which changes the vector it points into.
const Screen& MemoryPort::lastFrame() const {
  return frames_.empty() ? blank_ : frames_.back();
}

bool MemoryPort::begin() {
  begun_ = true;
  return true;
}

void MemoryPort::end(EndMode mode, const Screen& lastScreen) {
  if (ended_) return;
  ended_ = true;
  endMode_ = mode;
  // The last screen as a terminal would have shown it.
  present(lastScreen);
}

void MemoryPort::present(const Screen& screen) {
  if (!keepAllFrames_) frames_.clear();
  frames_.push_back(screen);
}

InputEvent MemoryPort::readEvent(std::optional<Ticks> deadline) {
  for (;;) {
    if (script_.empty()) {
      if (deadline) {
        // The clock never runs backwards: a deadline already past leaves it alone.
        if (now_ < *deadline) now_ = *deadline;
        return {InputEvent::Kind::Timeout, 0, {}};
      }
      ++overruns_;
      return {InputEvent::Kind::Key, key::ESC, {}};
    }
    Step& step = script_.front();
    if (step.kind == Step::Kind::Wait) {
      // With the clock at 3, a wait of 4 and deadline 5, the read times out at 5 and leaves 2
      // ticks queued.
      if (deadline && now_ + step.ticks >= *deadline) {
        // The deadline falls inside this wait: consume the part up to it.
        step.ticks -= *deadline - now_;
        now_ = *deadline;
        if (step.ticks == 0) script_.pop_front();
        return {InputEvent::Kind::Timeout, 0, {}};
      }
      now_ += step.ticks;
      script_.pop_front();
      continue;
    }
    if (step.kind == Step::Kind::Action) {
      // Moved out and popped before the call, because the action may itself add steps or read from
      // this port.
      const std::function<void()> action = std::move(step.action);
      script_.pop_front();
      action();
      continue;
    }
    InputEvent event;
    if (step.kind == Step::Kind::Key) {
      event.kind = InputEvent::Kind::Key;
      event.key = step.key;
    } else {
      event.kind = InputEvent::Kind::Mouse;
      event.mouse = step.mouse;
    }
    script_.pop_front();
    return event;
  }
}

std::uint64_t MemoryPort::milliseconds() {
  // Rounds up to the first whole millisecond within the tick: tick 1 gives 55, not 54.
  return (static_cast<std::uint64_t>(now_) * 65536000u + 1193179u) / 1193180u;
}

void MemoryPort::discardTypeahead() {
  ++discards_;
  // Keys typed ahead are those already waiting: the steps before the next
  // passing of time or action.
  while (!script_.empty() && script_.front().kind != Step::Kind::Wait &&
         script_.front().kind != Step::Kind::Action)
    script_.pop_front();
}

}  // namespace vantorel::kit
