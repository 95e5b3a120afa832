#pragma once
// Where the engine takes each frame's audio from: a source of the latest stereo samples.
// Capture (live sound), audio files and the built-in demo music implement it.
#include <cstdint>

namespace engine {

inline constexpr int SourceSampleRate = 44100;

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Writes the newest `frames` stereo frames, oldest first, interleaved left/right, in -1..1.
  // Whatever the source does not have yet is silence. Called on the rendering thread; a live
  // source must make this safe against its capture thread.
  virtual void latestSamples(float* interleaved, int frames) = 0;
};

// The channel handles that BASS_SFX_PluginRender receives name sources in this table.
// Registering null removes a channel. An unknown channel renders with silence. Registering a
// source starts a new stream: its level measure (engine/level_normaliser.h) starts afresh.
void registerChannel(uint32_t channel, AudioSource* source);
AudioSource* findChannel(uint32_t channel);

// The newest `frames` stereo frames of the channel for a frame at `milliseconds` of the engine's
// clock, raised by the channel's level normaliser when normalisation is on (the time between
// two calls is the audio time the measure advances by; a clock that goes back starts the measure
// afresh). Silence for an unknown channel.
void channelSamples(uint32_t channel, uint32_t milliseconds, float* interleaved, int frames);

}  // namespace engine
