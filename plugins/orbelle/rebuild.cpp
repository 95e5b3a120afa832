// Map rebuilds: on the render thread after a size change, on a background thread after a preset
// switch. The background thread works on a copy of the effect list and the size (a MapJob) and
// touches nothing else; the render thread takes its maps over once it has finished, and only when
// they were built for the picture size of that moment.
#include "platform/clocks.h"
#include "state.h"

namespace orbelle {

FigureEngine::FigureEngine() { scanLists(*this); }

FigureEngine::~FigureEngine() = default;

// An engine without a picture has no maps to build and nothing to carry forward.
bool FigureEngine::RebuildMaps() { return false; }
void FigureEngine::ApplyEffect() {}

MapJob FigureEngine::jobForCurrentEffects() {
  MapJob job;
  job.width = width;
  job.height = height;
  for (const EffectRecord& record : effects) job.effects.push_back(record.effect);
  return job;
}

void FigureEngine::adoptMaps(MapJob& job) {
  for (size_t k = 0; k < effects.size() && k < job.maps.size(); ++k)
    effects[k].map = std::move(job.maps[k]);
  if (effects.empty()) {
    currentMap = nullptr;
    return;
  }
  // The count of frames spent in the effect is left as it was.
  currentEffect = 0;
  currentMap = effects[0].map.get();
  effectT = effects[0].effect.extra;
}

bool FigureEngine::rebuildHere() {
  if (rebuildBusy()) return false;
  for (EffectRecord& record : effects) record.map.reset();
  currentMap = nullptr;
  if (effects.empty()) return false;
  MapJob job = jobForCurrentEffects();
  const std::atomic<bool> neverStop{false};
  buildMaps(job, neverStop);
  adoptMaps(job);
  return true;
}

void FigureEngine::startBackgroundRebuild() {
  // The old maps go first: no two sets are held at once, and none is used while the flag is up.
  for (EffectRecord& record : effects) record.map.reset();
  currentMap = nullptr;
  rebuild.start(jobForCurrentEffects());
}

namespace {

bool builtForCurrentState(const MapJob& job, const FigureEngine& e) {
  if (!job.complete || job.width != e.width || job.height != e.height ||
      job.effects.size() != e.effects.size())
    return false;
  for (size_t k = 0; k < job.effects.size(); ++k)
    if (!(job.effects[k] == e.effects[k].effect)) return false;
  return true;
}

}  // namespace

void FigureEngine::collectRebuild() {
  // Rendering at the video's time (the frame clock is set), the frame that would take the new
  // maps waits for them: when they arrive must not depend on how fast the thread ran. Live, a
  // rebuild never stalls a frame; nor when the counter runs within frames (a benchmark, which
  // measures what a viewer sees).
  if (platform::frameTime() && !platform::counterRunsWithinFrame()) {
    finishRebuild();
    return;
  }
  std::unique_ptr<MapJob> job = rebuild.takeFinished();
  if (!job) return;
  if (builtForCurrentState(*job, *this)) adoptMaps(*job);
  else startBackgroundRebuild();  // the size changed meanwhile: build again for the new one
}

void FigureEngine::finishRebuild() {
  for (;;) {
    std::unique_ptr<MapJob> job = rebuild.wait();
    if (!job) return;
    if (builtForCurrentState(*job, *this)) {
      adoptMaps(*job);
      return;
    }
    startBackgroundRebuild();
  }
}

}  // namespace orbelle
