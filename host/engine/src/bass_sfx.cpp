// The engine's handle table and the operations the host calls.
#include "engine/bass_sfx.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/after_effect.h"
#include "engine/audio_source.h"
#include "engine/frame_analyzer.h"
#include "engine/frame_steps.h"
#include "engine/frame_timing.h"
#include "platform/app_folders.h"
#include "platform/text_file.h"
#include "plugin_library.h"

namespace engine {
namespace {

// One loaded plug-in with its picture and analysis buffers. Each instance is held by unique_ptr in
// the handle table, so pointers from find stay valid while other plug-ins are created, until this
// one is freed.
struct PluginInstance {
  std::unique_ptr<PluginLibrary> library;
  BassSfxPluginType kind = BASS_SFX_SONIQUE;
  // Not owned; a render falls back on it when its target is null, and it may be null itself.
  PixelSink* window = nullptr;
  int width = 1;
  int height = 1;
  std::vector<uint32_t> pixels;  // kept between frames; pitch = width
  // The sink whose kept frame holds the picture since the last frame, or null when `pixels`
  // holds it.
  PixelSink* pictureSink = nullptr;
  // Set by the first start and never cleared. PluginFree saves settings and de-initialises only
  // when it is set.
  bool started = false;
  FrameAnalyzer analyzer;
};

struct EngineState {
  std::map<HSFX, std::unique_ptr<PluginInstance>> plugins;
  // Handles count up from 1, because 0 is what a failed create returns.
  HSFX nextHandle = 1;
  std::function<uint32_t()> clock;
  std::function<void(const std::string&)> log;
  std::string lastError;
  FrameTiming lastTiming;
  HostQuery* hostQuery = nullptr;
};

// Built on first use and shared by every operation without a lock, so all of them must stay on one
// thread.
EngineState& state() {
  static EngineState engine;
  return engine;
}

PluginInstance* find(HSFX handle) {
  const auto found = state().plugins.find(handle);
  return found == state().plugins.end() ? nullptr : found->second.get();
}

// The start time is taken on the first call, which therefore returns about 0. The 32-bit count
// wraps after about 49.7 days.
uint32_t defaultClock() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void report(const std::string& text) {
  if (state().log) state().log(text);
  else std::fprintf(stderr, "kelvara engine: %s\n", text.c_str());
}

// Keeps the reason for lastError as well as logging it; report alone leaves lastError unchanged.
void fail(const std::string& reason) {
  state().lastError = reason;
  report(reason);
}

// Both kinds the engine opens share the library format; the file name tells them apart.
BassSfxPluginType kindOfFile(const std::string& file) {
  constexpr const char* BassBoxExtension = ".dll";
  const size_t length = std::strlen(BassBoxExtension);
  // The length test keeps the subtraction below from wrapping on short names, and a file named
  // just ".dll" does not count. For "a.DLL" (5 characters) the comparison starts at index 1 and
  // matches in any case.
  const bool bassBox = file.size() > length &&
                       strcasecmp(file.c_str() + file.size() - length, BassBoxExtension) == 0;
  return bassBox ? BASS_SFX_BBP : BASS_SFX_SONIQUE;
}

// The plug-in's folder becomes the current directory so that its relative file names resolve.
void enterFolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return;
  // "/a/b.svp" gives "/a"; "/b.svp" has its slash at 0, where substr would give an empty path, so
  // the root is named outright. A name without a slash returned above, as its folder is already
  // the current one.
  const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
  if (chdir(folder.c_str()) != 0) fail("cannot enter plug-in folder \"" + folder + "\"");
}

void start(PluginInstance& plugin) {
  if (plugin.started) return;
  // Set before the plug-in is called, so its functions run once per handle even if one of them
  // leads back here.
  plugin.started = true;
  const PluginDescriptor& descriptor = plugin.library->descriptor();
  const std::string settings = pluginSettingsFile();
  // The plug-in reads defaults then, and its settings are not saved over the file.
  if (const std::string problem = platform::textFileProblem(settings); !problem.empty())
    report("plug-in settings not read: " + problem);
  // Settings are loaded before initialise, so that it can already use them, and the player object
  // follows last. Each function pointer is optional and tested first.
  if (descriptor.loadSettings) descriptor.loadSettings(settings.c_str());
  if (descriptor.initialise) descriptor.initialise();
  if (descriptor.version >= 1 && descriptor.receiveQueryInterface && state().hostQuery)
    descriptor.receiveQueryInterface(state().hostQuery);
}

}  // namespace

