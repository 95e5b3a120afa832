// The camera: periods from the generator, the jumping path, and the camera basis.
#include <cmath>

#include "numbers.h"
#include "platform/runtime_random.h"
#include "state.h"

namespace tharn {
namespace {

Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(float s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes out as not-a-number in all three parts (infinity times 0), which the grid
// samples later turn into 0.
Vec3 normalised(const Vec3& a) { return (1.0f / std::sqrt(dot(a, a))) * a; }

}  // namespace

// The + 10 keeps a period from being 0, since placeCamera and drawFrame divide by them.
void drawPeriods(Periods& periods) {
  for (int32_t& period : periods) period = platform::rand() % 60 + 10;
}

int32_t pathJump(float time, int32_t directionChangeTime) {
  // A time unit of -1 would divide by zero: the path then never jumps.
  const int64_t unit = int64_t{directionChangeTime} + 1;
  // The jump holds still for a whole unit, then changes at once. With a change time of 250 the
  // unit is 251: time 600 gives k = 2, and 652345 / 2304 + 10983 * 2 = 283 + 21966 = 22249.
  const int64_t k = unit == 0 ? 0 : truncated(time / static_cast<float>(unit));
  // k = -2302 (a negative unit) would divide by zero too; that term is then 0.
  const int64_t quotient = k + 2302 == 0 ? 0 : 652345 / (k + 2302);
  return wrapped(quotient + 10983 * k);
}

Camera placeCamera(float time, int32_t jump, const Periods& periods, const Settings& settings, float pulse) {
  const float T = time;
  const auto R = [&](int n) { return static_cast<float>(periods[static_cast<size_t>(n)]); };
  const auto times = [&](int factor) { return static_cast<float>(wrapped(int64_t{factor} * jump)); };
  const float O = times(1);
  const float radius1 = static_cast<float>(settings.radius1);
  const float radius2 = static_cast<float>(settings.radius2);

  Camera camera;
  camera.position = {std::sin((times(2) + T) / R(0)) * radius1, -std::cos((T - O + R(7)) / R(1)) * radius1,
                     std::cos(T / R(2)) * 110 + pulse};
  // The target's z stays in 490..710 and the position's in -110..110, both before the pulse, so
  // forward is never zero. The pulse is in both: a beat shifts the camera along the tube without
  // turning it.
  camera.target = {-std::cos((R(4) + T + O) / R(3)) * radius2, std::cos((T - times(3)) / R(3)) * radius2,
                   std::sin(T / R(5)) * 110 + pulse + 600};
  camera.up = {std::sin((times(5) + T) / R(6)), std::cos((T - O + R(3)) / R(7)), -std::cos(T / R(8))};
  camera.forward = normalised(camera.target - camera.position);
  // Taking off the part of up that lies along forward leaves a vector square to it; right then
  // needs no scaling.
  camera.upright = normalised(camera.up - dot(camera.up, camera.forward) * camera.forward);
  camera.right = cross(camera.forward, camera.upright);
  return camera;
}

}  // namespace tharn
