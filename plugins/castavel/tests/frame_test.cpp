#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "platform/runtime_random.h"
#include "plugin_harness.h"
#include "state.h"

namespace castavel {
namespace {

using testing_support::Picture;

// The runtime generator written out again, to follow the order of the draws independently.
struct Generator {
  uint32_t state = 1;
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

std::unique_ptr<State> freshState() {
  auto state = std::make_unique<State>();
  initialiseState(*state, "/nonexistent/happy2000.bmp");  // the show uses the blob
  platform::srand(1);  // as when the library has just been loaded
  return state;
}

// Bass level e = 0.05 x the sum of bins 0..9 of both channels.
FrameData bassFrame(uint32_t milliseconds, uint8_t binLevel) {
  return testing_support::spectrumBandFrame(milliseconds, 0, 9, binLevel);
}

TEST(CastavelFrame, FirstLoudFrameDrawsItsRandomNumbersInOrder) {
  auto state = freshState();
  Picture picture(320, 240);
  FrameData loud = bassFrame(1000, 255);  // e = 255
  renderFrame(*state, picture.pixels(), 320, 240, 320, loud);

  Generator g;
  // The average jumps from 0 to 255 / 11: a new fade pattern, then a new burst centre and drift.
  const int32_t pattern = g.next() % 4;
  const double bx = g.next() * 0.003662109375 - 60;
  const double by = g.next() * 0.0048828125 - 80;
  const double vx0 = g.next() * 5.490148234002318e-05 - 0.9;
  const int32_t n = (g.next() * 20) >> 15;
  const double size = 5 + g.next() * 255.0 * 1.525041176111755e-05;
  const int32_t life = (g.next() * 100) / 32786;
  const double speed = g.next() * 255.0 * 2.0333882348156734e-06;
  g.next();  // left sparks: none wanted, still drawn
  g.next();  // right sparks
  g.next();  // picture show chance
  ASSERT_EQ(n, 11) << "the first frame's blob count, from the generator's fourth value";
  ASSERT_GE(life, 2);

  EXPECT_EQ(state->burst.fadePattern, pattern);
  EXPECT_EQ(state->burst.bx, bx);
  EXPECT_EQ(state->burst.by, by);
  EXPECT_EQ(state->burst.vx0, vx0);
  EXPECT_EQ(state->burst.loudness, 255.0);
  EXPECT_EQ(state->burst.colourIndex, 9);
  EXPECT_DOUBLE_EQ(state->burst.baseAngle, 0.3);
  EXPECT_EQ(platform::rand(), g.next()) << "no draw more or less than the text's";

  // Every blob of the ring survives its first move; the colour is wheel entry 9, divided by 3.
  ASSERT_EQ(state->bursts.count, n);
  for (int32_t j = 0; j < n; ++j) {
    const FireParticle& p = state->bursts.particles[static_cast<size_t>(j)];
    const double theta = 0.3 + 6.2831854 * j / n;
    EXPECT_EQ(p.red, 85);
    EXPECT_EQ(p.green, 9);
    EXPECT_EQ(p.blue, 6);
    EXPECT_EQ(p.life, life - 1);
    EXPECT_EQ(p.x, bx + (vx0 + speed * std::sin(theta))) << j;
    EXPECT_EQ(p.y, by + (speed * std::cos(theta) - 2)) << j;
    EXPECT_EQ(p.vy, speed * std::cos(theta) - 2 + 0.1) << j;
    EXPECT_EQ(p.size, size * (life - 1) / life) << j;
  }
  EXPECT_EQ(state->sparks.count, 0);
}

// Removing a particle moves the last one into its place, and that one moves in the same frame.
TEST(CastavelFrame, RemovalMovesTheLastParticleIntoTheFreedSlot) {
  auto table = std::make_unique<Table>();
  Bursts bursts;
  bursts.particles[0] = {10, 0, 0, 1, 0, 0, 1, 0, 10, table->data()};   // its last frame
  bursts.particles[1] = {20, 0, 0, 50, 0, 0, 1, 0, 10, table->data()};
  bursts.particles[2] = {30, 0, 0, 50, 5, 0, 1, 0, 10, table->data()};
  bursts.count = 3;
  std::vector<BlobDraw> queue;
  moveParticles(bursts, 640, 480, queue);
  ASSERT_EQ(bursts.count, 2);
  EXPECT_EQ(bursts.particles[0].red, 30);
  EXPECT_EQ(bursts.particles[0].x, 6.0) << "moved once, in this frame";
  EXPECT_EQ(bursts.particles[0].life, 49);
  EXPECT_EQ(bursts.particles[1].red, 20);
  EXPECT_EQ(bursts.particles[1].x, 1.0);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].red, 30);

