#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state.h"

namespace tharn {
namespace {

// A camera at `position` looking straight down the tube (+z) with y up: right = F x U = -x.
Camera straightCamera(Vec3 position) {
  Camera camera;
  camera.position = position;
  camera.forward = {0, 0, 1};
  camera.upright = {0, 1, 0};
  camera.right = {-1, 0, 0};
  return camera;
}

struct Expected {
  int32_t row, column;
  double u, v, shade;  // x 32
};

// Blocks 10 x 6 (an 80 x 48 picture) with raytrace_fov 15: w = ((j - 5) / 10, (3 - i) / 10, 1).
void expectSamples(const Camera& camera, float radius, std::initializer_list<Expected> samples) {
  ShapeTable shape;
  shape.fill(radius);
  SampleGrid grid;
  grid.resize(11, 7);
  traceRows(grid, 10, 6, {camera, shape, 400, 15, 1000}, 0, 7);
  for (const Expected& e : samples) {
    const size_t at = grid.index(e.row, e.column);
    // Truncated after float arithmetic: within one unit (1/32) of the exact value.
    EXPECT_NEAR(grid.u[at], e.u, 1.0) << e.row << "," << e.column;
    EXPECT_NEAR(grid.v[at], e.v, 1.0) << e.row << "," << e.column;
    EXPECT_NEAR(grid.shade[at], e.shade, 1.0) << e.row << "," << e.column;
  }
}

TEST(GridTrace, RaysMeetTheWallWhereTheGeometrySays) {
  // Direction (0.5, 0, 1) meets radius 350 at z = 700: u = 70, angle 0, shade 255 - 70.
  // (0, 0.3, 1): z = 1166.7, angle pi/2 so v = 400 / 2; (-0.5, -0.3, 1): z = 600.2, angle -2.60.
  // Straight ahead the ray never leaves the axis: it stops at the camera, shade 255.
  expectSamples(straightCamera({0, 0, 0}), 350,
                {{3, 0, 2240, 0, 5920}, {0, 5, 3733.3, 6400, 4426.7}, {6, 10, 1920.8, 10598.1, 6239.2},
                 {3, 5, 0, 0, 8160}});
  // From (100, 0, 50) the same ray meets the wall at (350, 0, 550): 500 deep.
  expectSamples(straightCamera({100, 0, 50}), 350, {{3, 0, 1760, 0, 6560}});
  // A wider tube at that angle: deeper, and its radius above 350 lightens the shade by half of it.
  expectSamples(straightCamera({0, 0, 0}), 400, {{3, 0, 2560, 0, 6400}});
}

TEST(GridTrace, DegenerateSettingsAndCamerasGiveSamplesInRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Camera broken = straightCamera({nan, 0, 0});
  broken.forward = {nan, nan, nan};
  struct Case {
    const char* what;
    Camera camera;
    int32_t fov, falloff;
    float radius;
  };
  const Case cases[] = {
      {"field of view 0", straightCamera({0, 0, 0}), 0, 40, 350},
      {"falloff 0", straightCamera({0, 0, 0}), 20, 0, 350},
      {"camera not a number", broken, 20, 40, 350},
      {"huge radius", straightCamera({3e30f, 0, 0}), 20, 40, 3e30f},
      {"negative field of view and falloff", straightCamera({0, 0, 0}), -2147483647, -1, 350},
  };
  for (const Case& c : cases) {
    ShapeTable shape;
    shape.fill(c.radius);
    SampleGrid grid;
    grid.resize(11, 7);
    traceRows(grid, 10, 6, {c.camera, shape, 400, c.fov, c.falloff}, 0, 7);
    for (size_t i = 0; i < grid.shade.size(); ++i) {
      ASSERT_GE(grid.shade[i], 0) << c.what;
      ASSERT_LE(grid.shade[i], 255 * 32) << c.what;
      ASSERT_GE(grid.u[i], 0) << c.what;  // magnitudes
      ASSERT_GE(grid.v[i], 0) << c.what;
    }
  }
}

}  // namespace
}  // namespace tharn
