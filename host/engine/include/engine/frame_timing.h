#pragma once
// Where the time of the last rendered frame went, for the benchmark.

namespace engine {

struct FrameTiming {
  double audioMs = 0;    // samples from the channel, waveform and spectrum
  double pluginMs = 0;   // the plug-in's render
  double presentMs = 0;  // copy to the destination and after-effect
};

FrameTiming lastFrameTiming();

}  // namespace engine