  // A particle born with no life is dropped, never drawn, and its size is not divided by zero.
  bursts.particles[0] = {40, 0, 0, 0, 0, 0, 0, 0, 10, table->data()};
  bursts.count = 1;
  queue.clear();
  moveParticles(bursts, 640, 480, queue);
  EXPECT_EQ(bursts.count, 0);
  EXPECT_TRUE(queue.empty());
}

// Treble far above the room: each corner may have half of the 200 places; a start is a 2000 in
// 32768 chance per corner and frame.
TEST(CastavelFrame, SparksStartFromALowerCornerWithHalfTheRoom) {
  auto state = freshState();
  Picture picture(200, 150);
  FrameData treble = testing_support::spectrumBandFrame(0, 100, 159, 255);
  int frames = 0;
  while (state->sparks.count == 0 && frames < 1000) {
    renderFrame(*state, picture.pixels(), 200, 150, 200, treble);
    ++frames;
  }
  ASSERT_EQ(state->sparks.count, 100);
  const bool fromLeft = state->sparks.particles[0].x < 0;
  for (int32_t i = 0; i < state->sparks.count; ++i) {
    const FireParticle& s = state->sparks.particles[static_cast<size_t>(i)];
    EXPECT_EQ(s.red, 200);
    EXPECT_EQ(s.green, 200);
    EXPECT_EQ(s.blue, 100);
    EXPECT_EQ(s.life, 9999);
    const double vx = s.x - (fromLeft ? -95 : 95);
    EXPECT_GE(vx, fromLeft ? -0.1 : -0.5);
    EXPECT_LT(vx, fromLeft ? 0.5 : 0.1);
    EXPECT_GE(s.vy - 0.1, -6.0);  // rising at 2 to 6 units per frame
    EXPECT_LT(s.vy - 0.1, -2.0);
  }
}

// The show: started by a click, lit by the bass in grey, 5000 ms from its first frame.
TEST(CastavelFrame, PictureShowLastsFiveSecondsFromItsFirstFrame) {
  auto state = freshState();
  Picture picture(200, 200);
  startPictureShow(*state);
  FrameData quiet = bassFrame(1000, 4);  // e = 4: too quiet for bursts
  renderFrame(*state, picture.pixels(), 200, 200, 200, quiet);
  EXPECT_TRUE(state->show.active);
  EXPECT_EQ(state->show.startMs, 1000u);
  ASSERT_FALSE(state->drawQueue.empty());
  EXPECT_EQ(state->drawQueue.back().image, state->pictureTable.data());
  // Size 140 units: 140 pixels from column 31; cone entry (125, 125) = 246 at the centre,
  // 4 x 246 >> 8 = 3 in each channel.
  EXPECT_EQ(state->drawQueue.back().x0, 31);
  EXPECT_EQ(state->drawQueue.back().w, 140);
  EXPECT_EQ(picture.at(100, 100), 0x00030303u);
  EXPECT_EQ(picture.at(0, 0), 0u);

  struct Step {
    uint32_t milliseconds;
    bool click;
    bool activeAfter;
    uint32_t startAfter;
  };
  const Step steps[] = {{3000, true, true, 1000},  // a click during the show changes nothing
                        {6000, false, true, 1000},
                        {6001, false, false, 0}};    // drawn once more, then over
  for (const Step& s : steps) {
    if (s.click) startPictureShow(*state);
    FrameData frame = bassFrame(s.milliseconds, 4);
    renderFrame(*state, picture.pixels(), 200, 200, 200, frame);
    EXPECT_EQ(state->show.active, s.activeAfter) << s.milliseconds;
    EXPECT_EQ(state->show.startMs, s.startAfter) << s.milliseconds;
    EXPECT_EQ(state->drawQueue.back().image, state->pictureTable.data()) << s.milliseconds;
  }

  // A clock that goes back ends a running show instead of stretching it.
  startPictureShow(*state);
  FrameData later = bassFrame(9000, 4), earlier = bassFrame(8000, 4);
  renderFrame(*state, picture.pixels(), 200, 200, 200, later);
  renderFrame(*state, picture.pixels(), 200, 200, 200, earlier);
  EXPECT_FALSE(state->show.active);
}

// Fading and painting spread over bands of rows give the same pictures as one thread.
TEST(CastavelFrame, ThreadCountDoesNotChangeThePicture) {
  auto one = freshState(), three = freshState();
  three->threads = 3;
  startPictureShow(*one);
  startPictureShow(*three);
  Picture a(301, 257, 305), b(301, 257, 305);
  for (int frame = 0; frame < 40; ++frame) {
    FrameData data = testing_support::sineFrame(33u * frame, 3, 90, static_cast<uint8_t>(frame % 2 ? 255 : 90));
    for (auto [state, picture] : {std::pair{one.get(), &a}, std::pair{three.get(), &b}}) {
      platform::srand(static_cast<uint32_t>(frame) + 1);  // both see the same draws
      renderFrame(*state, picture->pixels(), 301, 257, 305, data);
    }
    ASSERT_EQ(a.visible(), b.visible()) << "frame " << frame;
  }
  EXPECT_GT(one->bursts.count, 0);
  EXPECT_TRUE(a.outsideUntouched());
}

}  // namespace
}  // namespace castavel
