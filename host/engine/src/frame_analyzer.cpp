/*
 * Converts audio into the waveform and spectrum bytes that plug-ins read. Each analyser owns its
 * FFT arrays and window, while the FFTW plan is shared by the process; analyse overwrites the
 * arrays for each channel, so one analyser must not be used by two threads at once.
 */
#include "engine/frame_analyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace engine {
namespace {

constexpr int FftSize = WaveformSamples;

// FFTW planning is not thread-safe and is costly: one plan for the process, made on first use
// and executed on each analyser's own aligned arrays.
fftwf_plan sharedPlan() {
  static std::once_flag once;
  static fftwf_plan plan = nullptr;
  std::call_once(once, [] {
    // Needed only for planning. Later runs pass their own arrays, which must be aligned like
    // these, hence fftwf_alloc in the constructor too.
    float* in = fftwf_alloc_real(FftSize);
    fftwf_complex* out = fftwf_alloc_complex(FftSize / 2 + 1);
    plan = fftwf_plan_dft_r2c_1d(FftSize, in, out, FFTW_ESTIMATE);
    fftwf_free(in);
    fftwf_free(out);
  });
  return plan;
}

}  // namespace

uint8_t spectrumByte(float normalisedMagnitude) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(normalisedMagnitude > 0.0f)) return 0;
  // The added 0.5 makes the truncating cast round: 0.5 becomes 157.47 and then 157.
  const float scaled = 255.0f * std::pow(normalisedMagnitude, SpectrumExponent) + 0.5f;
  return static_cast<uint8_t>(std::min(scaled, 255.0f));
}

int8_t waveformByte(float sample) {
  const float scaled = std::nearbyint(sample * 128.0f);
  // 1.0 scales to 128, which does not fit, and becomes 127; -1.0 reaches -128 exactly.
  return static_cast<int8_t>(std::clamp(scaled, -128.0f, 127.0f));
}

FrameAnalyzer::FrameAnalyzer()
    : input_(fftwf_alloc_real(FftSize)), output_(fftwf_alloc_complex(FftSize / 2 + 1)) {
  // Plans here so that the first frame does not pay for it.
  sharedPlan();
  for (int i = 0; i < FftSize; ++i) {
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / FftSize));
  }
}

FrameAnalyzer::~FrameAnalyzer() {
  fftwf_free(input_);
  fftwf_free(output_);
}

void FrameAnalyzer::analyse(const float* stereo, uint32_t requiredData, FrameData& frame) {
  if (requiredData & RequireWaveform) {
    for (int channel = 0; channel < AudioChannels; ++channel)
      for (int i = 0; i < WaveformSamples; ++i)
        frame.waveform[channel][i] = waveformByte(stereo[2 * i + channel]);
  } else {
    std::memset(frame.waveform, 0, sizeof frame.waveform);
  }

  if (!(requiredData & RequireSpectrum)) {
    std::memset(frame.spectrum, 0, sizeof frame.spectrum);
    return;
  }
  // A full-scale sine centred on a bin has magnitude N/4 after the Hann window.
  constexpr float FullScale = FftSize / 4.0f;
  auto* bins = static_cast<fftwf_complex*>(output_);
  for (int channel = 0; channel < AudioChannels; ++channel) {
    for (int i = 0; i < FftSize; ++i) input_[i] = stereo[2 * i + channel] * window_[i];
    fftwf_execute_dft_r2c(sharedPlan(), input_, bins);
    // The transform yields 257 bins; the last one, at half the sample rate, is left out.
    for (int bin = 0; bin < SpectrumBins; ++bin) {
      const float magnitude = std::hypot(bins[bin][0], bins[bin][1]) / FullScale;
      frame.spectrum[channel][bin] = spectrumByte(magnitude);
    }
  }
}

}  // namespace engine
