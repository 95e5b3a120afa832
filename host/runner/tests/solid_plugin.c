/* A plug-in for the cross-fade's tests: it fills every frame with one colour (COLOR, set at
 * compile time), so that a mix of two of them can be checked pixel by pixel, taking at least
 * FRAME_MS for each frame when that is set. It appends its name to the file named by
 * $SOLID_PLUGIN_SAVES whenever it saves its settings (after SAVE_MS, when that is set), and
 * with LOG_LOADS "NAME loaded" whenever it loads them. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "visual_plugin.h"

#ifndef NAME
#define NAME "Solid"
#endif
#ifndef COLOR
#define COLOR 0x00808080u
#endif

static int32_t initialise(void) { return 1; }

static int32_t render(uint32_t *pixels, int32_t width, int32_t height, int32_t pitch,
                      FrameData *data) {
  (void)data;
#ifdef FRAME_MS
  struct timespec pause = {0, FRAME_MS * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
#endif
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) pixels[y * pitch + x] = COLOR;
  return 1;
}

static void appendToLog(const char *suffix) {
  const char *path = getenv("SOLID_PLUGIN_SAVES");
  FILE *log = path ? fopen(path, "a") : NULL;
  if (log) {
    fprintf(log, "%s%s\n", NAME, suffix);
    fclose(log);
  }
}

static int32_t saveSettings(const char *file) {
  (void)file;
#ifdef SAVE_MS
  struct timespec pause = {SAVE_MS / 1000, (SAVE_MS % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
#endif
  appendToLog("");
  return 1;
}

static int32_t loadSettings(const char *file) {
  (void)file;
#ifdef LOG_LOADS
  appendToLog(" loaded");
#endif
  return 1;
}

static int32_t deinitialise(void) { return 1; }

static PluginDescriptor descriptor = {1, NAME, RequireWaveform, initialise, render, saveSettings,
                                      loadSettings, deinitialise, NULL, NULL};

__attribute__((visibility("default"))) PluginDescriptor *QueryModule(void) { return &descriptor; }
