// Zandor's built-in pictures: a title, five pulse frames that the bass steps through (quiet to
// loud: a small bud opening into a wide flower), eight flash frames played in a loop (a turning
// starburst with a growing shock ring; frame 7 turns on into frame 0) and the 8 × 8 orbiter.
// Zandor copies opaque pixels and skips the others, so every shape has a hard, dark-rimmed edge
// instead of a soft one.
#include "lettering.h"
#include "picture_sets.h"
#include "raster.h"

namespace pictures {

namespace {

// A picture with coverage: drawn with soft edges, then cut to opaque or transparent.
struct Layer {
  ColourImage colour;
  GreyImage alpha;
  Layer(int width, int height) : colour(width, height), alpha(width, height) {}

  // Paints `shade` over the pixel with coverage `amount` (0 … 1).
  void paint(int x, int y, Colour shade, float amount) {
    amount = clamp01(amount);
    if (amount <= 0) return;
    float& a = alpha.at(x, y);
    colour.at(x, y) = a > 0 ? mix(colour.at(x, y), shade, amount) : shade;
    a = a + amount * (1 - a);
  }

  // Opaque (top byte 0xFF) where at least half covered, else 0.
  std::vector<uint32_t> words() const {
    std::vector<uint32_t> out(alpha.values.size(), 0);
    for (size_t i = 0; i < out.size(); ++i)
      if (alpha.values[i] >= 0.5f) out[i] = 0xFF000000u | toWord(colour.pixels[i]);
    return out;
  }
};

// Dark rim drawn under a shape: pixels within `rim` of a shape whose edge is at distance d.
void paintWithRim(Layer& layer, int x, int y, float d, Colour fill, float rim) {
  layer.paint(x, y, rgb(0x140818), coverage(d - rim));
  layer.paint(x, y, fill, coverage(d));
}

std::vector<uint32_t> title() {
  const int width = 190, height = 100;
  Layer layer(width, height);
  const std::string word = "ZANDOR";
  const float letterHeight = 32, spacing = 1.0f;
  const float left = (width - textWidth(word, letterHeight, spacing)) / 2, top = 34;
  DistanceField strokes(width, height, 12);
  strokes.add(layoutText(word, left, top, letterHeight, spacing));
  // An orbit round the word, tilted a little, brighter towards the front.
  const float cx = (width - 1) / 2.0f, cy = 50, c = std::cos(-0.14f), s = std::sin(-0.14f);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float ox = (x - cx) * c - (y - cy) * s, oy = (x - cx) * s + (y - cy) * c;
      const float orbit = std::sqrt(ox * ox / (90 * 90) + oy * oy / (30 * 30));
      const float front = clamp01(0.5f + oy / 40);
      paintWithRim(layer, x, y, std::fabs(orbit - 0.93f) * 30 - 1.3f, mix(rgb(0x2060C0), rgb(0x60F0FF), front), 1.2f);
      for (const float at : {-2.6f, 0.5f}) {  // two orbiters riding on it
        const float px = 90 * 0.93f * std::cos(at), py = 30 * 0.93f * std::sin(at);
        const float d = std::hypot(ox - px, oy - py) - 3.5f;
        paintWithRim(layer, x, y, d, mix(rgb(0xFFFFFF), rgb(0x80E8FF), clamp01(std::hypot(ox - px + 1, oy - py + 1) / 3.5f)), 1.2f);
      }
      // The word: gold at the top to orange at the bottom, with a pale line through its upper half.
      const float t = clamp01((y - top) / letterHeight);
      Colour gold = mix(rgb(0xFFF2A0), rgb(0xFF6A10), t);
      gold = gold + rgb(0xFFFFFF) * 0.35f * std::exp(-std::pow((t - 0.3f) * 10, 2.0f));
      paintWithRim(layer, x, y, strokes.at(x, y) - 3.6f, gold, 2.2f);
    }
  return layer.words();
}

// Pulse frame k (0 … 4): a bud at 0 opening into a flower of six petals at 4.
std::vector<uint32_t> pulse(int k) {
  const int width = 100, height = 90;
  Layer layer(width, height);
  const float cx = (width - 1) / 2.0f, cy = (height - 1) / 2.0f, g = k / 4.0f;
  const float core = 6 + 5 * g, petalLength = 8 + 22 * g;
  const Colour petalColour = mix(rgb(0x7040FF), rgb(0xFF3090), g);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float dx = x - cx, dy = y - cy, r = std::hypot(dx, dy), angle = std::atan2(dy, dx);
      if (k >= 2) {  // a dashed halo for the louder frames
        const float ring = 30 + 5 * g;
        const float dash = std::cos(angle * 12 + g * 3);
        if (dash > -0.2f) paintWithRim(layer, x, y, std::fabs(r - ring) - 1.5f, mix(petalColour, rgb(0xFFFFFF), 0.4f), 1);
      }
      const float petal = core + petalLength * std::pow(std::fabs(std::cos(3 * angle + 0.5f)), 1.5f);
      const float depth = clamp01((r - core) / petalLength);
      paintWithRim(layer, x, y, (r - petal) * 0.8f, mix(mix(rgb(0xFFE0FF), petalColour, depth), petalColour * 0.55f, depth * depth), 1.5f);
      paintWithRim(layer, x, y, r - core, mix(rgb(0xFFFFFF), mix(rgb(0xFFD040), rgb(0xFFFFA0), g), r / core), 1.2f);
    }
  return layer.words();
}

