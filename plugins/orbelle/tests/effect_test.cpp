// The per-frame effect (blur, fade, schedule) and map rebuilds, on pictures small enough to work
// out by hand.
#include <gtest/gtest.h>

#include "platform/clocks.h"
#include "test_support.h"

namespace orbelle {
namespace {

using testing_fixtures::EngineWithPicture;

// Puts the records in place and builds their maps for the engine's picture.
void useEffects(EngineWithPicture& t, const std::vector<Effect>& list) {
  t.engine.width = t.width;
  t.engine.height = t.height;
  t.engine.effects.clear();
  for (const Effect& effect : list) t.engine.effects.push_back({effect, nullptr});
  ASSERT_TRUE(t.engine.RebuildMaps());
  const size_t words = static_cast<size_t>(t.width * t.height);
  t.engine.bufferA.assign(words, 0);
  t.engine.pixels = t.pixels.data();
  t.engine.pitch = t.pitch;
}

TEST(ApplyEffect, IdentityMapBlursAndFadesOneStep) {
  EngineWithPicture t(5, 5);
  useEffects(t, {Effect{}});  // type 1 with no offsets, fade 1, duration 1
  t.set(2, 2, 0x808080);
  t.set(0, 0, 0x123456);  // the outer frame is cleared
  t.engine.ApplyEffect();
  // Centre: 4 x 0x80 / 8 - 1; its four neighbours: 0x80 / 8 - 1; diagonals stay black.
  EXPECT_EQ(t.at(2, 2), 0x3F3F3Fu);
  for (const auto& [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}}) EXPECT_EQ(t.at(x, y), 0x0F0F0Fu);
  EXPECT_EQ(t.at(1, 1), 0u);
  EXPECT_EQ(t.at(0, 0), 0u);
  EXPECT_EQ(t.pixels[5], 0u) << "the gap between width and pitch is not the picture";
}

TEST(ApplyEffect, FadeOfEachChannelIncludingNegativeFadesThatWrap) {
  struct Case {
    int32_t fade;
    uint32_t centre, side;
  };
  // A pixel 0x804010 alone: the centre averages 0x40 0x20 0x08, its side neighbours
  // 0x10 0x08 0x02. A channel above the fade loses it; a negative fade adds and wraps at 8 bits.
  const Case cases[] = {
      {0, 0x402008, 0x100802},
      {3, 0x3D1D05, 0x0D0500},
      {16, 0x301000, 0x000000},
      {-16, 0x503018, 0x201812},
      {-250, 0x3A1A02, 0x0A02FC},  // 0x40 + 250 = 0x13A -> 0x3A; 0x02 + 250 = 0xFC
  };
  for (const Case& c : cases) {
    EngineWithPicture t(5, 5);
    useEffects(t, {Effect{.fade = c.fade}});
    t.set(2, 2, 0x804010);
    t.engine.ApplyEffect();
    EXPECT_EQ(t.at(2, 2), c.centre) << "fade " << c.fade;
    EXPECT_EQ(t.at(1, 2), c.side) << "fade " << c.fade;
  }
}

TEST(ApplyEffect, ScheduleSkipsBaseRecordsAndKeepsAnAllZeroList) {
  EngineWithPicture t(6, 6);
  // Record 0 is only the base of record 1; record 1 stays current.
  useEffects(t, {Effect{.type = 2, .p2 = 1000, .extra = 7, .duration = 0},
                 Effect{.type = 3, .p1 = 1, .p3 = 9, .p4 = 9, .extra = 9, .duration = 50}});
  EXPECT_EQ(t.engine.effectT, 7);
  t.engine.ApplyEffect();
  EXPECT_EQ(t.engine.currentEffect, 1u);
  EXPECT_EQ(t.engine.effectT, 9);
  for (int i = 0; i < 120; ++i) {
    t.engine.ApplyEffect();
    ASSERT_EQ(t.engine.currentEffect, 1u);
    ASSERT_EQ(t.engine.currentMap, t.engine.effects[1].map.get());
  }
  EXPECT_EQ(t.engine.framesInEffect, 120 % 50);

  useEffects(t, {Effect{.duration = 0}, Effect{.duration = 0}});
  for (int i = 0; i < 5; ++i) t.engine.ApplyEffect();
  EXPECT_EQ(t.engine.currentEffect, 0u);
  EXPECT_EQ(t.engine.currentMap, t.engine.effects[0].map.get());

  // Durations 2 and 3 alternate.
  useEffects(t, {Effect{.duration = 2}, Effect{.duration = 3}});
  t.engine.framesInEffect = 0;
  std::vector<size_t> seen;
  for (int i = 0; i < 7; ++i) {
    t.engine.ApplyEffect();
    seen.push_back(t.engine.currentEffect);
  }
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1, 1, 1, 0, 0, 1}));
}

