/*
 * Tests two pieces of plain logic, the rule that closes the saver and the frame timing, with
 * positions and times passed in as numbers, so no display or real clock is needed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "deactivation.h"
#include "tick_schedule.h"

namespace {

using display::InputEvent;
using display::InputKind;

TEST(Deactivation, MouseMayWanderFivePixelsInEachAxis) {
  const display::ScreenPoint start{1000, 500};
  struct Case {
    int x, y;
    bool closes;
  };
  // (1005, 505) is 5 away on both axes and stays open, as the axes are judged apart; 1006 is 6
  // away and closes.
  const Case cases[] = {{1005, 505, false}, {995, 495, false}, {1006, 500, true},
                        {1000, 494, true},  {3000, 500, true}, {1000, 500, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(display::closesSaver({InputKind::MouseMove, {c.x, c.y}}, start), c.closes)
        << c.x << "," << c.y;
  }
  EXPECT_TRUE(display::closesSaver({InputKind::KeyDown, {}}, start));
  EXPECT_TRUE(display::closesSaver({InputKind::ActivationChange, {}}, start));
  EXPECT_FALSE(display::closesSaver({InputKind::Other, {}}, start));
}

TEST(TickSchedule, SlowFramesDoNotQueueUpTicks) {
  display::TickSchedule schedule(0, 33);
  EXPECT_FALSE(schedule.due(32));
  EXPECT_EQ(schedule.waitMs(20), 13);
  ASSERT_TRUE(schedule.due(33));
  schedule.taken(33);
  EXPECT_EQ(schedule.nextMs(), 66) << "on time: the rhythm is kept";
  schedule.taken(70);  // taken a little late
  // 66 + 33 = 99 is still ahead of 70, so the lateness does not shift the rhythm.
  EXPECT_EQ(schedule.nextMs(), 99);
  // A frame that took 200 ms: the next tick is one interval later, not five ticks at once.
  schedule.taken(300);
  // 99 + 33 = 132 is already past, so the count restarts from 300.
  EXPECT_EQ(schedule.nextMs(), 333);
  EXPECT_FALSE(schedule.due(320));
}

}  // namespace
