// TavrixAPI: checking a script and queuing the next script of a kind for the rendering Tavrix.
#include "tavrix_api_core.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "request_block.h"
#include "script/compiler.h"
#include "script/error_sink.h"

namespace tavrix {
namespace {

void answer(char* result, const std::string& text) {
  if (!result) return;
  const size_t length = std::min(text.size(), static_cast<size_t>(TavrixApiResultSize - 1));
  std::memcpy(result, text.data(), length);
  result[length] = '\0';
}

int32_t checkScript(const char* file, char* result) {
  std::string messages;
  bool compiled = false;
  if (file) {
    quarbel::ScriptCheckScope check(messages);
    compiled = quarbel::CompileScript(file) != nullptr;
  }
  if (compiled && messages.empty()) {
    answer(result, "File Passed");
    return 0;
  }
  answer(result, messages.empty() ? "Invalid File (could not open)" : messages);
  return -1;
}

}  // namespace

int32_t CallTavrixApi(uint32_t type, const char* data, char* result) {
  answer(result, "");
  if (type == CheckScript) return checkScript(data, result);
  static const char* const queued[ScriptKindCount] = {
      "Next Move Script Set", "Next Color Script Set", "Next Waveform Script Set",
      "Next Particle Script Set"};
  if (type >= NextMoveScript && type <= NextParticleScript) {
    const auto kind = static_cast<ScriptKind>(type - NextMoveScript);
    // A mapping of its own, so that a rendering Tavrix in this process keeps its own.
    RequestBlock block;
    if (data && block.open()) block.queue(kind, data);
    answer(result, queued[static_cast<size_t>(kind)]);
    return 0;
  }
  answer(result, "Unknown API function");
  return -1;
}

}  // namespace tavrix
