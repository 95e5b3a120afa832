/*
 * Checks the rules for ending the saver and the timing of ticks with fixed positions and times, so
 * that the limits can be tested to the exact pixel and millisecond.
 */
#include <gtest/gtest.h>

#include <optional>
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
  // The axes are judged apart: 5 off in both stays open, 6 off in one closes.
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

TEST(Deactivation, AnUnknownStartIsTheFirstPointerPosition) {
  std::optional<display::ScreenPoint> start;
  EXPECT_FALSE(display::closesSaver({InputKind::MouseMove, {640, 360}}, start))
      << "the pointer entering the saver's window ends nothing";
  ASSERT_TRUE(start);
  EXPECT_FALSE(display::closesSaver({InputKind::MouseMove, {645, 355}}, start));
  EXPECT_TRUE(display::closesSaver({InputKind::MouseMove, {646, 360}}, start));
  EXPECT_EQ(start->x, 640) << "later positions are measured from the first";

  std::optional<display::ScreenPoint> none;
  EXPECT_TRUE(display::closesSaver({InputKind::KeyDown, {}}, none)) << "a key needs no start";
  // The key must not have set a start as a side effect.
  EXPECT_FALSE(none);
  // The origin is a real position, not a sign for "unknown".
  std::optional<display::ScreenPoint> known = display::ScreenPoint{0, 0};
  EXPECT_TRUE(display::closesSaver({InputKind::MouseMove, {640, 360}}, known))
      << "a known start is kept";
}

TEST(TickSchedule, SlowFramesDoNotQueueUpTicks) {
  display::TickSchedule schedule(0, 33);
  // Starting at 0 with an interval of 33, the first tick is due at 33; at 20 there are 13 left.
  EXPECT_FALSE(schedule.due(32));
  EXPECT_EQ(schedule.waitMs(20), 13);
  ASSERT_TRUE(schedule.due(33));
  schedule.taken(33);
  EXPECT_EQ(schedule.nextMs(), 66) << "on time: the rhythm is kept";
  // 4 after the due time of 66, yet the next is 66 + 33 = 99, not 103.
  schedule.taken(70);  // taken a little late
  EXPECT_EQ(schedule.nextMs(), 99);
  // A frame that took 200 ms: the next tick is one interval later, not five ticks at once.
  schedule.taken(300);
  // 300 is far past 99, so the count starts anew from there: 300 + 33.
  EXPECT_EQ(schedule.nextMs(), 333);
  EXPECT_FALSE(schedule.due(320));
}

}  // namespace