void setClock(std::function<uint32_t()> clock) { state().clock = std::move(clock); }

void setLog(std::function<void(const std::string&)> log) { state().log = std::move(log); }

void setHostQuery(HostQuery* query) { state().hostQuery = query; }

std::string lastError() { return state().lastError; }

std::string pluginSettingsFile() { return platform::settingsFolder() + "Plugins.ini"; }

FrameTiming lastFrameTiming() { return state().lastTiming; }

HostQuery* hostQuery() { return state().hostQuery; }

uint32_t pluginRequiredData(HSFX handle) {
  PluginInstance* plugin = find(handle);
  return plugin ? plugin->library->descriptor().requiredData : 0;
}

void prepareFrame(FrameAnalyzer& analyzer, uint32_t channel, uint32_t requiredData,
                  FrameData& frame) {
  // The clock is read once per frame: the plug-in and the channel's level measure then work from
  // the same time.
  frame.milliseconds = state().clock ? state().clock() : defaultClock();
  float samples[2 * WaveformSamples];
  channelSamples(channel, frame.milliseconds, samples, WaveformSamples);
  analyzer.analyse(samples, requiredData, frame);
}

int32_t renderPlugin(HSFX handle, uint32_t* pixels, int width, int height, int pitch,
                     FrameData& frame) {
  PluginInstance* plugin = find(handle);
  if (!plugin) return 0;
  // Returns at once when already started, so a caller may render without an explicit start.
  start(*plugin);
  return plugin->library->descriptor().render(pixels, width, height, pitch, &frame);
}

void showPicture(uint32_t* pixels, int pitch, int width, int height, bool fade, PixelSink* sink) {
  int destinationPitch = 0;
  // A null sink and a sink that drops the frame take the same path: nothing is copied and endFrame
  // is not called, but the fade still runs, so trails decay at the same rate whether or not the
  // frame is shown.
  uint32_t* destination = sink ? sink->beginFrame(width, height, &destinationPitch) : nullptr;
  if (destination) {
    presentPicture(pixels, pitch, destination, destinationPitch, width, height, fade);
    sink->endFrame();
  } else if (fade) {
    fadePicture(pixels, pitch, width, height);
  }
}

}  // namespace engine

using namespace engine;

HSFX BASS_SFX_PluginCreateW(const char* file, PixelSink* window, int width, int height,
                            uint32_t /*flags*/) {
  if (!file || !*file) {
    fail("no plug-in file given");
    return 0;
  }
  std::string error;
  // Opened before enterFolderOf changes the current directory, since a relative path would mean
  // something else afterwards.
  auto library = PluginLibrary::open(file, error);
  if (!library) {
    fail(error);
    return 0;
  }
  enterFolderOf(file);
  auto plugin = std::make_unique<PluginInstance>();
  plugin->library = std::move(library);
  plugin->kind = kindOfFile(file);
  plugin->window = window;
  plugin->width = std::max(width, 1);
  plugin->height = std::max(height, 1);
  // Zero words are black. Widening to size_t before multiplying keeps large sizes from overflowing
  // int.
  plugin->pixels.assign(static_cast<size_t>(plugin->width) * plugin->height, 0);
  const HSFX handle = state().nextHandle++;
  // After handle 4294967295 the counter wraps to 0, which is skipped because it means failure.
  if (state().nextHandle == 0) state().nextHandle = 1;
  state().plugins[handle] = std::move(plugin);
  return handle;
}

const char* BASS_SFX_PluginGetNameW(HSFX handle) {
  PluginInstance* plugin = find(handle);
  return plugin ? plugin->library->name().c_str() : nullptr;
}

int32_t BASS_SFX_PluginGetType(HSFX handle) {
  const PluginInstance* plugin = find(handle);
  return plugin ? plugin->kind : -1;
}

bool BASS_SFX_PluginStart(HSFX handle) {
  PluginInstance* plugin = find(handle);
  if (!plugin) return false;
  start(*plugin);
  return true;
}

