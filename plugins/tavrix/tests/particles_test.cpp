/*
 * Steps the particle layer through simulated time on a 16 x 16 picture and checks which slots it
 * fills and how bright their dots are. Each test puts scripts, a spawn chance and a clock value
 * into one shared state, steps the layer, then reads the slots, the active count or the centre
 * pixel back from that state. Nothing waits for real time: a phase ends because the test assigns
 * state.now, so the clock has to move before the step that should notice it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "layers/particles.h"
#include "tavrix_test_support.h"

namespace tavrix {
namespace {

using testing_support::compiled;

// One dot of 3 x 3 pixels in the middle of the picture, at full strength.
constexpr const char* Dot = "(declare init (set $numParticles 1)) (declare particle (set $size 0.25))";

class TavrixParticles : public ::testing::Test {
 protected:
  TavrixParticles() {
    testing_support::useTestClocks(state);
    state.frame.width = Width;
    state.frame.height = Height;
    state.pictures.allocate(Width, Height);
  }
  // The division comes first: 16 / 2 * 16 + 8 = 136, which is column 8 of row 8.
  uint8_t centre() { return state.pictures.current()[Height / 2 * Width + Width / 2]; }
  // Runs the layer over a stretch of frames, clearing the picture before each; the brightest
  // centre seen.
  int framesUntil(uint32_t end) {
    int brightest = 0;
    for (; state.now < end; state.now += 33) {
      std::fill_n(state.pictures.current(), Width * Height, 0);
      StepParticles(state);
      // The explicit int is needed because brightest is an int and centre() a uint8_t; std::max
      // cannot deduce one type from two.
      brightest = std::max<int>(brightest, centre());
    }
    return brightest;
  }

  static constexpr int Width = 16, Height = 16;
  State state;
};

TEST_F(TavrixParticles, NothingSpawnsAtChanceZeroUnlessTotalMayhemForcesIt) {
  state.scripts.list(ScriptKind::Particle) = {&compiled(state.scripts, Dot, "dot.tps")};
  state.settings.spawnChance = 0;
  state.now = 5000;
  EXPECT_EQ(framesUntil(65000), 0);
  EXPECT_EQ(state.particles.activeCount, 0);
  // Without this check the black picture would also pass if the layer had simply stopped trying to
  // spawn.
  EXPECT_GT(state.particles.lastAttempt, 60000u) << "the attempts went on";

  state.settings.totalMayhem = true;
  StepParticles(state);
  EXPECT_EQ(state.particles.activeCount, 1) << "with nothing on screen, Total Mayhem spawns";
}

TEST_F(TavrixParticles, ASlotFadesInHoldsAndFadesOut) {
  state.scripts.list(ScriptKind::Particle) = {&compiled(state.scripts, Dot, "dot.tps")};
  state.settings.spawnChance = 1;
  state.now = 2000;  // more than a second since the last attempt (at 0)
  StepParticles(state);
  ParticleSlot& slot = state.particles.slots[0];
  ASSERT_EQ(slot.state, SlotState::FadingIn);
  EXPECT_EQ(centre(), 0) << "fading in starts invisible";
  EXPECT_EQ(state.particles.activeCount, 1);
  // Kept as a copy because slot is a reference into the state, and slot.end is read again below
  // for the phase then running.
  const uint32_t fadeEnd = slot.end;
  EXPECT_GE(fadeEnd - 2000, 1500u);  // Particle Fade Time 30: 1.5 to 4.5 s
  EXPECT_LE(fadeEnd - 2000, 4500u);

  // With a fade that ends at 5000 this gives 2000 + 1500 = 3500, half of the fade, so about half
  // of 255. The tolerance of 2 leaves room for odd durations and rounding.
  state.now = 2000 + (fadeEnd - 2000) / 2;
  std::fill_n(state.pictures.current(), Width * Height, 0);
  StepParticles(state);
  EXPECT_NEAR(centre(), 127, 2) << "half way in";
  state.now = fadeEnd + 1;
  StepParticles(state);
  EXPECT_EQ(slot.state, SlotState::Holding);
  EXPECT_EQ(centre(), 255);
  state.now = slot.end + 1;
  StepParticles(state);
  EXPECT_EQ(slot.state, SlotState::FadingOut);
  state.now = slot.end + 1;
  StepParticles(state);
  EXPECT_EQ(slot.state, SlotState::Free);
  EXPECT_EQ(state.particles.activeCount, 0);
}

TEST_F(TavrixParticles, ARequestClearsEverySlotAndStartsTheRequestedScript) {
  testing_support::TemporaryFolder root;
  root.file("Particle/a.tps", Dot);
  root.file("Particle/b.tps", Dot);
  root.file("Particle/c.tps", Dot);
  root.file("Particle/asked.req", Dot);
  state.scripts.fill(root.path().string());
  // Emptied before the first step, so that no request left in the block can clear the slots while
  // they are being filled.
  testing_support::OpenEmptyRequestBlock(state.scripts.requests());
  state.settings.spawnChance = 1;
  // A pick of a script that already runs spawns nothing, so how many attempts fill the three
  // slots depends on the generator's earlier draws.
  for (int attempt = 0; attempt < 200 && state.particles.activeCount < 3; ++attempt) {
    state.now += 1001;
    StepParticles(state);
  }
  ASSERT_EQ(state.particles.activeCount, 3);
  state.scripts.requests().queue(ScriptKind::Particle, "asked.req");
  // Only 33 ms after the step that filled the third slot: a request is served without waiting for
  // the second that separates ordinary attempts.
  state.now += 33;
  StepParticles(state);
  EXPECT_EQ(state.particles.activeCount, 1);
  EXPECT_EQ(state.particles.slots[0].state, SlotState::FadingIn);
  ASSERT_NE(state.particles.slots[0].script, nullptr);
  EXPECT_EQ(state.particles.slots[0].script->name(), "asked.req");
  EXPECT_EQ(state.particles.slots[1].state, SlotState::Free);
  EXPECT_EQ(state.particles.slots[2].state, SlotState::Free);
}

TEST_F(TavrixParticles, AScriptRunsInOneSlotAtATime) {
  state.scripts.list(ScriptKind::Particle) = {&compiled(state.scripts, Dot, "dot.tps")};
  state.settings.spawnChance = 1;
  // Four attempts more than a second apart, at a chance of 1. The first takes a slot; the later
  // ones can pick only the script that is already running.
  for (int i = 0; i < 4; ++i) {
    state.now += 1001;
    StepParticles(state);
  }
  EXPECT_EQ(state.particles.activeCount, 1);
}

}  // namespace
}  // namespace tavrix