// Flash frame f (0 … 7): eight rays, long and short by turns, so the star looks the same after a
// quarter turn; it turns by π/16 per frame, a quarter turn over the loop. Brightest in the middle
// of the sequence, with a shock ring growing outwards.
std::vector<uint32_t> flash(int f) {
  const int size = 90;
  Layer layer(size, size);
  const float c = (size - 1) / 2.0f;
  const float turn = f * Pi / 16, strength = std::sin(Pi * (f + 0.5f) / 8);
  const float shock = 10 + 4.4f * f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = x - c, dy = y - c, r = std::hypot(dx, dy);
      paintWithRim(layer, x, y, std::fabs(r - shock) - 1.6f,
                   mix(rgb(0xFF60FF), rgb(0x602090), f / 7.0f), 1);
      const float angle = std::atan2(dy, dx) - turn;
      for (int ray = 0; ray < 8; ++ray) {
        const float length = (ray % 2 ? 22.0f : 30.0f) + 12 * strength;
        const float delta = std::fabs(std::remainder(angle - ray * Pi / 4, TwoPi));
        const float halfWidth = 5.5f * (1 - r / length);
        const float d = std::max(delta * r - halfWidth, r - length);
        paintWithRim(layer, x, y, d, mix(rgb(0xFFF8C0), rgb(0xFF7010), r / length), 1);
      }
      const float core = 5 + 6 * strength;
      paintWithRim(layer, x, y, r - core, mix(rgb(0xFFFFFF), rgb(0xFFF080), r / core), 1);
    }
  return layer.words();
}

// The orbiter: a small round gem lit from the top left.
std::vector<uint32_t> orbiter() {
  Layer layer(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const float r = std::hypot(x - 3.5f, y - 3.5f), light = std::hypot(x - 2.5f, y - 2.5f);
      layer.paint(x, y, mix(rgb(0xFFFFFF), rgb(0x2090D0), clamp01(light / 4.5f)), coverage(r - 3.9f));
    }
  return layer.words();
}

}  // namespace

std::vector<EmbeddedGroup> zandorPictures() {
  EmbeddedGroup pulseFrames{"Pulse", "pulse frames P0 … P4, quiet to loud", 100, 90, 5, {}};
  for (int k = 0; k < pulseFrames.count; ++k) {
    const std::vector<uint32_t> words = pulse(k);
    pulseFrames.words.insert(pulseFrames.words.end(), words.begin(), words.end());
  }
  EmbeddedGroup flashFrames{"Flash", "flash frames F0 … F7, shown in a loop", 90, 90, 8, {}};
  for (int f = 0; f < flashFrames.count; ++f) {
    const std::vector<uint32_t> words = flash(f);
    flashFrames.words.insert(flashFrames.words.end(), words.begin(), words.end());
  }
  return {{"Title", "the title shown alone at the start", 190, 100, 1, title()},
          std::move(pulseFrames),
          std::move(flashFrames),
          {"Orbiter", "the circling sprite", 8, 8, 1, orbiter()}};
}

}  // namespace pictures
