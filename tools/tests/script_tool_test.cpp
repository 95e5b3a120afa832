// kelvara-script from the outside: real scripts checked through Tavrix.svp, a request queued into
// a Tavrix rendering in this process, a preview rendered to PNG frames.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_harness.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status;
  std::string output;  // standard output and error together
};

std::string quote(const std::string& text) { return "'" + text + "'"; }

Result kelvaraScript(const std::string& arguments, const std::string& environment = "") {
  const fs::path output = fs::temp_directory_path() / ("kelvara-script-test-" + std::to_string(getpid()) + ".txt");
  const std::string command =
      environment + " " + quote(KELVARA_SCRIPT) + " " + arguments + " >" + quote(output.string()) + " 2>&1";
  const int raw = std::system(command.c_str());
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(output);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

// A plug-in folder of its own: Tavrix.svp linked in, a red and a blue colour script, a private
// request block shared by this process and the kelvara-script it starts.
// The pixels of a PNG file as RGB bytes; empty when it cannot be read.
std::vector<uint8_t> pngPixels(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return pixels;
}

class ScriptTool : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("kelvara-script-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Color");
    fs::create_symlink(TAVRIX_PATH, folder / "Tavrix.svp");
    std::ofstream(folder / "Color" / "red.tcs") << "// Red everywhere.\n(declare color (set $r 1))\n";
    std::ofstream(folder / "Color" / "blue.tcs") << "(declare color (set $b 1))\n";
    std::ofstream(folder / "broken.tcs") << "// Broken.\n\n(declare color (sett $r 1))\n";
    std::ofstream(folder / "outside.tcs") << "(declare color (set $g 1))\n";
    block = "/kelvaraScriptTest-" + std::to_string(getpid());
    setenv("TAVRIX_REQUEST_BLOCK", block.c_str(), 1);
    plugin = "--plugin " + quote((folder / "Tavrix.svp").string()) + " ";
  }
  void TearDown() override {
    fs::remove_all(folder);
    shm_unlink(block.c_str());
    shm_unlink((block + "-" + std::to_string(geteuid())).c_str());
  }

  fs::path folder;
  std::string block, plugin;
};

TEST_F(ScriptTool, CheckPrintsTavrixsAnswerAndFailsOnAnyError) {
  const std::string red = (folder / "Color" / "red.tcs").string();
  const std::string broken = (folder / "broken.tcs").string();
  Result passed = kelvaraScript(plugin + "check " + quote(red));
  EXPECT_EQ(passed.status, 0);
  EXPECT_EQ(passed.output, red + ": File Passed\n");

  Result failed = kelvaraScript(plugin + "check " + quote(red) + " " + quote(broken) + " missing.tcs");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.output, red + ": File Passed\n" + broken + ": Error: 3: Invalid function 'sett'\n" +
                               "missing.tcs: Invalid File (could not open)\n");
  EXPECT_EQ(kelvaraScript(plugin + "check").status, 2) << "no file";
  EXPECT_EQ(kelvaraScript("--help").status, 0);
  EXPECT_EQ(kelvaraScript(plugin + "frobnicate").status, 2);
}

