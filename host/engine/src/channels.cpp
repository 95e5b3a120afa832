/*
 * Maps channel numbers to borrowed audio sources and hands out their latest samples, levelled by a
 * measure kept per channel. One mutex guards the table and stays held through a whole read, so
 * unregistering a source waits until that read ends.
 */
#include <algorithm>
#include <map>
#include <mutex>

#include "engine/audio_source.h"
#include "engine/level_normaliser.h"

namespace engine {
namespace {

struct Channel {
  AudioSource* source = nullptr;
  LevelNormaliser normaliser;
  bool measured = false;  // lastMs holds the time of the previous window
  uint32_t lastMs = 0;
};

std::mutex tableLock;
std::map<uint32_t, Channel>& table() {
  static std::map<uint32_t, Channel> channels;
  return channels;
}

}  // namespace

void registerChannel(uint32_t channel, AudioSource* source) {
  std::lock_guard lock(tableLock);
  // Registering a number again replaces the whole entry, so the new source does not inherit the
  // old measure.
  if (source) table()[channel] = Channel{source};
  else table().erase(channel);
}

AudioSource* findChannel(uint32_t channel) {
  std::lock_guard lock(tableLock);
  const auto found = table().find(channel);
  return found == table().end() ? nullptr : found->second.source;
}

void channelSamples(uint32_t channel, uint32_t milliseconds, float* interleaved, int frames) {
  std::lock_guard lock(tableLock);
  const auto found = table().find(channel);
  if (found == table().end()) {
    std::fill(interleaved, interleaved + 2 * frames, 0.0f);
    return;
  }
  Channel& entry = found->second;
  entry.source->latestSamples(interleaved, frames);
  // While switched off, lastMs stands still; the next measured window then counts the whole gap as
  // elapsed.
  if (!levelNormalisation()) return;
  if (entry.measured && milliseconds < entry.lastMs) entry.normaliser.reset();
  // From 5000 back to 1000 ms the difference is -4000, held at 0.
  const int64_t elapsedMs = entry.measured ? std::max<int64_t>(0, int64_t{milliseconds} - entry.lastMs) : 0;
  entry.measured = true;
  entry.lastMs = milliseconds;
  entry.normaliser.process(interleaved, frames, elapsedMs * SourceSampleRate / 1000);
}

}  // namespace engine
