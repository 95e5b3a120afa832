// The built-in demo music: 16 bars at 120 beats per minute in A minor (Am F C G), with a quiet
// opening, a breakdown without drums in bars 9-10, and full drums elsewhere. Everything is
// computed from the sample index, so the piece is the same on every machine.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/clip_source.h"

namespace engine {
namespace {

constexpr double Rate = SourceSampleRate;
constexpr double BeatSeconds = 0.5;  // 120 beats per minute
constexpr double BarSeconds = 4 * BeatSeconds;
constexpr double TwoPi = 2 * M_PI;

// Roots of the bass line (Hz) and chord tones per bar of the four-bar progression.
constexpr double BassRoots[4] = {55.00, 43.65, 65.41, 49.00};  // A1 F1 C2 G1
constexpr double ChordTones[4][3] = {
    {220.00, 261.63, 329.63},  // A minor
    {174.61, 220.00, 261.63},  // F major
    {196.00, 261.63, 329.63},  // C major (G C E voicing)
    {196.00, 246.94, 293.66},  // G major
};

bool drumsPlay(int bar) { return bar >= 2 && !(bar == 8 || bar == 9); }

// A small deterministic noise source for hats and snare (its own generator, not the runtime's).
float noiseAt(int64_t sample) {
  uint32_t x = static_cast<uint32_t>(sample) * 2654435761u + 0x9E3779B9u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return static_cast<float>(x & 0xFFFF) / 32768.0f - 1.0f;
}

double kick(double t) {  // t: seconds since the hit
  if (t > 0.4) return 0;
  // The pitch falls from 135 Hz to 45 Hz; phase is the integral of the frequency.
  const double phase = TwoPi * (45 * t + 90 * (1 - std::exp(-30 * t)) / 30);
  return 0.95 * std::exp(-9 * t) * std::sin(phase);
}

double snare(double t, int64_t sample) {
  if (t > 0.25) return 0;
  return std::exp(-18 * t) * (0.25 * noiseAt(sample) + 0.2 * std::sin(TwoPi * 185 * t));
}

double hat(double t, int64_t sample) {
  if (t > 0.08) return 0;
  const double bright = noiseAt(sample) - noiseAt(sample - 1);  // a crude high-pass
  return 0.3 * std::exp(-60 * t) * bright;
}

double bass(double root, double t) {  // t: seconds since the note began
  const double envelope = std::exp(-4 * t) * std::min(1.0, t * 200);
  const double phase = TwoPi * root * t;
  return envelope * (0.1 * std::sin(phase) + 0.06 * std::sin(2 * phase) + 0.03 * std::sin(3 * phase));
}

double chordVoice(double frequency, double t, double barT) {
  const double swell = std::min(1.0, barT * 4) * (0.7 + 0.3 * std::exp(-barT));
  return 0.06 * swell * (std::sin(TwoPi * frequency * t) + 0.3 * std::sin(TwoPi * 2 * frequency * t));
}

// A bright arpeggio over the chord in sixteenth notes, rich in harmonics (up to about 7 kHz).
double arpeggio(const double* tones, double t) {
  constexpr double Sixteenth = BeatSeconds / 4;
  const int step = static_cast<int>(t / Sixteenth);
  const double noteT = t - step * Sixteenth;
  const double frequency = 4 * tones[step % 3];
  double sum = 0;
  for (int harmonic = 1; harmonic <= 5; ++harmonic)
    sum += std::sin(TwoPi * harmonic * frequency * noteT) / harmonic;
  return 0.05 * std::exp(-14 * noteT) * sum;
}

}  // namespace

std::vector<float> makeDemoMusic() {
  const int64_t frames = static_cast<int64_t>(DemoMusicSeconds * Rate);
  std::vector<float> samples(static_cast<size_t>(frames) * 2);
  for (int64_t i = 0; i < frames; ++i) {
    const double t = i / Rate;
    const int bar = static_cast<int>(t / BarSeconds);
    const double barT = t - bar * BarSeconds;
    const int chord = bar % 4;
    const double beatT = std::fmod(t, BeatSeconds);
    const double eighthT = std::fmod(t, BeatSeconds / 2);
    const int beatInBar = static_cast<int>(barT / BeatSeconds);

    double left = 0, right = 0;
    const double quiet = bar < 2 ? 0.4 : 1.0;
    for (int v = 0; v < 3; ++v) {
      const double voice = quiet * chordVoice(2 * ChordTones[chord][v], t, barT);
      left += voice * (1.0 - 0.3 * v);
      right += voice * (0.4 + 0.3 * v);
    }
    if (bar >= 1) {
      // Root on the beat, octave on the off-beat.
      const bool offBeat = eighthT != beatT;
      const double b = bass(BassRoots[chord] * (offBeat ? 4 : 2), eighthT);
      left += b;
      right += b;
      const double a = arpeggio(ChordTones[chord], t);
      left += 0.5 * a;
      right += a;
    }
    if (drumsPlay(bar)) {
      const double k = kick(beatT);
      left += k;
      right += k;
      if (beatInBar == 1 || beatInBar == 3) {
        const double s = snare(beatT, i);
        left += s;
        right += s;
      }
      const double h = hat(eighthT, i);
      left += 0.6 * h;
      right += h;
    }
    samples[2 * i] = static_cast<float>(std::tanh(left));
    samples[2 * i + 1] = static_cast<float>(std::tanh(right));
  }
  return samples;
}

bool writeDemoMusicFile(const std::string& path, std::string& error) {
  const std::vector<float> samples = makeDemoMusic();
  return writeWavFile(path, samples.data(), static_cast<int64_t>(samples.size() / 2), error);
}

}  // namespace engine
