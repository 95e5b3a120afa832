// Marching cubes: vertices where the field crosses zero along the grid edges, and the case of a cell.
#include <cmath>

#include "state.h"

namespace ferrant {
namespace {

enum Axis { AlongX = 0, AlongY = 1, AlongZ = 2 };

// Edge e of a cell: the grid point (cell corner + offset) whose stored id it uses, and its axis.
struct CellEdge {
  int dx, dy, dz;
  Axis axis;
};
constexpr CellEdge CellEdges[12] = {
    {0, 0, 0, AlongX}, {0, 1, 0, AlongX}, {0, 0, 1, AlongX}, {0, 1, 1, AlongX},
    {0, 0, 0, AlongY}, {1, 0, 0, AlongY}, {0, 0, 1, AlongY}, {1, 0, 1, AlongY},
    {0, 0, 0, AlongZ}, {1, 0, 0, AlongZ}, {0, 1, 0, AlongZ}, {1, 1, 0, AlongZ},
};

// A point counts as outside (its case bit set) when its value is 0 or more. An edge is crossed
// when its ends fall on different sides by that same rule, so every edge a cell's case names has
// a vertex of this frame. (Asking for a negative product instead would leave an edge with one end
// exactly 0 uncrossed, and its triangles would use a vertex number left over from an earlier
// frame.) For two non-zero ends the rules agree.
bool outside(double value) { return value >= 0; }

}  // namespace

void findEdgeCrossings(const std::array<double, GridPoints>& field, Surface& surface) {
  surface.vertices.clear();
  surface.vertices.reserve(MaxVertices);
  const auto pass = [&](Axis axis, int stepX, int stepY, int stepZ) {
    for (int z = 0; z + stepZ < GridSize; ++z) {
      for (int y = 0; y + stepY < GridSize; ++y) {
        for (int x = 0; x + stepX < GridSize; ++x) {
          const double f0 = field[gridIndex(x, y, z)];
          const double f1 = field[gridIndex(x + stepX, y + stepY, z + stepZ)];
          if (outside(f0) == outside(f1)) continue;
          // In 0..1: the ends differ in sign or one is 0 and the other negative.
          const double s = std::fabs(f0) / (std::fabs(f0) + std::fabs(f1));
          surface.edgeIds[gridIndex(x, y, z)][axis] = static_cast<int32_t>(surface.vertices.size());
          surface.vertices.push_back({x + s * stepX, y + s * stepY, z + s * stepZ});
        }
      }
    }
  };
  pass(AlongX, 1, 0, 0);
  pass(AlongY, 0, 1, 0);
  pass(AlongZ, 0, 0, 1);
}

int cellCase(const std::array<double, GridPoints>& field, int x, int y, int z) {
  int number = 0;
  for (int n = 0; n < 8; ++n) {
    if (outside(field[gridIndex(x + (n & 1), y + (n >> 1 & 1), z + (n >> 2 & 1))])) number |= 1 << n;
  }
  return number;
}

int32_t edgeVertex(const Surface& surface, int edge, int x, int y, int z) {
  const CellEdge& e = CellEdges[edge];
  return surface.edgeIds[gridIndex(x + e.dx, y + e.dy, z + e.dz)][e.axis];
}

}  // namespace ferrant
