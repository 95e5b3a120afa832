/* A plug-in for the engine's tests: it appends every call it receives to the file named by
 * $RECORDING_PLUGIN_LOG, and its own path to $RECORDING_PLUGIN_LOADS each time the library is
 * loaded. Compile-time switches make the broken variants the engine must refuse, and variants
 * with other names. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "visual_plugin.h"

static void record(const char *format, const char *text, long a, long b, long c) {
  const char *path = getenv("RECORDING_PLUGIN_LOG");
  FILE *log = path ? fopen(path, "a") : NULL;
  if (!log) return;
  fprintf(log, format, text, a, b, c);
  fputc('\n', log);
  fclose(log);
}

/* Runs whenever the library is mapped into the process, before QueryModule can be called. */
__attribute__((constructor)) static void recordLoad(void) {
  const char *path = getenv("RECORDING_PLUGIN_LOADS");
  Dl_info self;
  if (!path || !dladdr((void *)&recordLoad, &self) || !self.dli_fname) return;
  FILE *log = fopen(path, "a");
  if (!log) return;
  fprintf(log, "%s\n", self.dli_fname);
  fclose(log);
}

static int32_t initialise(void) {
  char folder[4096];
  record("initialise cwd=%s", getcwd(folder, sizeof folder) ? folder : "?", 0, 0, 0);
  return 1;
}

struct QueryTable {
  void *reserved;
  const char *(*getText)(HostQuery *, const char *);
  void (*releaseText)(HostQuery *, const char *);
};
static HostQuery *keptQuery;

#ifdef QUERY_EVERY_FRAME
/* Asks for the song title at every frame, as a plug-in showing titles does, and records each
 * change of the answer. */
static void recordTitleChange(void) {
  static char last[1100] = "(none yet)";
  if (!keptQuery) return;
  const struct QueryTable *table = *(const struct QueryTable **)keptQuery;
  const char *title = table->getText(keptQuery, "currentsongtitle");
  const char *shown = title ? title : "(null)";
  if (strcmp(shown, last) != 0) {
    snprintf(last, sizeof last, "%s", shown);
    record("frame title=%s", last, 0, 0, 0);
  }
  if (title) table->releaseText(keptQuery, title);
}
#endif

static int32_t render(uint32_t *pixels, int32_t width, int32_t height, int32_t pitch,
                      FrameData *data) {
#ifdef QUERY_EVERY_FRAME
  recordTitleChange();
#endif
  record("render%s %ldx%ld pitch %ld", "", width, height, pitch);
  record("frame%s ms=%ld wave0=%ld spectrum8=%ld", "", (long)data->milliseconds,
         data->waveform[0][0], data->spectrum[0][8]);
  /* Pixel (0,0) counts frames; pixel (1,0) is set to white once, for the after-effect. */
  static int frames;
  pixels[0] += 1;
  if (++frames == 1 && width > 1) pixels[1] = 0xFFFFFFFFu;
  return 1;
}

static int32_t saveSettings(const char *file) {
  record("save %s", file, 0, 0, 0);
  return 1;
}
static int32_t loadSettings(const char *file) {
  record("load %s", file, 0, 0, 0);
  return 1;
}
static int32_t deinitialise(void) {
  record("deinitialise%s", "", 0, 0, 0);
  return 1;
}
/* Asks the player object for the song at once, records the answers and gives them back. */
static int32_t receiveQueryInterface(HostQuery *query) {
  keptQuery = query;
  const struct QueryTable *table = *(const struct QueryTable **)query;
  const char *title = table->getText(query, "currentsongtitle");
  const char *author = table->getText(query, "currentsongauthor");
  const char *unknown = table->getText(query, "currentsongyear");
  record("query title=%s", title ? title : "(null)", 0, 0, 0);
  record("query author=%s", author ? author : "(null)", 0, 0, 0);
  record("query unknown=%s", unknown ? unknown : "(null)", 0, 0, 0);
  if (title) table->releaseText(query, title);
  if (author) table->releaseText(query, author);
  return 1;
}

static int32_t strayCall(void) {
  record("called a word past a version 0 record%s", "", 0, 0, 0);
  return 1;
}
static int32_t strayQuery(HostQuery *query) {
  (void)query;
  return strayCall();
}

#ifndef VERSION
#define VERSION 1
#endif
#ifndef NAME
#define NAME "Recording Plugin"
#endif
#ifndef REQUIRED
#define REQUIRED (RequireWaveform | RequireSpectrum)
#endif

/* A version 0 record is followed by words that are not part of it. */
static __attribute__((used)) struct {
  PluginDescriptor descriptor;
} module = {{VERSION, NAME, REQUIRED, initialise, render, saveSettings, loadSettings,
             VERSION >= 1 ? deinitialise : (int32_t(*)(void))strayCall, NULL,
             VERSION >= 1 ? receiveQueryInterface : strayQuery}};

#ifndef NO_QUERY_MODULE
__attribute__((visibility("default"))) PluginDescriptor *QueryModule(void) {
#ifdef NULL_DESCRIPTOR
  return NULL;
#elif defined(FAIL_AFTER_FIRST_LOAD)
  /* Usable the first time only: the marker file remembers the first load. */
  const char *marker = getenv("FLAKY_PLUGIN_MARKER");
  FILE *seen = marker ? fopen(marker, "r") : NULL;
  if (seen) {
    fclose(seen);
    return NULL;
  }
  if (marker && (seen = fopen(marker, "w"))) fclose(seen);
  return &module.descriptor;
#else
  return &module.descriptor;
#endif
}
#endif
