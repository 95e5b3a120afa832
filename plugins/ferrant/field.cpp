// The scalar field: spectrum bands, the balls they lift, and the floor.
#include <cmath>

#include "state.h"

namespace ferrant {

void updateBands(std::array<double, BandCount>& bands, const FrameData& frame) {
  for (int b = 0; b < BandCount; ++b) {
    int sum = 0;
    for (int channel = 0; channel < AudioChannels; ++channel)
      for (int bin = 9 * b; bin < 9 * b + 9; ++bin) sum += frame.spectrum[channel][bin];
    const double mean = sum * 0.05555555555555555;
    bands[b] = (mean + 20 * bands[b]) * 0.047619047619047616;
  }
}

std::array<Point3, BallCount> ballCentres(const std::array<double, BandCount>& bands, uint32_t ticks) {
  const double t = ticks * 0.1;
  std::array<Point3, BallCount> balls{};
  for (int j = 1; j <= BallCount; ++j) {
    // A quiet band leaves its ball below the floor (y = 20); a level of about 13.3 lifts it to
    // the top of the grid (y = 0).
    balls[j - 1] = {7.5 - 4.5 * std::sin(j + t / (160 - 4 * j)), 20 - std::sqrt(30 * bands[j]),
                    8.5 - 4.5 * std::sin(j + t / (171 + 4 * j))};
  }
  return balls;
}

void fillField(std::array<double, GridPoints>& field, const std::array<Point3, BallCount>& balls) {
  for (int z = 0; z < GridSize; ++z) {
    for (int y = 0; y < GridSize; ++y) {
      // The floor alone puts the surface at y = 14.5.
      const double floor = -30 / (y - 15.5);
      for (int x = 0; x < GridSize; ++x) {
        double sum = floor;
        for (const Point3& ball : balls) {
          const double dx = x - ball.x, dy = y - ball.y, dz = z - ball.z;
          sum += 80 / (dx * dx + dy * dy + dz * dz + 0.01);
        }
        field[gridIndex(x, y, z)] = 30 - sum;
      }
    }
  }
}

}  // namespace ferrant
