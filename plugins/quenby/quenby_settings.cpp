/*
 * Loads and saves four values as text in one profile section. Loading fetches each key as a
 * string, with a text default, and parses it here, so a value without a leading number becomes 0
 * rather than the default. The arm count is halved on loading and doubled again on saving.
 */
#include "quenby_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/profile.h"
#include "quenby_shader.h"

namespace quenby {
namespace {

constexpr const char* Section = "Quenby Plugin";

// Leading decimal integer; no digits give 0, values beyond 32 bits stop at the 32-bit limits.
int32_t decimalInteger(const std::string& text) {
  // strtoll itself saturates at the long long limits, so even longer digit strings reach the
  // clamps below with the right sign.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Truncation toward zero that stops at the 32-bit limits instead of overflowing.
int32_t truncateToInt(float value) {
  if (std::isnan(value)) return 0;
  // 2^31 is exact in a float, while INT32_MAX would round up to it; >= stops the first value whose
  // cast would overflow.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string formatted(const char* format, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

Settings loadSettings(const char* file) {
  namespace profile = platform::profile;
  Settings settings;
  // Odd counts keep their half: 3 is held as 1.5, and saving writes 1.5 * 2 = 3.
  settings.halfArms =
      static_cast<float>(decimalInteger(profile::readString(file, Section, "arms", "3"))) * 0.5f;
  settings.zoom =
      static_cast<float>(std::strtod(profile::readString(file, Section, "zoom", "2").c_str(), nullptr));
  settings.mode = decimalInteger(profile::readString(file, Section, "mode", "0"));
  if (settings.mode < SoftBlend || settings.mode > Replace) settings.mode = SoftBlend;
  settings.fps = decimalInteger(profile::readString(file, Section, "fps", "0"));
  return settings;
}

void saveSettings(const char* file, const Settings& settings) {
  namespace profile = platform::profile;
  // %g keeps six significant digits, so 1.2345678 is stored as 1.23457.
  profile::writeString(file, Section, "zoom", formatted("%g", static_cast<double>(settings.zoom)));
  profile::writeString(file, Section, "arms", formatted("%i", truncateToInt(settings.halfArms * 2)));
  profile::writeString(file, Section, "mode", formatted("%i", settings.mode));
  profile::writeString(file, Section, "fps", formatted("%i", settings.fps));
}

}  // namespace quenby