TEST_F(ScriptTool, NextQueuesIntoATavrixRenderingInAnotherProcess) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder);  // as the engine does: the script folders beside the plug-in
  {
    testing_support::PluginLibrary library((folder / "Tavrix.svp").string());
    PluginDescriptor& tavrix = library.descriptor();
    const std::string settings = (folder / "settings.ini").string();
    std::ofstream(settings) << "[Tavrix]\nColormap Hold Time (1/10ths of seconds)=36000\n"
                               "Colormap Fade Time (1/10ths of seconds)=10\n";
    tavrix.loadSettings(settings.c_str());
    tavrix.initialise();
    testing_support::Picture picture(32, 24);
    FrameData frame = testing_support::sineFrame(0, 2, 80, 40);
    const auto everyPixelIs = [&](uint32_t colour) {
      const auto pixels = picture.visible();
      return std::all_of(pixels.begin(), pixels.end(), [&](uint32_t c) { return c == colour; });
    };
    // Make sure red shows first: the list holds both scripts, so draw until red is the current.
    picture.render(tavrix, frame);
    const bool startedRed = everyPixelIs(0xFF0000);
    const std::string wanted = startedRed ? "blue.tcs" : "red.tcs";
    const uint32_t wantedColour = startedRed ? 0x0000FF : 0xFF0000;

    Result queued = kelvaraScript(plugin + "next color " + wanted);
    EXPECT_EQ(queued.status, 0) << queued.output;
    EXPECT_EQ(queued.output, wanted + ": Next Color Script Set\n");
    bool served = false;
    for (int i = 1; i <= 100 && !served; ++i) {
      frame.milliseconds = i * 33;
      picture.render(tavrix, frame);
      served = everyPixelIs(wantedColour);
    }
    EXPECT_TRUE(served) << "the running Tavrix showed " << wanted;
  }
  fs::current_path(previous);

  // A script outside the folder is refused before anything is queued.
  Result outside = kelvaraScript(plugin + "next color " + quote((folder / "outside.tcs").string()));
  EXPECT_EQ(outside.status, 2);
  EXPECT_NE(outside.output.find("copy it there first"), std::string::npos) << outside.output;
  EXPECT_EQ(kelvaraScript(plugin + "next colour missing.tcs").status, 2);
  EXPECT_EQ(kelvaraScript(plugin + "next sound red.tcs").status, 2);
}

TEST_F(ScriptTool, PreviewRendersTheScriptToFrames) {
  const fs::path frames = folder / "frames";
  Result rendered = kelvaraScript(plugin + "preview " + quote((folder / "outside.tcs").string()) +
                                  " --out " + quote(frames.string()) + " --size 48x32 --length 0.2");
  ASSERT_EQ(rendered.status, 0) << rendered.output;
  EXPECT_TRUE(fs::exists(frames / "frame_00001.png"));
  // The script (green at every intensity) is the palette from the first frame on.
  for (const char* frame : {"frame_00001.png", "frame_00006.png"}) {
    const std::vector<uint8_t> pixels = pngPixels(frames / frame);
    ASSERT_EQ(pixels.size(), 48u * 32u * 3u) << frame;
    for (size_t i = 0; i < pixels.size(); i += 3) {
      ASSERT_EQ((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2], 0x00FF00) << frame << " pixel " << i / 3;
    }
  }

  Result broken = kelvaraScript(plugin + "preview " + quote((folder / "broken.tcs").string()) +
                                " --out " + quote(frames.string()));
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.output.find("Error: 3: Invalid function 'sett'"), std::string::npos) << broken.output;
  EXPECT_EQ(kelvaraScript(plugin + "preview " + quote((folder / "outside.tcs").string())).status, 2) << "no --out";
}

// A plug-in that crashes while the preview renders: the render's one line naming it, status 2,
// no video and no sound file left, the user's folder untouched.
TEST_F(ScriptTool, PreviewOfAPluginThatCrashesEndsWithOneLineAndNoVideo) {
  const fs::path crashing = folder / "crashing" / "Tavrix.svp", temporary = folder / "tmp";
  fs::create_directories(crashing.parent_path());
  fs::create_directories(temporary);
  fs::copy_file(SCRIPTED_CRASH_PLUGIN, crashing);
  const fs::path video = folder / "preview.mp4";
  const Result result = kelvaraScript("--plugin " + quote(crashing.string()) + " preview " +
                                      quote((folder / "outside.tcs").string()) + " --out " +
                                      quote(video.string()) + " --size 48x32 --length 2",
                                      "TMPDIR=" + quote(temporary.string()));
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  EXPECT_EQ(result.output.rfind("kelvara-render: Tavrix.svp: crashed (signal 11", 0), 0u) << result.output;
  EXPECT_FALSE(fs::exists(video));
  EXPECT_FALSE(fs::exists(folder / "preview.partial.mp4"));
  EXPECT_TRUE(fs::is_empty(temporary)) << "no sound file left";
}

}  // namespace
