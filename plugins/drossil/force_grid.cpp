// ForceGrid: particles push each other apart through a coarse grid. Each particle adds a vector
// pointing away from itself, falling off as one over the distance, to the 27 grid points around
// it; the field at a particle is interpolated from the eight points of its cell.
#include <algorithm>

#include "state.h"

namespace drossil {
namespace {

constexpr int LastPoint = ForceGrid::Points - 1;
constexpr float Strength = 0.05f;
constexpr float NearestSquare = 0.002f;  // squared distance below which the push stops growing

float gridCoordinate(int k) { return -1.0f + 0.1f * static_cast<float>(k); }

// Whole-number cell coordinate, truncated toward zero; the positions stay within a few units of
// the box, far from the limits of int.
int cellOf(float position, float rounding) { return static_cast<int>((position + 1.0f) * 10.0f + rounding); }

}  // namespace

void deposit(ForceGrid& grid, const Particle& p, float sign) {
  const int ci = cellOf(p.x, 0.5f), cj = cellOf(p.y, 0.5f), ck = cellOf(p.z, 0.5f);
  for (int i = std::max(0, ci - 1); i <= std::min(LastPoint, ci + 1); ++i)
    for (int j = std::max(0, cj - 1); j <= std::min(LastPoint, cj + 1); ++j)
      for (int k = std::max(0, ck - 1); k <= std::min(LastPoint, ck + 1); ++k) {
        const float dx = gridCoordinate(i) - p.x, dy = gridCoordinate(j) - p.y, dz = gridCoordinate(k) - p.z;
        const float square = std::max(dx * dx + dy * dy + dz * dz, NearestSquare);
        float* v = grid.at(i, j, k);
        v[0] += dx * sign * Strength / square;
        v[1] += dy * sign * Strength / square;
        v[2] += dz * sign * Strength / square;
      }
}

void rebuildGrid(ForceGrid& grid, const std::array<Particle, ParticleCount>& particles) {
  grid.vectors.fill(0.0f);
  for (const Particle& p : particles) deposit(grid, p, 1.0f);
}

void applyField(ForceGrid& grid, Particle& p, float dt) {
  deposit(grid, p, -1.0f);  // a particle does not push itself
  const int i = cellOf(p.x, 0.0f), j = cellOf(p.y, 0.0f), k = cellOf(p.z, 0.0f);
  if (i >= 0 && i < LastPoint && j >= 0 && j < LastPoint && k >= 0 && k < LastPoint) {
    const float fx = (p.x + 1.0f) * 10.0f - i, fy = (p.y + 1.0f) * 10.0f - j, fz = (p.z + 1.0f) * 10.0f - k;
    float field[3] = {0.0f, 0.0f, 0.0f};
    for (int corner = 0; corner < 8; ++corner) {
      const int di = corner >> 2 & 1, dj = corner >> 1 & 1, dk = corner & 1;
      const float weight = (di ? fx : 1.0f - fx) * (dj ? fy : 1.0f - fy) * (dk ? fz : 1.0f - fz);
      const float* v = grid.at(i + di, j + dj, k + dk);
      for (int axis = 0; axis < 3; ++axis) field[axis] += weight * v[axis];
    }
    p.vx += field[0] * dt;
    p.vy += field[1] * dt;
    p.vz += field[2] * dt;
  }
  // The walls stop a particle on the axis it would leave by.
  float* position[3] = {&p.x, &p.y, &p.z};
  float* velocity[3] = {&p.vx, &p.vy, &p.vz};
  for (int axis = 0; axis < 3; ++axis) {
    if (*position[axis] < -BoxEdge || *position[axis] > BoxEdge) {
      *position[axis] = std::clamp(*position[axis], -BoxEdge, BoxEdge);
      *velocity[axis] = 0.0f;
    }
  }
  deposit(grid, p, 1.0f);
}

}  // namespace drossil