TEST(ApplyEffect, NothingHappensWithoutMapsBuffersOrWithMapsOfAnotherSize) {
  EngineWithPicture t(6, 6);
  useEffects(t, {Effect{}});
  t.set(3, 3, 0xFFFFFF);
  const std::vector<uint32_t> before = t.pixels;
  t.engine.bufferA.clear();
  t.engine.ApplyEffect();
  EXPECT_EQ(t.pixels, before);

  useEffects(t, {Effect{}});
  t.engine.width = 7;  // the picture changed size; the maps were built for 6 x 6
  t.engine.ApplyEffect();
  t.engine.width = 6;
  EXPECT_EQ(t.pixels, before);

  t.engine.effects.clear();
  EXPECT_FALSE(t.engine.RebuildMaps()) << "an empty effect list has nothing to build";
  EXPECT_EQ(t.engine.currentMap, nullptr);
}

TEST(Rebuild, BackgroundRebuildTakenOverOnlyForTheCurrentSize) {
  EngineWithPicture t(64, 48);
  t.engine.effects.clear();
  t.engine.effects.push_back({Effect{.type = 2, .p1 = 30, .p2 = 980, .extra = 11}, nullptr});
  t.render(testing_fixtures::silence());  // first frame: maps for 64 x 48
  ASSERT_NE(t.engine.currentMap, nullptr);

  t.engine.startBackgroundRebuild();
  EXPECT_TRUE(t.engine.rebuildBusy() || t.engine.currentMap == nullptr);
  t.resize(40, 30);  // a new size while the rebuild may still run
  t.render(testing_fixtures::silence());
  t.engine.finishRebuild();
  EXPECT_FALSE(t.engine.rebuildBusy());
  ASSERT_NE(t.engine.currentMap, nullptr);
  EXPECT_EQ(t.engine.currentMap->width, 40);
  EXPECT_EQ(t.engine.currentMap->height, 30);
  EXPECT_EQ(t.engine.effectT, 11);
  EXPECT_EQ(t.engine.bufferA.size(), 40u * 30u);
}

TEST(Rebuild, NoEffectIsAppliedUntilTheNewMapsAreTakenOver) {
  EngineWithPicture t(16, 12);
  t.engine.effects.push_back({Effect{.type = 8, .p1 = 20000, .p2 = 64, .p3 = 64, .p4 = 1 << 30}, nullptr});
  t.resize(200, 150);
  t.render(testing_fixtures::silence());
  // A large mosaic keeps the thread busy for a while.
  t.engine.startBackgroundRebuild();
  t.set(100, 75, 0xFFFFFF);
  // Until the finished maps are taken over (collectRebuild) no effect touches the picture.
  for (int frame = 0; frame < 3; ++frame) {
    t.engine.ApplyEffect();
    EXPECT_EQ(t.at(100, 75), 0xFFFFFFu);
  }
  t.engine.finishRebuild();
  EXPECT_NE(t.engine.currentMap, nullptr);
}

TEST(Rebuild, AtTheVideosTimeAFrameWaitsForTheMapsUnlessTheCounterRuns) {
  EngineWithPicture t(16, 12);
  t.engine.effects.push_back({Effect{.type = 8, .p1 = 20000, .p2 = 64, .p3 = 64, .p4 = 1 << 30}, nullptr});
  t.resize(400, 300);
  t.render(testing_fixtures::silence());
  ASSERT_TRUE(platform::setFrameTime(0));
  // A render: the frame takes the new maps, however long the thread needs.
  t.engine.startBackgroundRebuild();
  t.engine.collectRebuild();
  EXPECT_FALSE(t.engine.rebuildBusy());
  EXPECT_NE(t.engine.currentMap, nullptr);
  // A benchmark (the counter runs within frames): as live, the frame goes on without them. A
  // rebuild that ends before the frame looks is taken over at once, so try a few.
  platform::letCounterRunWithinFrames(true);
  ASSERT_TRUE(platform::setFrameTime(33'333'333));
  bool wentOnWithoutThem = false;
  for (int attempt = 0; attempt < 5 && !wentOnWithoutThem; ++attempt) {
    t.engine.startBackgroundRebuild();
    t.engine.collectRebuild();
    wentOnWithoutThem = t.engine.rebuildBusy();
    t.engine.finishRebuild();
  }
  EXPECT_TRUE(wentOnWithoutThem);
  platform::letCounterRunWithinFrames(false);
  platform::clearFrameTime();
}

}  // namespace
}  // namespace orbelle
