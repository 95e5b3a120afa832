// libFuzzer entry: the input is a script text. It is compiled, set up as a layer would set it up,
// and every declaration is run once with a fixed audio frame. Any crash, hang, leak or sanitizer
// report is a fault; compile errors and runtime messages are ordinary outcomes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/compiler.h"
#include "script/error_sink.h"
#include "script/runtime.h"

namespace {

FrameData patternFrame() {
  FrameData frame{};
  for (int i = 0; i < WaveformSamples; ++i) {
    frame.waveform[0][i] = static_cast<int8_t>(i * 7);
    frame.waveform[1][i] = static_cast<int8_t>(-i * 3);
  }
  for (int i = 0; i < SpectrumBins; ++i) {
    frame.spectrum[0][i] = static_cast<uint8_t>(255 - i);
    frame.spectrum[1][i] = static_cast<uint8_t>(i);
  }
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FrameData frame = patternFrame();
  quarbel::UpdateAudioMeasures(frame);

  std::string messages;  // compile messages are formatted but go nowhere
  std::unique_ptr<quarbel::ScriptContext> context;
  {
    quarbel::ScriptCheckScope check(messages);
    quarbel::StageBuiltInScript(std::string_view(reinterpret_cast<const char*>(data), size));
    context = quarbel::CompileScript(nullptr);
  }
  if (!context) return 0;

  quarbel::BindAudioMeasures(*context);
  quarbel::RunCommonSetUp(*context);
  quarbel::LoadAudioMeasures(*context);
  // The layers bind a few names and run their entry points; run each declaration once (a bounded
  // number of them, so one input stays well inside the time-out).
  const size_t runs = context->declarations.size() < 16 ? context->declarations.size() : 16;
  for (size_t i = 0; i < runs; ++i) quarbel::Evaluate(*context, context->declarations[i].body);
  return 0;
}
