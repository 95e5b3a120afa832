#pragma once
// The engine's channel table as the default place where captures are announced.
#include "audio/capture_backend.h"

namespace audio {

// Null when the engine is not part of this build.
ChannelRegistrar engineChannelRegistrar();

}  // namespace audio
