/* A plug-in that fails on purpose, for the tests of the host's isolation of plug-ins. Until its
 * fault it is a plain plug-in that fills the picture with one grey-blue colour. The fault is
 * chosen at compile time:
 *   FAULT_IN_QUERY = 1 crash, 2 abort, 3 hang   (in QueryModule)
 *   FAULT_IN_INITIALISE = 1 crash, 2 abort      (in initialise)
 *   FAULT_IN_RENDER = 1 crash, 3 hang           (in the 10th render)
 * With SCRIPT_API it also exports a TavrixAPI that passes every script, so that the script tool
 * takes it for a Tavrix. */
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "visual_plugin.h"

#define FAULT_CRASH 1
#define FAULT_ABORT 2
#define FAULT_HANG 3

#ifndef NAME
#define NAME "Faulty Plugin"
#endif

static void fail(int fault) {
  if (fault == FAULT_CRASH) {
    raise(SIGSEGV); /* as a stray pointer would, also under a sanitizer */
    _exit(139);
  }
  if (fault == FAULT_ABORT) abort();
  if (fault == FAULT_HANG)
    for (;;) sleep(1);
}

static int32_t initialise(void) {
#ifdef FAULT_IN_INITIALISE
  fail(FAULT_IN_INITIALISE);
#endif
  return 1;
}

static int32_t render(uint32_t *pixels, int32_t width, int32_t height, int32_t pitch,
                      FrameData *data) {
  static int frames;
  (void)data;
#ifdef FAULT_IN_RENDER
  if (++frames == 10) fail(FAULT_IN_RENDER);
#else
  ++frames;
#endif
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) pixels[y * pitch + x] = 0x00406080u;
  return 1;
}

static int32_t settingsNotKept(const char *file) {
  (void)file;
  return 1;
}

static PluginDescriptor descriptor = {1,      NAME, RequireWaveform, initialise, render,
                                      settingsNotKept, settingsNotKept};

__attribute__((visibility("default"))) PluginDescriptor *QueryModule(void) {
#ifdef FAULT_IN_QUERY
  fail(FAULT_IN_QUERY);
#endif
  return &descriptor;
}

#ifdef SCRIPT_API
__attribute__((visibility("default"))) int32_t TavrixAPI(uint32_t type, const char *data,
                                                         char *result) {
  static const char passed[] = "File Passed";
  (void)type;
  (void)data;
  if (result)
    for (unsigned i = 0; i < sizeof passed; ++i) result[i] = passed[i];
  return 0;
}
#endif
