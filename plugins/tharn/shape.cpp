// The tube's cross-section: a radius of about 350 with three slowly wobbling star terms.
#include <cmath>

#include "state.h"

namespace tharn {

void buildShape(ShapeTable& shape, float time, const Periods& periods, const Settings& settings) {
  // At morph_speed 0, m is 0: A and D vanish, B stays at -150 * s and the shape stands still.
  const double m = settings.morphSpeed * 0.01;
  const float x = time + static_cast<float>(periods[7]);
  // 100 percent gives 1, so each star term swings by at most 150; 0 leaves a round tube of radius
  // 350.
  const double s = settings.starshape * 0.01;
  // L slides the B term along the angle steps, between 101 and 755.
  const double L = std::sin(m * x * 0.025544715447154472) * 327 + 428;
  const double A = std::sin(m * x * 0.023803030303030302) * 150 * s;
  const double B = std::cos(m * (x + 3456) * 0.02197202797202797) * (-150) * s;
  const double D = std::sin(m * (x + 8765) * 0.019515527950310557) * 150 * s;
  for (int i = 0; i < 256; ++i) {
    shape[static_cast<size_t>(i)] = static_cast<float>(350 + B * std::cos((i - L) * 0.022768115942028985) -
                                                       D * std::sin((i + 100) * 0.036964705882352941) +
                                                       A * std::cos((x + i) * 0.027561403508771929));
  }
}

}  // namespace tharn
