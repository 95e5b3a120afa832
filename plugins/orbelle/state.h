#pragma once
// Orbelle: Lissajous point figures whose two frequencies are the loudest spectrum bins of the
// previous and the current frame, drawn over the previous picture, which displacement maps move,
// blur and fade every frame. Presets and palettes are switched in from files; maps of a new preset
// are built on a background thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "maps.h"
#include "platform/row_bands.h"
#include "visual_plugin.h"

namespace orbelle {

inline constexpr const char* Section = "Orbelle 0.5";

// Limits on what a preset, palette or settings file can ask for, so that no file can make the
// plug-in allocate without bound or stall a frame. Our presets stay far below them.
inline constexpr int32_t MaxPointsLimit = 100000;       // points per frame (about 15 ms of work)
inline constexpr size_t MaxListEntries = 1000;          // preset or palette files listed
inline constexpr size_t MaxSettingsDirLength = 4095;    // a Linux path (PATH_MAX - 1)

// A loudness follower: the gain is the target over the running average of the level, so loud
// passages are damped and quiet ones lifted (a steady input v settles at an average of
// sqrt(v x target / 512)). 32-bit floats throughout.
struct LevelTracker {
  float level = 0.5f;
  float average = 0.5f;
  float gain = 1.0f;

  void update(int32_t input, float target);
};
inline constexpr int32_t AveragingLength = 100;  // frames

// Colours of one figure: from `quiet` to `loud` with the loudness, toward `high` with the bin
// height; `inner` at the figure's centre (and the ring marks). Keys Color1..Color4 (+ "l"/"r").
struct Palette {
  uint32_t quiet = 0x0030E0;
  uint32_t loud = 0x00E030;
  uint32_t high = 0xFFFFFF;
  uint32_t inner = 0xFFA0A0;
};

// Figure positions in half-picture units (-1 left or top edge, 0 centre, +1 right or bottom).
enum PositionIndex { Rx, Ry, Lx, Ly, PositionCount };

struct EffectRecord {
  Effect effect;
  std::unique_ptr<DisplacementMap> map;  // null until built, or when it could not be allocated
};

// Everything the plug-in keeps between calls, with the values it has at library load. Operations
// reached through the virtual slots below (in slot order) may be replaced by a subclass; the key
// readers and writers call each other only through them.
class FigureEngine {
 public:
  FigureEngine();
  virtual ~FigureEngine();

  // Builds the maps of every effect record for the current size. On the calling thread; fails at
  // once while a background rebuild runs, and when there are no effects.
  virtual bool RebuildMaps();
  // Carries the previous picture forward through the current map (before anything is drawn).
  virtual void ApplyEffect();
  virtual void PutPixel(int32_t x, int32_t y, uint32_t colour) = 0;
  // Bresenham line through PutPixel, both end points included.
  virtual void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
  virtual void LoadFigureKeys(const std::string& file);
  virtual void SaveFigureKeys(const std::string& file);
  virtual void LoadListKeys(const std::string& file);
  virtual void SaveListKeys(const std::string& file);
  virtual void LoadColourKeys(const std::string& file);
  virtual void SaveColourKeys(const std::string& file);
  virtual void LoadEffectKeys(const std::string& file);
  virtual void SaveEffectKeys(const std::string& file);

  // Set while maps are being built.
  bool rebuildBusy() const { return rebuild.busy(); }
  // Starts building the maps on a background thread (a preset switch). The picture is neither
  // displaced nor faded until the maps are taken over by collectRebuild().
  void startBackgroundRebuild();
  // Takes over maps a finished background rebuild left, when they were built for the current
  // size; otherwise starts another rebuild for the current size. Call before every use of the
  // effect list on the render thread.
  void collectRebuild();
  // Waits for a running rebuild and takes its maps over.
  void finishRebuild();

  // Preset and palette files, full paths in directory order; the last random picks.
  std::vector<std::string> presetList, paletteList;
  int32_t lastPresetPick = -1, lastPalettePick = -1;

