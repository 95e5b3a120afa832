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
// measure rises. One gain for both channels
// keeps the stereo picture.
//
// The constants were chosen by measuring the Wesnoth music recordings with kelvara-calibrate
// (README, "Level normalisation"):
//  - TargetLevelDb: the measure's median is -12.5 dBFS on the loudest recordings (frantic.ogg,
//    knalgan_theme.ogg -11.9), -25 to -15 on the others. At -12 a recording 20 or 30 dB quieter
//    comes back to at least 0.87 of its motion in every plug-in that answers the sound, while
//    the loud recordings pass almost untouched; -13 (with a 1.5 s fall) left Dunmarra at 0.77,
//    -19 (the median of all recordings) Hallix at 0.53.
//  - MaxGainDb: the loud recordings at 30 % desktop volume (-31 dB) measure near -44 dBFS and
//    quiet masters near -55; 36 dB brings back all but the quietest passages.
//  - Floor: a -70 dBFS noise floor measures -70 and stays as it is; the quiet opening of the
//    demo music at 30 % volume measures -65 and is half raised.
//  - HeadroomDb: the kicks of raised music stay below it; loud music after silence reaches it
//    for a few frames instead of being raised by the full 36 dB.
//  - RiseSeconds 0.2, FallSeconds 2: the beat figures of the recordings 20 dB quieter come out
//    within 2 points of those of the recordings at full level; a song 30 dB quieter after a loud
//    one is within 6 dB of the target after 3.2 s (2 s x ln 5).
#include <cstdint>

namespace engine {

inline constexpr float TargetLevelDb = -12.75f;
inline constexpr float MaxGainDb = 36.0f;
inline constexpr float FloorZeroGainDb = -68.0f;
inline constexpr float FloorFullGainDb = -62.0f;
// No window is raised above TargetLevelDb + HeadroomDb (a kick of raised music reaches it).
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
