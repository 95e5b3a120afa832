// The per-frame audio values and the accessors of the waveform and spectrum.
#include <cmath>
#include <cstdlib>

#include "builtins.h"
#include "evaluation.h"

namespace quarbel {

const std::array<const char*, AudioMeasureCount> AudioMeasureNames = {
    "LeftPeak", "RightPeak", "MidPeak", "LeftBass", "RightBass",
    "MidBass",  "LeftTreble", "RightTreble", "MidTreble"};

namespace {

// Sum of the absolute steps between neighbouring samples, scaled so that the busiest waveform
// (every step from -128 to 127) reads 1 and silence reads 0.
double peakOf(const int8_t* samples) {
  int sum = 0;
  for (int i = 1; i < WaveformSamples; ++i) sum += std::abs(samples[i - 1] - samples[i]);
  return std::fmin(sum / 256.0, 127.0) / 127.0;
}

// The index of position (0..1 over the data) among count entries: truncated, limited to the
// data; NaN reads the first entry.
int positionIndex(double position, int count) {
  const double scaled = position * (count - 1);
  if (!(scaled >= 0.0)) return 0;
  if (scaled >= count - 1) return count - 1;
  return static_cast<int>(scaled);
}

}  // namespace

void UpdateAudioMeasures(const FrameData& frame) {
  scriptRuntime.frame = frame;
  AudioMeasures& measures = scriptRuntime.audioMeasures;
  measures = {};
  measures[LeftPeak] = peakOf(frame.waveform[0]);
  measures[RightPeak] = peakOf(frame.waveform[1]);
  measures[MidPeak] = (measures[LeftPeak] + measures[RightPeak]) / 2.0;
}

const AudioMeasures& CurrentAudioMeasures() { return scriptRuntime.audioMeasures; }
const RotationMatrix& CurrentRotationMatrix() { return scriptRuntime.rotationMatrix; }

void BindAudioMeasures(ScriptContext& context) {
  for (int i = 0; i < AudioMeasureCount; ++i) {
    context.audioMeasureCells[i] = FindVariable(context, AudioMeasureNames[i]);
  }
}

void LoadAudioMeasures(ScriptContext& context) {
  for (int i = 0; i < AudioMeasureCount; ++i) {
    if (context.audioMeasureCells[i]) *context.audioMeasureCells[i] = scriptRuntime.audioMeasures[i];
  }
}

namespace builtins {

// Bytes of both arrays read as signed 8-bit numbers: a stored spectrum 200 reads as -56.
double leftSpectrum(ScriptContext& context, const ScriptNode& call) {
  const int i = positionIndex(Argument(context, call, 0), SpectrumBins);
  return static_cast<int8_t>(scriptRuntime.frame.spectrum[0][i]) / 256.0;
}

double rightSpectrum(ScriptContext& context, const ScriptNode& call) {
  const int i = positionIndex(Argument(context, call, 0), SpectrumBins);
  return static_cast<int8_t>(scriptRuntime.frame.spectrum[1][i]) / 256.0;
}

double leftWaveform(ScriptContext& context, const ScriptNode& call) {
  const int i = positionIndex(Argument(context, call, 0), WaveformSamples);
  return scriptRuntime.frame.waveform[0][i] / 256.0;
}

double rightWaveform(ScriptContext& context, const ScriptNode& call) {
  const int i = positionIndex(Argument(context, call, 0), WaveformSamples);
  return scriptRuntime.frame.waveform[1][i] / 256.0;
}

}  // namespace builtins
}  // namespace quarbel
