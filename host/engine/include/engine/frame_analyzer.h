#pragma once
// Turns the newest 512 stereo samples into the bytes of a FrameData: waveform as signed bytes,
// spectrum as 256 magnitudes per channel from a Hann-windowed real FFT.
//
// Spectrum scale: a bin's magnitude is normalised so that a full-scale sine centred on the bin
// gives 1.0, then mapped through a power curve, byte = 255 * m^SpectrumExponent, rounded and limited
// to 255. Silence gives 0, a full-scale sine 255 at its bin. The exponent compresses the
// range so that kick drums of mastered music reach the levels the plug-ins treat as a beat while
// quiet passages stay low; kelvara-calibrate measures the spread on recordings.
#include <cstdint>

#include "visual_plugin.h"

namespace engine {

inline constexpr float SpectrumExponent = 0.7f;

uint8_t spectrumByte(float normalisedMagnitude);
int8_t waveformByte(float sample);

class FrameAnalyzer {
 public:
  FrameAnalyzer();
  ~FrameAnalyzer();
  FrameAnalyzer(const FrameAnalyzer&) = delete;
  FrameAnalyzer& operator=(const FrameAnalyzer&) = delete;

  // stereo: WaveformSamples interleaved left/right frames, oldest first. Fills the parts of
  // `frame` that requiredData asks for (RequireWaveform, RequireSpectrum) and zeroes the others;
  // milliseconds is left alone.
  void analyse(const float* stereo, uint32_t requiredData, FrameData& frame);

 private:
  float* input_;   // FFT input, aligned for FFTW
  void* output_;   // FFT output (complex)
  float window_[WaveformSamples];
};

}  // namespace engine
