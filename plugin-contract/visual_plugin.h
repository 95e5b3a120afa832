/*
 * The binary interface between the engine and every visualization plug-in.
 *
 * A plug-in is a shared library that exports one function, QueryModule, returning a pointer to a
 * static PluginDescriptor. The engine loads the library by path, reads the descriptor and calls
 * its entry points in this order:
 *
 *   QueryModule -> loadSettings(file) -> initialise() -> render(...) per frame
 *                -> [clicked / receiveQueryInterface between frames, version >= 1]
 *                -> saveSettings(file) -> deinitialise() (version >= 1) -> unload
 *
 * A library may be loaded only to read its name (QueryModule, then unload: the settings dialog's
 * scan does that), and loaded, freed and loaded again in one process.
 *
 * Threading: every entry point is called from the engine's calling thread (the host's main thread
 * or a tool's thread), one call at a time, never two at once. Plug-ins hold no locks. State is
 * process-wide static data of the library. A plug-in may run threads of its own inside a call;
 * none may outlive the call that unloads the library (deinitialise, or the library's destructors).
 *
 * Return values: 1 for success, 0 for failure. Only render's result has a meaning to callers
 * (0 = nothing drawn); the engine ignores the others. No exception crosses an entry point.
 *
 * Time: a plug-in takes time only from platform/clocks.h (tick count, multimedia clock,
 * performance counter, calendar seconds) or from FrameData.milliseconds, never from the C
 * library or the system directly. Live (saver, hack mode, viewer) those clocks are the system's.
 * In an offline program (render, demo and contact sheet, bench, script previews) they show the
 * video's time, set by the program that drives the plug-in: frame n at F frames per second is
 * n / F seconds after the plug-in was loaded, counted from a fixed starting value, and the time
 * stands still within a frame. Motion timed by the clock then runs at the video's pace, and a
 * seed drawn from the clock is the same on every run. It holds in a process of the plug-in's own
 * too: the host passes each frame's time with the frame. A plug-in's own threads must not make a
 * picture depend on how fast they ran when rendering offline (platform::frameTime() is set then;
 * Orbelle's frame waits for its map rebuild).
 */
#ifndef KELVARA_VISUAL_PLUGIN_H
#define KELVARA_VISUAL_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  WaveformSamples = 512, /* per channel */
  SpectrumBins = 256,    /* per channel, bin 0 = lowest frequency */
  AudioChannels = 2      /* 0 = left, 1 = right */
};

/* requiredData bits. */
enum {
  RequireWaveform = 1,    /* the plug-in reads FrameData.waveform */
  RequireSpectrum = 2,    /* the plug-in reads FrameData.spectrum */
  AllowEngineEffects = 4, /* the engine may fade the picture between frames, all four bytes */
  RequiredDataMask = RequireWaveform | RequireSpectrum | AllowEngineEffects /* every known bit */
};

/* The audio of one frame. Filled by the engine, read-only for the plug-in, valid during render. */
typedef struct FrameData {
  uint32_t milliseconds;                                /* running time; normally rises */
  int8_t waveform[AudioChannels][WaveformSamples];      /* latest samples, centre 0 */
  uint8_t spectrum[AudioChannels][SpectrumBins];        /* magnitudes 0..255 */
} FrameData;

#ifdef __cplusplus
/*
 * The player object a plug-in may ask for named texts ("currentsongtitle", "currentsongauthor").
 * Its first word points to a table of virtual operations: slot 0 unused, slot 1 getText,
 * slot 2 releaseText. A text returned by getText stays valid until releaseText is called on it.
 */
class HostQuery {
 public:
  virtual void reserved();
  virtual const char *getText(const char *key) = 0;  /* null when the key is unknown */
  virtual void releaseText(const char *text) = 0;
};
inline void HostQuery::reserved() {}
#else
typedef struct HostQuery HostQuery;
#endif

typedef struct PluginDescriptor {
  uint32_t version;          /* 0..3; version 0 records end after loadSettings */
  const char *name;          /* display name, owned by the plug-in, lives while loaded */
  uint32_t requiredData;     /* Require* and AllowEngineEffects bits (RequiredDataMask) */

  /* Set-up before the first frame.
   * When: once per load, after loadSettings and before the first render. A plug-in may be freed
   * without ever being initialised (only its name was read).
   * Must: make render safe to call; a failed set-up leaves a plug-in whose render draws a plainer
   * picture or returns 0, never one that crashes. */
  int32_t (*initialise)(void);

  /* Draw one frame.
   * Relies on: pixels and data not null; 0 <= width <= pitch; height >= 0 (the engine passes at
   * least 1 x 1; an empty picture is drawn by writing nothing). pixels points to the
   * top-left pixel of width x height visible 0x00RRGGBB words (the top byte is the plug-in's
   * own), rows `pitch` words apart, row 0 at the top. The buffer keeps its content between calls
   * until the size changes (then its content is undefined: a plug-in notices the new width or
   * height and starts over). data is valid for this call only; its milliseconds normally rise
   * but may jump back. The engine keeps these promises; every plug-in checks them with
   * kit::renderArgumentsValid (platform/plugin_kit.h) and returns 0 when a host does not.
   * Must: write only the visible pixels (never the words between width and pitch), return 1
   * after drawing. Called on the engine's thread, after initialise. */
  int32_t (*render)(uint32_t *pixels, int32_t width, int32_t height, int32_t pitch,
                    FrameData *data);

  /* Settings, in an INI file shared with other plug-ins; each plug-in keeps a section of its own.
   * file: UTF-8 path, valid during the call only (copy it to keep it).
   * loadSettings: before initialise, once per load; a missing file or key gives defaults.
   * saveSettings: when the plug-in is freed after it ran (before deinitialise); it must leave
   * every other section and key of the file as it was. */
  int32_t (*saveSettings)(const char *file);
  int32_t (*loadSettings)(const char *file);

  /* Version 1 and later only; a version 0 record ends before these words. */
  /* Release before unloading, after saveSettings. Threads the plug-in started must be finished
   * when it returns. */
  int32_t (*deinitialise)(void);
  /* A mouse click at (x, y) in the picture's pixels, between frames. buttons: not used. */
  int32_t (*clicked)(int32_t x, int32_t y, int32_t buttons);
  /* query: owned by the host, valid until the plug-in is unloaded; may never be given. Called
   * between frames. Its texts may be asked for from render (getText may return null). */
  int32_t (*receiveQueryInterface)(HostQuery *query);
} PluginDescriptor;

/* Exported by every plug-in. Returns the same static descriptor on every call. */
typedef PluginDescriptor *(*QueryModuleFunction)(void);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(FrameData) == 1540, "FrameData is 1540 bytes");
static_assert(offsetof(FrameData, waveform) == 4, "waveform follows milliseconds");
static_assert(offsetof(FrameData, spectrum) == 1028, "spectrum follows the waveform");
static_assert(offsetof(PluginDescriptor, initialise) == 3 * sizeof(void *),
              "entry points start at the fourth word");
static_assert(offsetof(PluginDescriptor, deinitialise) ==
                  offsetof(PluginDescriptor, initialise) + 4 * sizeof(void *),
              "version 0 records end before deinitialise");
static_assert(sizeof(PluginDescriptor) == offsetof(PluginDescriptor, initialise) + 7 * sizeof(void *),
              "a version 1 record has ten words");
#endif

/* Plug-ins define this with default visibility; everything else they define stays hidden. */
#define KELVARA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

#endif
