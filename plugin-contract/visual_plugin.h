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
 * Threading: every entry point is called from the engine's calling thread, one call at a time.
 * Plug-ins hold no locks. State is process-wide static data of the library.
 *
 * Return values: 1 for success, 0 for failure. Only render's result has a meaning to callers
 * (0 = nothing drawn); the engine ignores the others.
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
  AllowEngineEffects = 4  /* the engine may fade the picture between frames, all four bytes */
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
  uint32_t requiredData;     /* Require* and AllowEngineEffects bits */

  /* Set-up before the first frame; called once after loadSettings. */
  int32_t (*initialise)(void);

  /* Draw one frame. pixels: top-left pixel, 0x00RRGGBB words; width x height visible pixels;
   * pitch: words from one row start to the next (>= width). The buffer keeps its content between
   * calls. Pixels between width and pitch must not be written. data: valid for this call only. */
  int32_t (*render)(uint32_t *pixels, int32_t width, int32_t height, int32_t pitch,
                    FrameData *data);

  /* file: path of an INI settings file (UTF-8); the plug-in uses a section of its own. */
  int32_t (*saveSettings)(const char *file);
  int32_t (*loadSettings)(const char *file);

  /* Version 1 and later only. */
  int32_t (*deinitialise)(void);
  int32_t (*clicked)(int32_t x, int32_t y, int32_t buttons);
  /* query: owned by the host, valid until the plug-in is unloaded. */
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
