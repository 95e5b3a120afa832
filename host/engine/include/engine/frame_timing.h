#pragma once
// Where the time of the last rendered frame went, for the benchmark.

namespace engine {

struct FrameTiming {
  double audioMs = 0;    // samples from the channel, waveform and spectrum
  double pluginMs = 0;   // the plug-in's render
  // Processor time of the whole process while the plug-in rendered: counts every thread the
  // plug-in keeps busy (it may spread rows over cores), so that what the host spends beside the
  // plug-in is process time minus this. Threads of the host that run meanwhile (capture) count
  // here too; they take well under 0.1 ms per frame.
  double pluginCpuMs = 0;
  double presentMs = 0;  // copy to the destination and after-effect
};

FrameTiming lastFrameTiming();

}  // namespace engine
