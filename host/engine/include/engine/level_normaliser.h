#pragma once
// Raises quiet audio to the level the spectrum scale was calibrated on, before the waveform and
// spectrum bytes are made, so that the picture follows the music and not the volume control or
// the mastering of a record.
//
// It follows a slow loudness measure of what comes in: the RMS level of each analysed window
// in dBFS, smoothed in dB, quicker upwards (a loud song after a quiet one is not overdriven for
// long) than downwards (a short break barely moves it). Each window gets the gain of the measure
// before it, so a beat keeps its own loudness. The gain is TargetLevelDb minus the measure, never
// below 0 dB (louder music passes unchanged, sample for sample) and at most MaxGainDb; below a
// floor (silence, hiss with nothing playing) nothing is raised, with a ramp between
// FloorZeroGainDb and FloorFullGainDb so that the gain never jumps. No window is raised beyond
// HeadroomDb over the target: music that starts after silence is not blown out while the
// measure rises. One gain for both channels keeps the stereo picture.
//
// The constants were chosen by measuring the Wesnoth music recordings with kelvara-calibrate
// (README, "Level normalisation"):
//  - TargetLevelDb: the measure's median on the loudest recordings is -12.5 dBFS (frantic.ogg;
//    knalgan_theme.ogg -11.9), -25 to -15 on the others. At that level loud music passes almost
//    untouched, and a recording 20 or 30 dB quieter comes back to 0.82 or more of its motion in
//    every plug-in that answers the sound. -12 changed Kestrin's motion at full level by a third;
//    -12.75 left Dunmarra, Ostrevan and Kestrin near 0.75; -19 (the median of all recordings)
//    left Hallix at 0.53.
//  - MaxGainDb: the loud recordings at 30 % desktop volume (-31 dB) measure near -44 dBFS and
//    quiet masters near -55; 36 dB brings back all but the quietest passages.
//  - Floor: a -70 dBFS noise floor measures -70 and stays as it is; the quiet opening of the
//    demo music at 30 % volume measures -65 and is half raised.
//  - HeadroomDb: loud music after silence is raised to at most 6 dB over the target for the few
//    frames the measure needs to catch up, instead of by up to 36 dB.
//  - RiseSeconds 0.2, FallSeconds 2: the beat figures of the recordings 20 dB quieter come out
//    within 2.5 points of those of the recordings at full level (no pumping); a song 30 dB
//    quieter after a loud one is within 6 dB of the target after 3.2 s (2 s x ln 5).
#include <cstdint>

namespace engine {

inline constexpr float TargetLevelDb = -12.5f;
inline constexpr float MaxGainDb = 36.0f;
inline constexpr float FloorZeroGainDb = -68.0f;
inline constexpr float FloorFullGainDb = -62.0f;
// No window is raised above TargetLevelDb + HeadroomDb.
inline constexpr float HeadroomDb = 6.0f;
inline constexpr float RiseSeconds = 0.2f;
inline constexpr float FallSeconds = 2.0f;
// Silence measures as this (a window of zeros has no level in dB).
inline constexpr float QuietestLevelDb = -100.0f;

class LevelNormaliser {
 public:
  // Measures `frames` interleaved stereo frames and raises them in place. elapsedFrames: the
  // audio time (in frames at the source rate) since the previous window; the first window
  // after construction or reset() sets the measure to its own level.
  void process(float* stereo, int frames, int64_t elapsedFrames);
  // A new stream: the next window starts the measure afresh.
  void reset() { primed_ = false; }

  float levelDb() const { return levelDb_; }  // the measure, dBFS
  float gainDb() const { return gainDb_; }    // the gain of the last window

 private:
  bool primed_ = false;
  float levelDb_ = QuietestLevelDb;
  float gainDb_ = 0.0f;
};

// The gain, in dB, for a measure in dBFS.
float normalisingGainDb(float levelDb);

// The engine normalises every channel's audio unless this is turned off (the host's setting,
// the tools' option). Process-wide; default on.
void setLevelNormalisation(bool on);
bool levelNormalisation();

}  // namespace engine
