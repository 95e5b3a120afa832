#pragma once
// The visual plug-in engine, under the operation names the host uses. It loads a plug-in
// library, drives it through the plug-in contract and shows its frames on a PixelSink.
//
// Strings are UTF-8 on this platform: the "W" operations take and return UTF-8 paths and names.
// Every operation is called from one thread (the host's main thread, or a tool's thread).
#include <cstdint>
#include <functional>
#include <string>

#include "visual_plugin.h"

namespace engine {

// Memory of a sink that keeps its content from one frame to the next.
struct KeptFrame {
  uint32_t* pixels = nullptr;  // null: the sink has none for this size
  int pitch = 0;               // in words
  bool fresh = false;          // new memory: it does not hold the last frame shown
};

// A picture of 0x00RRGGBB words in System V shared memory (shmget), which a display server can
// read by itself. The picture starts at the segment's first byte.
struct SharedPicture {
  int shmid = -1;
  const uint32_t* pixels = nullptr;  // the segment as mapped in this process
  int width = 0, height = 0;
  int pitch = 0;  // in words
};

// Where a rendered frame goes: a window, an image writer, a video pipe.
class PixelSink {
 public:
  virtual ~PixelSink() = default;
  // A destination for a width x height frame of 0x00RRGGBB words; sets its row pitch in words.
  // Returning null drops the frame.
  virtual uint32_t* beginFrame(int width, int height, int* pitch) = 0;
  // The frame has been written to the destination (from beginFrame or keptFrame): show it.
  virtual void endFrame() = 0;
  // A sink whose destination keeps its content between frames (a window's own memory) may offer
  // it here; the engine then keeps the plug-in's picture there and the plug-in draws into it
  // directly, so a frame rendered in this process reaches the sink without any copy. The memory
  // may be written until endFrame and again after it returns (the after-effect). Default: none.
  // Only display::WindowSink offers memory (on X11), for a plug-in rendered in this process.
  virtual KeptFrame keptFrame(int /*width*/, int /*height*/) { return {}; }
  // Shows a picture straight from its shared memory, without copying it here; true once it is
  // shown and the memory may be written again. False when this sink cannot show it that way
  // (the default): the caller then copies the picture through beginFrame and endFrame.
  virtual bool showShared(const SharedPicture& /*picture*/) { return false; }
};

}  // namespace engine

using HSFX = uint32_t;

// The kinds of visual plug-in, by their codes. The engine opens Sonique and BassBox plug-ins
// (libraries with QueryModule); Winamp and Windows Media Player plug-ins are only listed by the
// host.
enum BassSfxPluginType : int32_t {
  BASS_SFX_SONIQUE = 0,
  BASS_SFX_WINAMP = 1,
  BASS_SFX_WMP = 2,
  BASS_SFX_BBP = 3,  // BassBox
};

// Loads a plug-in file. `window` is the PixelSink that later renders may use by default (may be
// null); width and height give the picture size. Returns 0 and logs the reason when the file is
// not a usable plug-in.
HSFX BASS_SFX_PluginCreateW(const char* file, engine::PixelSink* window, int width, int height,
                            uint32_t flags);
// Display name, or null for an unknown handle. Valid until the handle is freed.
const char* BASS_SFX_PluginGetNameW(HSFX handle);
// Kind code (BassSfxPluginType), or -1 for an unknown handle: a ".dll" file (any case) is a
// BassBox plug-in, every other file a Sonique plug-in (".svp").
int32_t BASS_SFX_PluginGetType(HSFX handle);
// Loads the plug-in's settings and calls its initialise (once per handle).
bool BASS_SFX_PluginStart(HSFX handle);
// Renders one frame from the channel's latest audio and shows it on `target` (the handle's
// window when null). Starts the plug-in first if that has not happened.
bool BASS_SFX_PluginRender(HSFX handle, uint32_t channel, engine::PixelSink* target);
// A new picture size (at least 1 x 1; smaller is taken as 1): the kept picture becomes
// width x height, its overlap with the old picture keeps its pixels and the rest is black. The
// plug-in sees the size in its next render and adapts as it does to any size change. False for
// an unknown handle.
bool BASS_SFX_PluginResize(HSFX handle, int width, int height);
// Saves the settings, de-initialises and unloads. Handle 0 and unknown handles are accepted.
bool BASS_SFX_PluginFree(HSFX handle);

namespace engine {

// The running time that FrameData.milliseconds carries. Default: milliseconds since the first
// render. A tool rendering at video time installs its own clock; an empty function restores the
// default.
void setClock(std::function<uint32_t()> clock);

// The player object handed to every plug-in of version 1 or later when it starts (after
// initialise, through receiveQueryInterface). Owned by the caller, who keeps it alive until every
// plug-in started with it is freed; null (the default) hands nothing.
void setHostQuery(HostQuery* query);

// Why the last create failed (also written to the log).
std::string lastError();

// Where the engine's log lines go; default: stderr. An empty function restores the default.
void setLog(std::function<void(const std::string&)> log);

// Folder of the plug-in settings file, and the file itself.
std::string pluginSettingsFile();

}  // namespace engine
