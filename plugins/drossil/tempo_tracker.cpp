// TempoTracker: the beat is not taken from single loud frames. The tracker keeps the energy of
// every frame and tries periods of 400 .. 880 ms at every 10 ms offset; the pair whose sampled
// beats (up to five, one period apart) carry the most energy on average wins.
#include <algorithm>
#include <cstdint>

#include "state.h"

namespace drossil {
namespace {

constexpr int32_t ShortestPeriod = 400, LongestPeriod = 880, PeriodStep = 20;  // ms
constexpr int32_t OffsetStep = 10;   // ms
constexpr int SamplesPerTry = 5;
constexpr int64_t FarthestMatch = 200;  // ms between a sampled time and the nearest frame
constexpr int64_t NoMatch = 30000;
constexpr int32_t BeatLead = 80;     // ms: beats are shown this much early

// Average energy of the frames nearest to times[0] - offset - k period, k = 0 .. 4.
int64_t averageEnergy(const TempoTracker& tracker, int32_t period, int32_t offset) {
  const auto& times = tracker.times;
  int64_t sum = 0;
  int attempts = 0;
  int from = 0;  // each search starts where the previous one found its frame
  for (int k = 0; k < SamplesPerTry; ++k) {
    const int64_t wanted = int64_t{times[0]} - offset - int64_t{k} * period;
    if (wanted < 0) break;
    int64_t nearest = NoMatch;
    int found = from;
    for (int j = from; j < TempoTracker::Length; ++j) {
      // Newer frames come first; the first one older than the wanted time ends the search.
      const bool older = times[j] < wanted;
      const int64_t difference = older ? wanted - times[j] : times[j] - wanted;
      if (difference < nearest) {
        nearest = difference;
        found = j;
      }
      if (older) break;
    }
    ++attempts;
    if (nearest > FarthestMatch) break;
    sum += tracker.energies[found];
    from = found;
  }
  return attempts > 0 ? sum / attempts : -1;
}

}  // namespace

void recordFrame(TempoTracker& tracker, const FrameData& data) {
  std::copy_backward(tracker.times.begin(), tracker.times.end() - 1, tracker.times.end());
  std::copy_backward(tracker.energies.begin(), tracker.energies.end() - 1, tracker.energies.end());
  int32_t energy = 0;
  for (int channel = 0; channel < AudioChannels; ++channel)
    for (int bin = 0; bin < SpectrumBins; ++bin) energy += data.spectrum[channel][bin];
  tracker.times[0] = static_cast<int32_t>(data.milliseconds);
  tracker.energies[0] = energy;
}

Tempo findTempo(const TempoTracker& tracker) {
  Tempo best;
  int64_t bestAverage = 0;
  for (int32_t period = ShortestPeriod; period <= LongestPeriod; period += PeriodStep)
    for (int32_t offset = 0; offset < period; offset += OffsetStep) {
      const int64_t average = averageEnergy(tracker, period, offset);
      if (average > bestAverage) {  // ties keep the shorter period and the smaller offset
        bestAverage = average;
        best = {period, offset};
      }
    }
  return best;
}

float beatEnvelope(Tempo tempo) {
  const int32_t phase = (tempo.phase + BeatLead) % tempo.period;
  const float envelope = 1.0f - static_cast<float>(phase) / static_cast<float>(tempo.period);
  return std::max(envelope, 0.3f);
}

}  // namespace drossil