  Palette centre, left, right;
  uint32_t frameCounter = 0;
  int32_t modeDelay = 600;      // frames between automatic shape changes; 0: never
  float rotation = 0.0f;        // radians
  int32_t angle = 500;          // the rotation grows by pi / angle per frame; 0: no rotation
  uint32_t centreColour = 0, leftColour = 0, rightColour = 0;
  int32_t mode = 0;             // 0: shapes cycle; 1..4: that shape
  int32_t previousLeftBin = 1, previousRightBin = 1;
  // T1 peak sum, T2 bin sum, T3 left peak, T4 left bin, T5 right peak, T6 right bin.
  std::array<LevelTracker, 6> trackers{};
  float size = 0.5f;            // target average of the loudness trackers
  float binTarget = 0.5f;       // target average of the bin trackers
  int32_t peakSum = 0, leftPeak = 0, rightPeak = 0;
  int32_t maxPoints = 2000;
  // Bit 1: left and right figures; bit 4: rings; exactly 3: the centre colour flickers; any
  // non-zero value shrinks figures to 0.8.
  int32_t stereo = 1;
  int32_t pointType = 1;        // pixel pattern of a figure point, 1..7

  std::vector<EffectRecord> effects;
  size_t currentEffect = 0;
  int32_t framesInEffect = 0;
  const DisplacementMap* currentMap = nullptr;
  int32_t effectT = 40;

  int32_t width = 0, height = 0;  // the last picture size seen

  int32_t settingsDelay = 1000;   // frames between preset switches; 0: never
  int32_t settingsMode = 2;       // key "Settings": 0 never switch, 1 in order, 2 random
  int32_t palsDelay = 300;        // frames between palette switches; 0: never
  int32_t palsMode = 2;           // key "Pals", as settingsMode
  int32_t centerChannel = 0;      // 1 or 2: draw the centre figure

  std::array<float, PositionCount> basePosition{0.4f, 0.0f, -0.4f, 0.0f};
  std::array<float, PositionCount> position{0.3f, 0.0f, -0.3f, 0.0f};
  std::array<int32_t, PositionCount> motion{};  // PositionMotion types

  // Folder of the preset and palette files; empty until loadSettings fills it. True when it was
  // filled with the program's own folder rather than read from the settings file.
  std::string settingsDir;
  bool settingsDirIsFallback = false;

  int32_t autoShape = 1;  // the shape while mode is 0, 1..4

 protected:
  // Builds the maps of `job` on the calling thread and takes them over.
  bool rebuildHere();
  void adoptMaps(MapJob& job);
  MapJob jobForCurrentEffects();

 private:
  RebuildThread rebuild;  // last: its thread is stopped and joined before anything else goes
};

// The engine with a picture: the host's pixels of the current render call and a working buffer
// of width x height words that holds the previous picture while the effect reads it.
class BufferFigureEngine : public FigureEngine {
 public:
  ~BufferFigureEngine() override;
  bool RebuildMaps() override;
  void ApplyEffect() override;
  void PutPixel(int32_t x, int32_t y, uint32_t colour) override;

  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  std::vector<uint32_t> bufferA;  // empty when it could not be allocated
  int threads = platform::processorCount();  // rows of ApplyEffect are spread over these
};

// Colours: a + floor((b - a) * t / 256) per channel; t 0 gives a, t above 255 or negative b.
uint32_t blendColour(uint32_t a, uint32_t b, int32_t t);
// Float to integer toward zero, saturating at the 32-bit limits; NaN gives 0.
int32_t truncated(double value);

// This frame's loudness values that figure positions and scales follow.
struct FrameLevels {
  float level;  // T1.level
  int32_t leftPeak, rightPeak, peakSum;
};
float positionMotion(const FigureEngine& engine, float base, int32_t type, float current,
                     const FrameLevels& levels);

struct FigurePlacement {
  float x, y;
  bool mirrored;
  uint32_t outer, inner;
  float scale;
};
void drawFigure(FigureEngine& engine, int32_t shape, int32_t a, int32_t b, int32_t points,
                int32_t width, int32_t height, const FigurePlacement& placement);
void drawRing(FigureEngine& engine, int32_t corners, float x, float y, uint32_t colour, float scale,
              int32_t width, int32_t height);

// The frame after the effect: switches, trackers, colours, positions and figures.
void frameStep(FigureEngine& engine, int32_t width, int32_t height, int32_t rightBin,
               int32_t leftBin, int32_t rightPeakValue, int32_t leftPeakValue);
// One whole render call.
void renderFrame(BufferFigureEngine& engine, uint32_t* pixels, int32_t width, int32_t height,
                 int32_t pitch, const FrameData& data);

// Preset and palette switches (frame step); true when a preset switch fired.
bool presetSwitch(FigureEngine& engine);
void paletteSwitch(FigureEngine& engine);
// Fills both lists from settingsDir.
void scanLists(FigureEngine& engine);
// settingsDir when set, else the running program's folder + "vis/orbelle/".
void defaultSettingsDir(FigureEngine& engine);

}  // namespace orbelle