// Runs prepareFrame, the plug-in's render and the presentation in turn, timing each. The picture
// is drawn either in the sink's kept memory or in the instance's own buffer; picture and
// picturePitch carry that choice through the later steps.
bool BASS_SFX_PluginRender(HSFX handle, uint32_t channel, PixelSink* target) {
  PluginInstance* plugin = find(handle);
  if (!plugin) return false;
  // Started before the timing: the plug-in's figures are of its render alone.
  start(*plugin);
  const uint32_t requiredData = plugin->library->descriptor().requiredData;
  FrameTiming timing;

  auto phase = std::chrono::steady_clock::now();
  FrameData frame;
  prepareFrame(plugin->analyzer, channel, requiredData, frame);
  timing.audioMs = millisecondsSince(phase);

  PixelSink* sink = target ? target : plugin->window;
  // Without a sink the default KeptFrame has null pixels, which selects the engine's own buffer.
  const KeptFrame kept = sink ? sink->keptFrame(plugin->width, plugin->height) : KeptFrame{};
  uint32_t* picture = plugin->pixels.data();
  int picturePitch = plugin->width;
  if (kept.pixels) {
    // The picture moves into the sink's memory (first frame, or the sink's memory was renewed).
    if (kept.fresh || plugin->pictureSink != sink)
      presentPicture(plugin->pixels.data(), plugin->width, kept.pixels, kept.pitch, plugin->width,
                     plugin->height, false);
    plugin->pictureSink = sink;
    picture = kept.pixels;
    picturePitch = kept.pitch;
  } else {
    // Back in the engine's own buffer, which holds the picture from before the sink kept it.
    plugin->pictureSink = nullptr;
  }

  phase = std::chrono::steady_clock::now();
  // The plug-in draws over what the last frame left, faded or not, so it must get the same memory
  // with its matching pitch.
  const int32_t drawn = renderPlugin(handle, picture, plugin->width, plugin->height, picturePitch, frame);
  timing.pluginMs = millisecondsSince(phase);

  phase = std::chrono::steady_clock::now();
  const bool fade = requiredData & AllowEngineEffects;
  if (kept.pixels) {
    // Drawn in the sink's own memory: shown as it is, faded there after.
    sink->endFrame();
    // Fading comes after endFrame so that the frame is shown at full brightness and only the next
    // one starts from the dimmed picture.
    if (fade) fadePicture(picture, picturePitch, plugin->width, plugin->height);
  } else {
    showPicture(picture, picturePitch, plugin->width, plugin->height, fade, sink);
  }
  timing.presentMs = millisecondsSince(phase);
  state().lastTiming = timing;
  // The result is the plug-in's own answer; the picture has been presented even when it is false.
  return drawn != 0;
}

bool BASS_SFX_PluginResize(HSFX handle, int width, int height) {
  PluginInstance* plugin = find(handle);
  if (!plugin) return false;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == plugin->width && height == plugin->height) return true;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
  // Going from 4 x 2 to 3 x 3 copies 3 pixels from each of 2 rows, reading at y * 4 and writing at
  // y * 3; the third row stays black.
  const int keptWidth = std::min(width, plugin->width), keptHeight = std::min(height, plugin->height);
  for (int y = 0; y < keptHeight; ++y)
    std::copy_n(plugin->pixels.begin() + static_cast<size_t>(y) * plugin->width, keptWidth,
                pixels.begin() + static_cast<size_t>(y) * width);
  // The old buffer and width are replaced only after the copy, which needs both. Buffer and size
  // change together because rows are found with pitch = width.
  plugin->pixels = std::move(pixels);
  plugin->width = width;
  plugin->height = height;
  return true;
}

bool BASS_SFX_PluginFree(HSFX handle) {
  const auto found = state().plugins.find(handle);
  // Handle 0, the result of a failed create, counts as freed; any other handle not in the table
  // gives false.
  if (found == state().plugins.end()) return handle == 0;
  PluginInstance& plugin = *found->second;
  const PluginDescriptor& descriptor = plugin.library->descriptor();
  // A plug-in that never loaded its settings would write back zeros: save only after a start.
  if (plugin.started) {
    const std::string settings = pluginSettingsFile();
    // Settings are saved before deinitialise, while the plug-in's state still exists.
    if (descriptor.saveSettings) descriptor.saveSettings(settings.c_str());
    if (descriptor.version >= 1 && descriptor.deinitialise) descriptor.deinitialise();
  }
  // Destroys the instance and its library, so the descriptor and any name pointer handed out end
  // here; nothing may use them afterwards.
  state().plugins.erase(found);
  return true;
}
