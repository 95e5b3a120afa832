// The map scheduler: which move script computes, for how long a map is held, and how the maps
// cross-fade (one after the other) or merge (a running blend of the two latest maps).
#include <algorithm>

#include "layers/move_map.h"
#include "platform/runtime_random.h"
#include "state.h"

namespace tavrix {
namespace {

// Signed difference of two wrapping tick counts, ms.
int32_t since(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then); }

// Randomised durations in ms from settings in tenths of seconds; one draw per use.
int32_t hold(const Settings& s) { return s.moveHold * 100 * (50 + platform::rand() % 100) / 100; }
int32_t halfHold(const Settings& s) { return s.moveHold * 100 * (50 + platform::rand() % 100) / 200; }
int32_t fade(const Settings& s) { return s.moveFade * 100 * (50 + platform::rand() % 100) / 100; }

// A requested script becomes the computing script; otherwise PickScript's choice.
void chooseMoveScript(State& state, bool keepShownName) {
  MapScheduler& maps = state.maps;
  const bool requested = state.scripts.requestPending(ScriptKind::Move);
  Script* chosen = state.scripts.choose(ScriptKind::Move);
  if (!keepShownName) maps.shownName = maps.computingScript ? maps.computingScript->name() : "None";
  maps.computingScript = chosen;
  maps.computingRequested = requested && chosen;
  if (chosen) SetUpMoveScript(*chosen);
}

// New maps for a new size, as at the first frame. A script asked for just before keeps its turn,
// its 25 ms budget and its immediate showing.
void allocateMaps(State& state, int32_t width, int32_t height, uint32_t now) {
  MapScheduler& maps = state.maps;
  const Settings& s = state.settings;
  const size_t size = static_cast<size_t>(width) * height;
  const bool requested = maps.computingRequested && maps.computingScript;
  maps.width = width;
  maps.height = height;
  maps.mapA.assign(size, {0, 0});
  maps.mapB.assign(size, {0, 0});
  maps.mapC.assign(s.constantMerge ? size : 0, {0, 0});
  maps.rowsDone = 0;
  if (s.disableTitleScreen || s.constantMerge) {
    FillZoomMap(maps.mapA, width, height);
    if (s.constantMerge) maps.mapB = maps.mapA;
    maps.fading = false;
    if (!requested) {
      chooseMoveScript(state, false);
      maps.computeBudget = 15;
      maps.phaseEnd = now + halfHold(s);
    }
    maps.fadeDuration = fade(s);
  } else {
    if (!requested) chooseMoveScript(state, false);
    maps.mapReady = false;
    maps.computeBudget = 25;
    maps.fading = false;
    maps.phaseEnd = now + 1500;
    maps.fadeDuration = 0;
  }
}

void stepMerged(State& state, uint32_t now) {
  MapScheduler& maps = state.maps;
  const Settings& s = state.settings;
  const bool mayhem = s.totalMayhem;
  maps.fading = true;
  int64_t weight = maps.height > 0 ? int64_t{maps.height - maps.rowsDone} * 256 / maps.height : 0;
  if (!mayhem && maps.fadeDuration > 0) {
    weight = std::max(weight, int64_t{since(maps.phaseEnd, now)} * 256 / maps.fadeDuration);
  }
  maps.blendWeight = static_cast<int32_t>(std::clamp<int64_t>(weight, 1, 255));
  const int result = ComputeMapRows(state, maps.computeBudget);
  if (result == 1 && (since(now, maps.phaseEnd) >= 0 || mayhem)) {
    maps.mapReady = true;
    maps.blendWeight = 255;
    // mapA takes the old mapB, mapB the new map, mapC the old mapA to compute into.
    std::swap(maps.mapA, maps.mapB);
    std::swap(maps.mapB, maps.mapC);
    chooseMoveScript(state, false);
    maps.computeBudget = mayhem ? 15 : 5;
    maps.rowsDone = 0;
    maps.phaseEnd = mayhem ? now + 1 : now + halfHold(s);
    maps.fadeDuration = since(maps.phaseEnd, now);
  }
  if (result == -1) {
    chooseMoveScript(state, true);
    maps.computeBudget = mayhem ? 15 : 5;
    maps.rowsDone = 0;
  }
}

void stepOneAfterAnother(State& state, uint32_t now) {
  MapScheduler& maps = state.maps;
  const Settings& s = state.settings;
  if (maps.fading) {
    if (since(now, maps.fadeEnd) < 0 && maps.fadeDuration > 0) {
      const int64_t weight = int64_t{since(maps.fadeEnd, now)} * 256 / maps.fadeDuration;
      maps.blendWeight = static_cast<int32_t>(std::min<int64_t>(weight, 255));
      if (weight <= 0) maps.fading = false;
    } else {
      maps.fading = false;
    }
    if (maps.fading) return;
    std::swap(maps.mapA, maps.mapB);
    // A script asked for during the fade has not been computed yet: it keeps its turn, its
    // 25 ms budget and its immediate showing.
    if (!maps.computingRequested) {
      chooseMoveScript(state, false);
      maps.computeBudget = 5;
      maps.rowsDone = 0;
      maps.phaseEnd = now + hold(s);
      maps.fadeDuration = fade(s);
    }
  }
  const int result = ComputeMapRows(state, maps.computeBudget);
  if (result == 1 && since(now, maps.phaseEnd) >= 0) {
    maps.mapReady = true;
    maps.fading = true;
    maps.computingRequested = false;
    maps.fadeDuration = std::min(maps.fadeDuration, s.moveFade * 150);
    maps.fadeEnd = now + maps.fadeDuration;
    maps.blendWeight = 255;
  }
  if (result == -1) {
    chooseMoveScript(state, true);
    maps.computeBudget = 5;
    maps.rowsDone = 0;
    maps.phaseEnd = now + hold(s);
    maps.fadeDuration = fade(s);
  }
}

}  // namespace

void StepMapScheduler(State& state) {
  MapScheduler& maps = state.maps;
  const uint32_t now = state.now;
  const int32_t width = state.frame.width, height = state.frame.height;
  if (state.scripts.requestPending(ScriptKind::Move)) {
    chooseMoveScript(state, false);
    maps.rowsDone = 0;
    maps.computeBudget = 25;
    maps.phaseEnd = now;
    maps.fadeDuration = fade(state.settings);
  }
  const bool mergeMapMissing = state.settings.constantMerge && maps.mapC.size() != maps.mapA.size();
  if (maps.width != width || maps.height != height || maps.mapA.empty() || mergeMapMissing) {
    allocateMaps(state, width, height, now);
  }
  if (state.settings.constantMerge) {
    stepMerged(state, now);
  } else {
    stepOneAfterAnother(state, now);
  }
}

}  // namespace tavrix
