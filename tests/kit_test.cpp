// The kit's session: presenting the screen and giving the terminal back.
#include "common/kit/kit.h"

#include <gtest/gtest.h>

#include "common/terminal/memory_port.h"

namespace vantorel::kit {
namespace {

class SessionTest : public ::testing::Test {
 protected:
  MemoryPort port_;
  Kit kit_{port_};
};

TEST_F(SessionTest, BatchOutputIsPresentedOnceWhileTheClockStandsStill) {
  kit_.openWindow(6, 10, 20, 70, BorderStyle::Double, 0x30, 0x30);
  for (int i = 0; i < 100; ++i) {
    kit_.printf("line %d\n", i);
    kit_.presentSoon();
  }
  // All the calls fall on the same instant, so only the first one presents.
  EXPECT_EQ(port_.frames().size(), 1u);
  EXPECT_EQ(kit_.timedKeyWait(2), -1);  // the clock moves on by 2 ticks
  const std::size_t afterWait = port_.frames().size();
  // The wait has moved the clock on far enough for one more present, and the second call again
  // comes too soon.
  kit_.presentSoon();
  kit_.presentSoon();
  EXPECT_EQ(port_.frames().size(), afterWait + 1);
  EXPECT_TRUE(port_.lastFrame() == kit_.screen());
}

// A memory port whose millisecond clock the test sets.
class SteppedClockPort : public MemoryPort {
 public:
  // Overriding the clock lets the test choose the exact millisecond of each call.
  std::uint64_t milliseconds() override { return now; }
  std::uint64_t now = 1000;
};

TEST(PresentSoon, PresentsOnlyOnceThirtyMillisecondsHavePassed) {
  SteppedClockPort port;
  Kit kit(port);
  struct Step {
    std::uint64_t at;  // milliseconds
    bool presents;
  };
  // The 30 milliseconds count from the last actual present, not from the last call. After 1000,
  // 1029 is too early and 1030 presents; the next is then due at 1060, whatever was refused at
  // 1045 and 1059.
  const Step steps[] = {{1000, true},  {1000, false}, {1029, false}, {1030, true},
                        {1045, false}, {1059, false}, {1060, true},  {1500, true}};
  std::size_t frames = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    port.now = step.at;
    kit.presentSoon();
    if (step.presents) ++frames;
    EXPECT_EQ(port.frames().size(), frames);
  }
  // A present for a key read counts too.
  port.now = 2000;
  port.key(key::ENTER);
  kit.getKey();
  // The read presented at 2000, so 29 milliseconds later nothing new is due and the total rises by
  // one only.
  port.now = 2029;
  kit.presentSoon();
  EXPECT_EQ(port.frames().size(), frames + 1);
}

TEST_F(SessionTest, EndingTheSessionPresentsTheLastScreenOnceAndOnlyOnce) {
  ASSERT_TRUE(kit_.beginSession());
  kit_.openWindow(0, 0, 2, 10, BorderStyle::Single, 0x30, 0x30);
  kit_.endSession(EndMode::KeepScreen);
  // The second call has no effect: the first mode stays and no further frame is added.
  kit_.endSession(EndMode::Restore);
  EXPECT_TRUE(port_.ended());
  EXPECT_EQ(port_.endMode(), EndMode::KeepScreen);
  EXPECT_EQ(port_.frames().size(), 1u);
  EXPECT_TRUE(port_.lastFrame() == kit_.screen());

  MemoryPort other;
  {
    // Leaving the scope destroys the kit with its session still open, which ends it in Restore
    // mode. The port is declared outside so that it can be examined afterwards.
    Kit kit(other);
    kit.beginSession();
  }
  EXPECT_TRUE(other.ended());
  EXPECT_EQ(other.endMode(), EndMode::Restore);
}

}  // namespace
}  // namespace vantorel::kit
