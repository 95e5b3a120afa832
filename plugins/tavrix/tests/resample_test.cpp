// The vector path of the resampling against the plain code: the same bytes for every size,
// blend weight and map entry, the picture's edges and the largest entries included.
#include "layers/resample.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tavrix {
namespace {

struct Fixture {
  Fixture(int32_t width, int32_t height, uint32_t seed) : width(width), height(height) {
    std::mt19937 random(seed);
    pictures.allocate(width, height);
    uint8_t* picture = pictures.current();
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) picture[i] = static_cast<uint8_t>(random());
    for (int i = 0; i < 256; ++i) decay[i] = static_cast<uint8_t>(i * 0.97);
    const size_t size = static_cast<size_t>(width) * height;
    const int32_t maxX = (width - 1) * 65536, maxY = (height - 1) * 65536;
    for (MoveMap* map : {&mapA, &mapB}) {
      map->resize(size);
      for (size_t i = 0; i < size; ++i) {
        // Mostly anywhere; every fourth entry on an edge, where the neighbours come from margins.
        const int32_t x = static_cast<int32_t>(random() % (static_cast<uint32_t>(maxX) + 1));
        const int32_t y = static_cast<int32_t>(random() % (static_cast<uint32_t>(maxY) + 1));
        switch (random() % 8) {
          case 0: (*map)[i] = {maxX, maxY}; break;
          case 1: (*map)[i] = {0, maxY}; break;
          case 2: (*map)[i] = {maxX, 0}; break;
          case 3: (*map)[i] = {0, 0}; break;
          default: (*map)[i] = {x, y};
        }
      }
    }
  }

  ResampleSource source(bool blend, int32_t weightA) {
    ResampleSource s;
    s.mapA = mapA.data();
    s.mapB = mapB.data();
    s.blend = blend;
    s.weightA = weightA;
    s.decay = &decay;
    s.from = pictures.current();
    s.width = width;
    s.height = height;
    return s;
  }

  int32_t width, height;
  IndexBuffers pictures;
  DecayTable decay{};
  MoveMap mapA, mapB;
};

TEST(Resample, VectorPathGivesThePlainBytes) {
  if (!ResampleHasVectorPath(64, 64)) GTEST_SKIP() << "no AVX2 on this processor: only the plain path runs";
  struct Size {
    int32_t width, height;
  };
  for (const Size size : {Size{1, 1}, Size{2, 3}, Size{7, 5}, Size{8, 2}, Size{9, 9}, Size{33, 17},
                          Size{640, 3}, Size{4096, 2}, Size{3, 4096}}) {
    Fixture f(size.width, size.height, static_cast<uint32_t>(size.width * 31 + size.height));
    for (const auto& [blend, weight] : {std::pair{false, 256}, std::pair{true, 1}, std::pair{true, 128},
                                       std::pair{true, 254}}) {
      const ResampleSource source = f.source(blend, weight);
      const size_t bytes = static_cast<size_t>(size.width) * size.height;
      std::vector<uint8_t> plain(bytes), vector(bytes);
      ResampleRowsPlain(source, plain.data(), 0, size.height);
      // In two bands, as the frame's threads take them.
      ResampleRows(source, vector.data(), 0, size.height / 2);
      ResampleRows(source, vector.data(), size.height / 2, size.height);
      EXPECT_EQ(plain, vector) << size.width << "x" << size.height << " blend " << blend << " weight " << weight;
    }
  }
}

TEST(Resample, PicturesWiderThanTheVectorLimitTakeThePlainPath) {
  EXPECT_FALSE(ResampleHasVectorPath(4097, 10));
  EXPECT_FALSE(ResampleHasVectorPath(10, 4097));
  // Blended entries near the right edge of such a picture need the plain path's 64-bit sums.
  Fixture f(5000, 2, 7);
  const ResampleSource source = f.source(true, 100);
  std::vector<uint8_t> plain(10000), chosen(10000);
  ResampleRowsPlain(source, plain.data(), 0, 2);
  ResampleRows(source, chosen.data(), 0, 2);
  EXPECT_EQ(plain, chosen);
}

}  // namespace
}  // namespace tavrix
