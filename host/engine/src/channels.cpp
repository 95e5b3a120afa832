/*
 * Maps channel numbers to audio sources; registering null removes the entry. The lock covers only
 * the table, so a source must stay alive while a caller still uses what findChannel returned.
 */
#include <map>
#include <mutex>

#include "engine/audio_source.h"

namespace engine {
namespace {
std::mutex tableLock;
std::map<uint32_t, AudioSource*>& table() {
  static std::map<uint32_t, AudioSource*> channels;
  return channels;
}
}  // namespace

void registerChannel(uint32_t channel, AudioSource* source) {
  std::lock_guard lock(tableLock);
  if (source) table()[channel] = source;
  else table().erase(channel);
}

AudioSource* findChannel(uint32_t channel) {
  std::lock_guard lock(tableLock);
  const auto found = table().find(channel);
  return found == table().end() ? nullptr : found->second;
}

}  // namespace engine
