// Lumbrix adds grey sprites ("lumbrix_particle*.bmp") in rings, bars and circles to a field that
// it warps, blurs and fades, and now and then lets a larger grey picture ("lumbrix_picture*.bmp")
// drift through; the field's levels become colours through its palette. Each sprite is a soft
// shape whose border is exactly black (a stamp must not leave a square), and the pictures are
// bigger soft figures that smear into flowing shapes. Sprite widths are varied on purpose:
// Lumbrix pads rows to 4 bytes like any bitmap reader should.
#include <functional>

#include "lettering.h"
#include "picture_sets.h"
#include "picture_writer.h"
#include "raster.h"

namespace pictures {

namespace {

// A grey picture from a function of the position relative to its centre, faded to black over
// the last few pixels before the border.
GreyImage drawGrey(int width, int height, const std::function<float(float, float)>& shape) {
  GreyImage image(width, height);
  const float cx = (width - 1) / 2.0f, cy = (height - 1) / 2.0f;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float edge = std::min(std::min(float(x), float(width - 1 - x)),
                                  std::min(float(y), float(height - 1 - y)));
      image.at(x, y) = clamp01(shape(x - cx, y - cy)) * smoothstep(0, 3, edge);
    }
  return image;
}

float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Radial falloff: 1 in the middle, 0 from `radius` on.
float fadeOut(float r, float radius) { return 1 - smoothstep(0, radius, r); }

// Five-pointed star outline distance: negative inside.
float starDistance(float x, float y, float outer, float inner, int points) {
  const float angle = std::atan2(x, -y);  // a point straight up
  const float sector = TwoPi / points;
  const float a = std::fabs(std::remainder(angle, sector));  // 0 at a point, sector/2 between
  // Radius of the star's edge along this direction, straight between a point and a notch.
  const float t = a / (sector / 2);
  const float edge = outer * inner / mixf(inner, outer, t);
  return (length(x, y) - edge) * 0.6f;
}

PictureFile greyFile(const std::string& name, const GreyImage& image) {
  const std::vector<uint32_t> words = image.words();
  return {name, encodeBmp24(words.data(), image.width, image.height), image.width, image.height,
          words};
}

}  // namespace

std::vector<PictureFile> lumbrixPictures() {
  std::vector<PictureFile> files;
  const auto sprite = [&](const std::string& name, int width, int height,
                          const std::function<float(float, float)>& shape) {
    files.push_back(greyFile("lumbrix_particle_" + name + ".bmp", drawGrey(width, height, shape)));
  };
  sprite("dot", 32, 32, [](float x, float y) {
    const float r = length(x, y);
    return std::exp(-r * r / 50) * fadeOut(r, 15);
  });
  sprite("ring", 30, 30, [](float x, float y) {
    const float r = length(x, y);
    return std::exp(-(r - 9) * (r - 9) / 5) + 0.25f * std::exp(-r * r / 8);
  });
  sprite("star", 36, 36, [](float x, float y) {
    const float d = starDistance(x, y, 16, 6.5f, 5);
    const float glow = d > 0 ? 0.3f * std::exp(-d * d / 6) : 0.0f;
    return coverage(d, 2.5f) * (1 - 0.4f * length(x, y) / 16) + glow;
  });
  sprite("cross", 27, 27, [](float x, float y) {
    const float arm = std::min(std::fabs(x), std::fabs(y));
    return std::exp(-arm * arm / 4) * fadeOut(length(x, y), 13);
  });
  sprite("sparkle", 40, 40, [](float x, float y) {
    const float r = length(x, y);
    const float rays = std::exp(-std::fabs(x * y) / 3) * fadeOut(r, 19);
    return std::max(rays, std::exp(-r * r / 12));
  });
  sprite("diamond", 24, 24, [](float x, float y) {
    const float d = std::fabs(std::fabs(x) + std::fabs(y) - 8);
    return std::exp(-d * d / 3);
  });
  sprite("flower", 33, 33, [](float x, float y) {
    const float r = length(x, y), angle = std::atan2(y, x);
    const float petal = 9 + 5 * std::cos(6 * angle);
    return coverage((r - petal) * 0.8f, 2) * (0.55f + 0.45f * r / 14) +
           std::exp(-r * r / 6) * 0.6f;
  });

  const auto picture = [&](const std::string& name, const GreyImage& image) {
    files.push_back(greyFile("lumbrix_picture_" + name + ".bmp", image));
  };
  picture("rosette", drawGrey(128, 128, [](float x, float y) {
    const float r = length(x, y), angle = std::atan2(y, x);
    const float petals = std::exp(-std::pow(r - (34 + 14 * std::cos(12 * angle)), 2.0f) / 10);
    const float rings = std::exp(-(r - 58) * (r - 58) / 4) + std::exp(-(r - 14) * (r - 14) / 6);
    const float dots = std::exp(-std::pow(std::fabs(std::remainder(angle * 24 / TwoPi, 1.0f)) * r * TwoPi / 24, 2.0f) / 3) *
                       std::exp(-(r - 48) * (r - 48) / 3);
    return std::max({petals * 0.9f, rings, dots, std::exp(-r * r / 20)}) * fadeOut(r, 63);
  }));
  picture("spiral", drawGrey(128, 128, [](float x, float y) {
    const float r = length(x, y), angle = std::atan2(y, x);
    // Three arms of a logarithmic spiral: the phase grows with log r.
    const float phase = 3 * angle - 4.2f * std::log(r + 1);
    const float arm = 0.5f + 0.5f * std::cos(phase);
    return std::pow(arm, 6.0f) * smoothstep(2, 12, r) * fadeOut(r, 62) + std::exp(-r * r / 30);
  }));
  picture("ripple", drawGrey(112, 112, [](float x, float y) {
    const float r = length(x, y);
    return (0.5f + 0.5f * std::cos(r * 0.55f)) * fadeOut(r, 54) * (0.4f + 0.6f * fadeOut(r, 30));
  }));
  {
    const std::string word = "KELVARA";
    const int width = 184, height = 44;
    const float letterHeight = 28;
    DistanceField strokes(width, height, 8);
    strokes.add(layoutText(word, (width - textWidth(word, letterHeight)) / 2, (height - letterHeight) / 2,
                           letterHeight));
    picture("kelvara", drawGrey(width, height, [&](float x, float y) {
      const int px = int(std::lround(x + (width - 1) / 2.0f)), py = int(std::lround(y + (height - 1) / 2.0f));
      const float d = strokes.at(px, py);
      return coverage(d - 2.2f, 1.5f) + 0.35f * std::exp(-d * d / 12);
    }));
  }
  return files;
}

}  // namespace pictures
