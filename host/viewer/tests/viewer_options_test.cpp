/*
 * Calls parseViewerOptions directly with argument lists, so no window, display or sound server is
 * involved. The first test checks the filled struct for accepted input and for an empty list; the
 * second runs a table of refused inputs and checks that the error names its cause.
 */
#include <gtest/gtest.h>

#include "viewer_options.h"

namespace {

using viewer::ViewerOptions;

TEST(ViewerOptions, ReadsEveryOptionInBothSpellings) {
  ViewerOptions options;
  std::string error;
  // More options follow the values given as separate arguments, so the parser must step over
  // "Quenby v2.2" and "640x360" or it would refuse them as unknown options.
  ASSERT_TRUE(viewer::parseViewerOptions({"--plugin", "Quenby v2.2", "--cycle=2.5", "--fullscreen",
                                          "--size", "640x360", "--audio=/tmp/song.flac"},
                                         options, error))
      << error;
  EXPECT_EQ(options.plugin, "Quenby v2.2");
  EXPECT_DOUBLE_EQ(options.cycleSeconds, 2.5);
  EXPECT_TRUE(options.fullscreen);
  EXPECT_EQ(options.width, 640);
  EXPECT_EQ(options.height, 360);
  EXPECT_EQ(options.audioFile, "/tmp/song.flac");

  ViewerOptions defaults;
  ASSERT_TRUE(viewer::parseViewerOptions({}, defaults, error));
  EXPECT_EQ(defaults.width, 1280);
  EXPECT_EQ(defaults.height, 720);
  EXPECT_EQ(defaults.cycleSeconds, 0);
  EXPECT_FALSE(defaults.fullscreen);
}

TEST(ViewerOptions, RefusesBadValuesWithAReason) {
  struct Case {
    std::vector<std::string> arguments;
    const char* reasonPart;
  };
  // NaN is neither <= 0 nor above the limit, so a range test alone would let it through; 90000
  // lies above the 86400 limit.
  const Case cases[] = {
      {{"--cycle", "0"}, "--cycle"},
      {{"--cycle", "-3"}, "--cycle"},
      {{"--cycle", "nan"}, "--cycle"},
      {{"--cycle", "90000"}, "--cycle"},
      {{"--cycle", "5s"}, "--cycle"},
      {{"--size", "0x10"}, "--size"},
      {{"--size", "640"}, "--size"},
      {{"--size", "20000x10"}, "--size"},
      {{"--plugin"}, "needs a value"},
      {{"--plugin="}, "needs a name"},
      {{"--audio", ""}, "needs a file"},
      {{"--fullscreen=yes"}, "takes no value"},
      {{"--colour", "red"}, "unknown option"},
      {{"Grambel"}, "unknown option"},
  };
  for (const Case& c : cases) {
    ViewerOptions options;
    std::string error;
    EXPECT_FALSE(viewer::parseViewerOptions(c.arguments, options, error)) << c.arguments[0];
    EXPECT_NE(error.find(c.reasonPart), std::string::npos) << c.arguments[0] << ": " << error;
  }
}

}  // namespace
