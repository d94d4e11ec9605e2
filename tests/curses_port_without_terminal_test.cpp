/*
 * Checks what the port does with no terminal: turning nanoseconds into clock ticks, and reading or
 * ending before begin().
 */
#include "common/terminal/curses_port.h"

#include <gtest/gtest.h>

namespace vantorel::kit {
namespace {

TEST(CursesPort, TicksCountThePcClockWithoutOverflow) {
  struct Case {
    unsigned long long seconds;
    Ticks ticks;  // 1193180 / 65536 a second, rounded down
  };
  // 200 days is 1.728e16 ns; times 1193180 that is about 2e22, past the unsigned 64-bit limit of
  // about 1.8e19, so multiplying first in 64 bits would wrap.
  const Case cases[] = {{0, 0},        {1, 18},          {60, 1092},
                        {3600, 65543}, {86400, 1573040}, {200ull * 86400, 314608007}};
  for (const Case& c : cases)
    EXPECT_EQ(ticksOfNanoseconds(c.seconds * 1000000000ull), c.ticks) << c.seconds << " s";
}

TEST(CursesPort, APortNotBegunReadsNothingButNeverHangs) {
  CursesPort port;
  EXPECT_EQ(port.readEvent(Ticks{5}).kind, InputEvent::Kind::Timeout);
  const InputEvent event = port.readEvent(std::nullopt);
  EXPECT_EQ(event.kind, InputEvent::Kind::Key);
  EXPECT_EQ(event.key, key::ESC);
  port.end(EndMode::Restore, Screen{});  // without begin(): nothing to do
}

}  // namespace
}  // namespace vantorel::kit
