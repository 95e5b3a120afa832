/*
 * Steps the map scheduler frame by frame and checks which map is shown, which is being computed
 * and how the two shown maps are weighted. Time comes from the state's clock, while the computing
 * budget has a clock of its own that the tests can hold still or advance at each reading. Map C is
 * filled while maps A and B are shown, and a finished map moves into B and later into A. The cases
 * cover the title phase, an empty script list, continuous merging and a requested script.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "layers/move_map.h"
#include "tavrix_test_support.h"

namespace tavrix {
namespace {

using testing_support::compiled;

bool sameMap(const MoveMap& a, const MoveMap& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const MapEntry& x, const MapEntry& y) {
           return x.x == y.x && x.y == y.y;
         });
}

class TavrixMapScheduler : public ::testing::Test {
 protected:
  TavrixMapScheduler() {
    testing_support::useTestClocks(state);
    state.budgetClock = testing_support::steppingBudgetClock;
    testing_support::budgetStep = 0;  // maps complete in one call unless a test says otherwise
    state.frame.width = Width;
    state.frame.height = Height;
    Script& script = compiled(state.scripts, "(declare move (set $srcX (* $x 0.9)) (set $srcY (* $y 0.8)))", "squeeze.tms");
    state.scripts.list(ScriptKind::Move).push_back(&script);
    SetUpMoveScript(script);
    // The expected map is built pixel by pixel, row after row, without the scheduler. It must
    // follow SetUpMoveScript, which prepares the script for SourcePoint.
    for (int32_t row = 0; row < Height; ++row)
      for (int32_t column = 0; column < Width; ++column)
        squeezeMap.push_back(SourcePoint(script, Width, Height, column, row));
  }

  static constexpr int32_t Width = 16, Height = 12;
  State state;
  MoveMap squeezeMap;
};

TEST_F(TavrixMapScheduler, TitleScreenUntilTheFirstMapIsReadyAndTimeHasPassed) {
  state.now = 1000;
  StepMapScheduler(state);
  EXPECT_FALSE(state.maps.mapReady);
  EXPECT_EQ(state.maps.computeBudget, 25);
  EXPECT_EQ(state.maps.rowsDone, Height) << "computed at once (the budget clock stands still)";
  EXPECT_EQ(state.maps.shownName, "None");
  // Only 1499 ms have passed since the first step, so the title stays although the map is
  // complete. At 2500 the full 1500 ms are reached.
  state.now = 2499;
  StepMapScheduler(state);
  EXPECT_FALSE(state.maps.mapReady) << "the title shows for at least 1500 ms";
  state.now = 2500;
  StepMapScheduler(state);
  EXPECT_TRUE(state.maps.mapReady);
  EXPECT_TRUE(state.maps.fading);
  EXPECT_EQ(state.maps.fadeDuration, 0);
  EXPECT_EQ(state.maps.blendWeight, 255);
  EXPECT_TRUE(std::all_of(state.maps.mapA.begin(), state.maps.mapA.end(),
                          [](const MapEntry& e) { return e.x == 0 && e.y == 0; }))
      << "on this frame every pixel takes the top-left pixel: the title vanishes";
  state.now = 2533;
  StepMapScheduler(state);
  EXPECT_FALSE(state.maps.fading);
  EXPECT_TRUE(sameMap(state.maps.mapA, squeezeMap)) << "the first real map is in use";
  EXPECT_EQ(state.maps.shownName, "squeeze.tms");
  EXPECT_EQ(state.maps.computeBudget, 5);
  // The hold is at least half the setting: 150 tenths are 15000 ms, so 7500 ms or more must
  // remain. The signed cast turns a phase end already past into a negative number instead of a
  // huge one.
  EXPECT_GE(static_cast<int32_t>(state.maps.phaseEnd - state.now), 150 * 100 / 2);
}

TEST_F(TavrixMapScheduler, WithoutAScriptThePictureKeepsItsMap) {
  state.settings.disableTitleScreen = true;
  state.scripts.list(ScriptKind::Move).clear();
  state.now = 0;
  StepMapScheduler(state);
  MoveMap zoom;
  FillZoomMap(zoom, Width, Height);
  EXPECT_TRUE(sameMap(state.maps.mapA, zoom)) << "the zoom map shows from the first frame";
  EXPECT_EQ(state.maps.computingScript, nullptr);
  // Repeated steps with an empty list must neither start a fade nor replace the zoom map.
  for (state.now = 33; state.now < 400; state.now += 33) StepMapScheduler(state);
  EXPECT_TRUE(sameMap(state.maps.mapA, zoom));
  EXPECT_FALSE(state.maps.fading);
}

TEST_F(TavrixMapScheduler, TotalMayhemTakesEachMapTheMomentItIsComplete) {
  state.settings.totalMayhem = state.settings.constantMerge = state.settings.disableTitleScreen = true;
  testing_support::budgetStep = 1;  // 15 ms per frame: about 15 pixels
  state.now = 0;
  MoveMap zoom;
  FillZoomMap(zoom, Width, Height);
  int rotations = 0;
  for (int frame = 0; frame < 100 && rotations < 2; ++frame, state.now += 33) {
    // The step takes its weight from the rows finished before it computes more, so the count is
    // read first. Before the first step there are no maps yet, and the count is taken as 0.
    const int32_t rowsBefore = state.maps.mapA.empty() ? 0 : state.maps.rowsDone;
    const MapEntry* computingBefore = state.maps.mapC.data();
    StepMapScheduler(state);
    EXPECT_TRUE(state.maps.fading) << "merge mode always blends";
    // Rotation hands over the buffers without copying entries, so map B having the address map C
    // had before the step proves that a map was completed.
    if (frame > 0 && state.maps.mapB.data() == computingBefore) {  // the maps rotated
      ++rotations;
      EXPECT_EQ(state.maps.blendWeight, 255);
      EXPECT_TRUE(sameMap(state.maps.mapB, squeezeMap)) << "the new map joins the blend at once";
      EXPECT_EQ(state.maps.phaseEnd, state.now + 1);
      EXPECT_EQ(state.maps.computeBudget, 15);
      continue;
    }
    // Map A loses weight as the next map grows: with 12 rows, 0 done gives 256, limited to 255; 6
    // done gives 128; and 12 done gives 0, raised to 1.
    const int32_t expected = std::clamp((Height - rowsBefore) * 256 / Height, 1, 255);
    EXPECT_EQ(state.maps.blendWeight, expected) << "frame " << frame << ": the rows alone set the weight";
  }
  EXPECT_EQ(rotations, 2);
  EXPECT_TRUE(sameMap(state.maps.mapA, squeezeMap)) << "after two maps the older is the first squeeze";
}

TEST_F(TavrixMapScheduler, ARequestedScriptIsComputedAtOnceAndNotLostInAFade) {
  testing_support::TemporaryFolder root;
  root.file("Moves/asked.req", "(declare move (set $srcX -1))");
  state.scripts.fill(root.path().string());
  testing_support::OpenEmptyRequestBlock(state.scripts.requests());
  state.settings.disableTitleScreen = true;
  state.now = 0;
  StepMapScheduler(state);
  state.now = 20000;  // past any hold: the first map is complete, the fade starts
  StepMapScheduler(state);
  ASSERT_TRUE(state.maps.fading);
  // The request arrives in the middle of a fade. The next step must start computing it with the
  // larger budget while both blended maps stay in use.
  state.scripts.requests().queue(ScriptKind::Move, "asked.req");
  state.now += 33;
  StepMapScheduler(state);
  ASSERT_NE(state.maps.computingScript, nullptr);
  EXPECT_EQ(state.maps.computingScript->name(), "asked.req");
  EXPECT_EQ(state.maps.computeBudget, 25);
  EXPECT_TRUE(state.maps.fading) << "the fade goes on";
  state.now += 10000;  // the fade ends; the requested map is computed and shown at once
  StepMapScheduler(state);
  EXPECT_TRUE(state.maps.fading);
  // A source x of -1 is the left edge, column 0, in every row. The squeeze map has other columns
  // too, so it cannot pass this check.
  for (const MapEntry& e : state.maps.mapB) ASSERT_EQ(e.x, 0) << "the requested map fades in";
}

}  // namespace
}  // namespace tavrix
