// Colour-script bindings, palettes from scripts, the palette scheduler and the picture shown
// through the live palette.
#include "layers/color_map.h"

#include <algorithm>
#include <cmath>

#include "platform/row_bands.h"
#include "platform/runtime_random.h"
#include "script/runtime.h"
#include "state.h"

namespace tavrix {

// Hue makes one turn in 20 seconds. Value 0.75 gives V 1.5, limited to 1, and S 0.5, so the upper
// half of the intensities pales toward white.
const char* const DefaultColorScript =
    "(declare init (set $useHSV 1) (set $useTime 1)) "
    "(declare color (set $h (* $time 0.05)) (set $v (* $value 2.0)) "
    "(set $s (* 2 (- 1 $value))))";

namespace {

// The signed result stays right when the tick count wraps: now 5 and then 0xFFFFFFFB give 10. It
// holds for times less than 2^31 ms apart.
int32_t since(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then); }

// Truncated toward zero and limited to 0..255; NaN and values beyond 32 bits (the processor's
// "integer indefinite") give 0.
uint32_t channel(double value) { return static_cast<uint32_t>(std::clamp(Truncated(value), 0, 255)); }

// Not above 0 (or NaN) gives 0, 1 or more gives 1.
double unitLimited(double value) {
  // Written as a negated test because NaN fails every comparison; value <= 0 would let it through.
  if (!(value > 0)) return 0;
  return value >= 1 ? 1 : value;
}

uint32_t entry(double red, double green, double blue) {
  return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// One draw scales the setting by 0.50 to 1.49: colorHold 50 gives 2500 to 7450 ms.
int32_t hold(const Settings& s) { return s.colorHold * 100 * (50 + platform::rand() % 100) / 100; }
int32_t fade(const Settings& s) { return s.colorFade * 100 * (50 + platform::rand() % 100) / 100; }

Script* chooseColorScript(State& state) {
  Script* chosen = state.scripts.choose(ScriptKind::Color);
  if (chosen) SetUpColorScript(*chosen);
  return chosen;
}

}  // namespace

// The flags are copied here once, after the common set-up, so a script that changes UseHSV while
// its color runs has no effect until it is set up again. The cells stay bound, which spares
// ComputePalette a lookup by name for each entry.
void SetUpColorScript(Script& script) {
  quarbel::ScriptContext& context = *script.context;
  quarbel::RunCommonSetUp(context);
  ColorBinding& b = script.color;
  const auto cell = [&](const char* name) { return quarbel::FindVariable(context, name); };
  b.time = cell("Time");
  b.value = cell("Value");
  b.h = cell("H");
  b.s = cell("S");
  b.v = cell("V");
  b.r = cell("R");
  b.g = cell("G");
  b.b = cell("B");
  const auto flag = [&](const char* name) { return quarbel::GetVariable(context, name) != 0; };
  b.useHsv = flag("UseHSV");
  b.useTime = flag("UseTIME");
  b.relativeTime = flag("RelativeTime");
  // Makes the next ComputePalette run even for a script that does not use time.
  b.clock.started = false;
  quarbel::BindAudioMeasures(context);
  b.color = quarbel::FindDeclaration(context, "color");
}

uint32_t HsvEntry(double h, double s, double v) {
  // Keeps the fraction of a turn, also for negative hues: -0.25 becomes 0.75.
  h = h - std::floor(h);
  const double h6 = h * 6;
  // NaN (from an infinite or NaN hue) truncates to INT32_MIN: the "any other" sector.
  const int32_t sector = Truncated(h6);
  double f = h6 - sector;
  s = unitLimited(s);
  v = unitLimited(v);
  // t has to rise through even sectors and fall through odd ones. Hue 0.25 with s = v = 1: h6 is
  // 1.5, sector 1, f 0.5, t 128, so the entry is 0x0080FF00.
  if (sector % 2 == 0) f = 1 - f;
  const double value = v * 256, p = value * (1 - s), t = (1 - s * f) * value;
  switch (sector) {
    case 1: return entry(t, value, p);
    case 2: return entry(p, value, t);
    case 3: return entry(p, t, value);
    case 4: return entry(t, p, value);
    case 5: return entry(value, p, t);
    default: return entry(value, t, p);
  }
}

uint32_t RgbEntry(double r, double g, double b) { return entry(r * 256, g * 256, b * 256); }

void ComputePalette(Script& script, Palette& target, bool force, uint32_t now) {
  ColorBinding& b = script.color;
  if (!b.color) return;
  if (!(b.useTime || !b.clock.started || force)) return;
  // Audio measures and time are set once, before the loop, so the 256 entries describe the same
  // moment.
  quarbel::LoadAudioMeasures(*script.context);
  *b.time = b.clock.seconds(now, b.relativeTime);
  for (int i = 0; i < 256; ++i) {
    *b.value = i / 256.0;
    // The loop does not reset the output cells between entries; a component the script leaves
    // unassigned keeps its earlier value.
    quarbel::Evaluate(*script.context, b.color);
    target[i] = b.useHsv ? HsvEntry(*b.h, *b.s, *b.v) : RgbEntry(*b.r, *b.g, *b.b);
  }
}

void MixPalettes(const Palette& a, const Palette& b, int32_t m, Palette& live) {
  // The weights add up to 256, so mixing two equal bytes returns that byte. With m = 64, bytes 200
  // and 100 give (192 * 200 + 64 * 100) >> 8 = 175.
  const uint32_t weightB = static_cast<uint32_t>(std::clamp(m, 0, 256)), weightA = 256 - weightB;
  for (int i = 0; i < 256; ++i) {
    uint32_t mixed = live[i] & 0xFF000000u;  // the top byte is not written
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t x = a[i] >> shift & 0xFF, y = b[i] >> shift & 0xFF;
      mixed |= ((weightA * x + weightB * y) >> 8) << shift;
    }
    live[i] = mixed;
  }
}

