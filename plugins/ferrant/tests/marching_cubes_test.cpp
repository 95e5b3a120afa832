/*
 * Checks the steps that turn band levels into a triangulated surface: bands place the balls, balls
 * and floor fill a grid of values, and sign changes between neighbouring grid points become
 * vertices that a 256-case table joins into triangles. The table is tested alone first, then
 * together with the vertex search, and last come the numbers for bands and ball positions. Edge
 * and corner numbering is shared throughout, so EdgeEnds has to agree with the table and with
 * edgeVertex. Vertex ids are only meaningful with the field last given to findEdgeCrossings, so
 * each check passes both together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "state.h"

namespace ferrant {
namespace {

// Cube points joined by each cell edge (n = dx + 2 dy + 4 dz).
constexpr int EdgeEnds[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                 {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Keeps the order of triangles and of edges within them, so comparing the text also pins the
// winding. A case without triangles gives an empty string.
std::string describe(const CubeCase& c) {
  std::string text;
  for (int t = 0; t < c.count; ++t) {
    if (t) text += "; ";
    text += std::to_string(c.edges[t][0]) + " " + std::to_string(c.edges[t][1]) + " " + std::to_string(c.edges[t][2]);
  }
  return text;
}

TEST(TriangleTable, EveryCaseUsesExactlyTheEdgesItsCornersCross) {
  const auto& table = triangleTable();
  for (int number = 0; number < 256; ++number) {
    const CubeCase& c = table[number];
    ASSERT_LE(c.count, 4) << number;
    int crossed = 0, used = 0;
    // An edge is crossed when the bits of its two corners differ. Case 1 sets only corner 0, so
    // edges 0, 4 and 8 are crossed and the mask is 1 + 16 + 256 = 273.
    for (int e = 0; e < 12; ++e)
      if ((number >> EdgeEnds[e][0] & 1) != (number >> EdgeEnds[e][1] & 1)) crossed |= 1 << e;
    for (int t = 0; t < c.count; ++t)
      for (uint8_t e : c.edges[t]) used |= 1 << e;
    EXPECT_EQ(used, crossed) << "case " << number << ": " << describe(c);
  }
}

TEST(TriangleTable, UpperCasesAreTheLowerOnesTurnedOverExceptTheAmbiguousOnes) {
  const auto& table = triangleTable();
  struct Case {
    int number;
    const char* triangles;
  };
  // Cases 1 and 254 cut the same three edges, but in opposite order, because inside and outside
  // have changed places.
  const Case cases[] = {
      {0, ""},
      {1, "0 4 8"},
      {255, ""},
      {254, "0 8 4"},
      {253, "5 9 0"},
      {252, "9 8 5; 8 4 5"},
      {128, "11 7 3"},
      {150, "0 8 4; 1 11 5; 9 7 2; 3 10 6"},         // 255 - 105
      {249, "5 9 0; 1 4 10; 0 1 5; 0 4 1"},           // given whole
      {130, "5 0 9; 11 7 3"},
      {96, "9 2 7; 3 6 10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(table[c.number]), c.triangles) << "case " << c.number;
  }
}

using FieldRule = std::function<double(int x, int y, int z)>;

std::array<double, GridPoints> makeField(const FieldRule& rule) {
  std::array<double, GridPoints> field{};
  for (int z = 0; z < GridSize; ++z)
    for (int y = 0; y < GridSize; ++y)
      for (int x = 0; x < GridSize; ++x) field[gridIndex(x, y, z)] = rule(x, y, z);
  return field;
}

// Every triangle of every cell must use vertices of this frame that lie on its own cell's edges.
void expectTrianglesOnTheirCells(const std::array<double, GridPoints>& field, const Surface& surface) {
  const auto& table = triangleTable();
  // Cells stop one short of the grid size because each also reads the points at x + 1, y + 1 and z
  // + 1.
  for (int z = 0; z < GridSize - 1; ++z) {
    for (int y = 0; y < GridSize - 1; ++y) {
      for (int x = 0; x < GridSize - 1; ++x) {
        const CubeCase& c = table[cellCase(field, x, y, z)];
        for (int t = 0; t < c.count; ++t) {
          for (uint8_t e : c.edges[t]) {
            const int32_t id = edgeVertex(surface, e, x, y, z);
            ASSERT_GE(id, 0);
            ASSERT_LT(id, static_cast<int32_t>(surface.vertices.size())) << "cell " << x << "," << y << "," << z;
            const Point3& v = surface.vertices[static_cast<size_t>(id)];
            const int a = EdgeEnds[e][0], b = EdgeEnds[e][1];
            const auto between = [](double value, int low, int high) { return value >= low && value <= high; };
            // Along the two axes an edge does not run in, both limits are equal, so the vertex
            // must match exactly. Edge 5 joins corners 1 and 3: x must be x + 1, z must be z, and
            // only y may vary. The limits are inclusive because a zero grid point can put the
            // vertex on the edge's end.
            EXPECT_TRUE(between(v.x, x + (a & 1), x + (b & 1)) && between(v.y, y + (a >> 1 & 1), y + (b >> 1 & 1)) &&
                        between(v.z, z + (a >> 2 & 1), z + (b >> 2 & 1)))
                << "cell " << x << "," << y << "," << z << " edge " << int(e) << " vertex " << v.x << "," << v.y << "," << v.z;
          }
        }
      }
    }
  }
}

TEST(EdgeCrossings, CellsUseOnlyVerticesOfTheirOwnEdgesEvenWithPointsExactlyZero) {
  const std::array<Point3, BallCount> farAway = [] {
    std::array<Point3, BallCount> balls;
    balls.fill({7.5, 1000, 7.5});
    return balls;
  }();
  std::array<Point3, BallCount> oneBall = farAway;
  oneBall[0] = {7.5, 6, 7.5};
  std::array<double, GridPoints> scene{};
  fillField(scene, oneBall);

  struct Case {
    const char* what;
    std::array<double, GridPoints> field;
  };
  const Case cases[] = {
      {"a ball over the floor", scene},
      // Integer radius: many points exactly 0, on edges toward the inside and the outside.
      {"sphere with zero points", makeField([](int x, int y, int z) {
         // Both (12, 7, 7) and (10, 11, 7) give 25 - 25 = 0, for example.
         return double((x - 7) * (x - 7) + (y - 7) * (y - 7) + (z - 7) * (z - 7) - 25);
       })},
      {"plane of zeros", makeField([](int, int y, int) { return double(y - 8); })},
      {"checkerboard", makeField([](int x, int y, int z) { return (x + y + z) % 2 ? 1.0 : -1.0; })},
  };
  // Shared by all the runs below. In the checkerboard every pair of neighbouring points differs in
  // sign, so that first run leaves a crossing on every grid edge.
  Surface surface;
  // Stale ids from an earlier frame must not be reused: run a different field first.
  findEdgeCrossings(cases[3].field, surface);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    findEdgeCrossings(c.field, surface);
    ASSERT_LE(surface.vertices.size(), static_cast<size_t>(MaxVertices));
    // A failed ASSERT in the helper leaves only the helper, so the remaining fields are still
    // checked.
    expectTrianglesOnTheirCells(c.field, surface);
  }
}

TEST(EdgeCrossings, AnEmptySceneIsTheFloorAndOneBallIsASmallSphereAboveIt) {
  std::array<Point3, BallCount> balls;
  balls.fill({7.5, 1000, 7.5});
  std::array<double, GridPoints> field{};
  fillField(field, balls);
  Surface surface;
  findEdgeCrossings(field, surface);
  // F(14) = 30 - 30 / 1.5 = 10 and F(15) = -30: one crossing on each upright edge, at 14.25.
  ASSERT_EQ(surface.vertices.size(), 256u);
  // Linear interpolation gives 14 + 10 / (10 + 30) = 14.25.
  for (const Point3& v : surface.vertices) ASSERT_NEAR(v.y, 14.25, 1e-3);

  const Point3 centre{7.5, 6, 7.5};
  balls[0] = centre;
  fillField(field, balls);
  findEdgeCrossings(field, surface);
  // Near the ball the floor adds about 3: 80 / r^2 = 27 gives a radius of about 1.7 grid units.
  int ballVertices = 0;
  double lowX = 99, highX = -99, lowY = 99, highY = -99;
  for (const Point3& v : surface.vertices) {
    // Skips the floor near 14.25; the ball, centred at 6, reaches down only to about 8.
    if (v.y > 12) continue;
    ++ballVertices;
    const double r = std::hypot(v.x - centre.x, v.y - centre.y, v.z - centre.z);
    EXPECT_GT(r, 1.4);
    EXPECT_LT(r, 2.0);
    lowX = std::min(lowX, v.x), highX = std::max(highX, v.x);
    lowY = std::min(lowY, v.y), highY = std::max(highY, v.y);
  }
  EXPECT_GT(ballVertices, 20);
  EXPECT_NEAR(lowX + highX, 2 * centre.x, 1e-9);  // symmetric across x = 7.5
  EXPECT_LT(lowY, 5.0);
  EXPECT_GT(highY, 7.0);
}

TEST(Field, BandsAreRunningMeansAndLiftTheirBalls) {
  std::array<double, BandCount> bands{};
  FrameData frame{};
  // Nine bins in two channels sum to 18 * 210 = 3780. The first update divides by 18 and by 21,
  // which takes the band from 0 to 10.
  for (int bin = 9; bin <= 17; ++bin) frame.spectrum[0][bin] = frame.spectrum[1][bin] = 210;
  updateBands(bands, frame);
  EXPECT_DOUBLE_EQ(bands[1], 210 * 18 * 0.05555555555555555 * 0.047619047619047616);
  EXPECT_EQ(bands[0], 0.0);
  EXPECT_EQ(bands[2], 0.0);
  // Each update closes 1/21 of the gap to 210, so after 401 of them less than 1e-6 is left.
  for (int i = 0; i < 400; ++i) updateBands(bands, frame);
  EXPECT_NEAR(bands[1], 210, 1e-3);

  bands.fill(0);
  bands[2] = 30.0 / 3;  // sqrt(30 * 10) = 17.32
  // Band 2 lifts ball 1, not ball 2. Smaller y is higher: 20 - 17.32 = 2.68, well above the floor.
  const auto balls = ballCentres(bands, 123456);
  EXPECT_DOUBLE_EQ(balls[0].y, 20.0);  // quiet: below the floor
  EXPECT_NEAR(balls[1].y, 20 - std::sqrt(300.0), 1e-12);
  EXPECT_NEAR(balls[2].x, 7.5 - 4.5 * std::sin(3 + 12345.6 / 148), 1e-9);
  EXPECT_NEAR(balls[2].z, 8.5 - 4.5 * std::sin(3 + 12345.6 / 183), 1e-9);
}

}  // namespace
}  // namespace ferrant
