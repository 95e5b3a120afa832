/*
 * Chooses at compile time between the engine's registration function and null.
 */
#include "engine_channels.h"

#include "engine/audio_source.h"

namespace audio {

ChannelRegistrar engineChannelRegistrar() {
#ifdef KELVARA_AUDIO_WITH_ENGINE
  return &engine::registerChannel;
#else
  return nullptr;
#endif
}

}  // namespace audio