void StepPaletteScheduler(State& state) {
  PaletteScheduler& p = state.palettes;
  const Settings& s = state.settings;
  const uint32_t now = state.now;
  const int32_t holdTime = s.totalMayhem ? 250 : -1;  // -1: a fresh randomised hold
  bool force = false;
  // A request ends the running phase at once. A hold turns into a fade to the script chosen below;
  // a fade is completed first, and the choice waits for the next one.
  if (state.scripts.requestPending(ScriptKind::Color)) p.phaseEnd = now;
  if (!p.currentScript) {
    p.currentScript = chooseColorScript(state);
    p.colorName = p.currentScript ? p.currentScript->name() : "";
    p.fading = false;
    p.phaseStart = now;
    p.phaseEnd = now + (holdTime >= 0 ? holdTime : hold(s));
    force = true;
  }
  if (since(now, p.phaseEnd) >= 0) {
    p.phaseStart = now;
    p.fading = !p.fading;
    if (!p.fading) {
      // The script is not set up again here, so its clock runs on from the fade. If no next script
      // was found, the null makes the next frame choose afresh.
      p.currentScript = p.nextScript;
      p.colorName = p.currentScript ? p.currentScript->name() : "";
      p.phaseEnd = now + (holdTime >= 0 ? holdTime : hold(s));
    } else {
      p.nextScript = chooseColorScript(state);
      p.phaseEnd = now + fade(s);
    }
    // A phase change also changes the target, from live to paletteA and paletteB or back, so a
    // script that ignores time must still run once to fill it.
    force = true;
  }
  if (!p.fading) {
    if (p.currentScript) ComputePalette(*p.currentScript, p.live, force, now);
    return;
  }
  if (p.currentScript) ComputePalette(*p.currentScript, p.paletteA, force, now);
  if (p.nextScript) ComputePalette(*p.nextScript, p.paletteB, force, now);
  const int32_t length = since(p.phaseEnd, p.phaseStart);
  // 500 ms into a 2000 ms fade gives m = 64. A fade of no length gives 256, which is paletteB
  // alone.
  const int64_t m = length > 0 ? int64_t{since(now, p.phaseStart)} * 256 / length : 256;
  MixPalettes(p.paletteA, p.paletteB, static_cast<int32_t>(std::clamp<int64_t>(m, 0, 256)), p.live);
}

void ShowPicture(State& state) {
  const Geometry& g = state.frame;
  const Palette& palette = state.palettes.live;
  const auto blackRows = [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
      // The pitch counts pixels, not bytes, because it is added to a uint32_t pointer.
      std::fill_n(g.pixels + static_cast<size_t>(y) * g.pitch, g.width, 0u);
    }
  };
  blackRows(0, g.top);
  if (g.height > 0) {
    const uint8_t* picture = state.pictures.current();
    // Bands can run in parallel because each writes its own output rows, while the picture and
    // palette are only read.
    platform::forEachRowBand(g.height, state.threads, 64, [&](int32_t first, int32_t end) {
      for (int32_t r = first; r < end; ++r) {
        const uint8_t* in = picture + static_cast<size_t>(r) * g.width;
        uint32_t* out = g.pixels + static_cast<size_t>(g.top + r) * g.pitch;
        for (int32_t x = 0; x < g.width; ++x) out[x] = palette[in[x]];
      }
    });
  }
  // Takes the odd row when the bars cannot be equal: 961 visible rows of 1080 leave 59 above and
  // 60 below. With no visible rows, the two calls together cover the frame.
  blackRows(g.top + g.height, g.fullHeight);
}

}  // namespace tavrix
