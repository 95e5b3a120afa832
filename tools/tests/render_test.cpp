// kelvara-render from the outside: real audio files in, real PNG and MP4 files out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/clip_source.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status;
  std::string errorText;
};

// Runs a command line (arguments already quoted) and returns its exit status and stderr.
Result run(const std::string& commandLine, const std::string& environment = "") {
  const fs::path errors = fs::temp_directory_path() / ("kelvara-render-test-" + std::to_string(getpid()) + ".err");
  const std::string full = environment + " " + commandLine + " >/dev/null 2>'" + errors.string() + "'";
  const int raw = std::system(full.c_str());
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(errors);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

std::string quote(const std::string& text) { return "'" + text + "'"; }

std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("kelvara-render-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // One second of silence, then one second of a loud 60 Hz tone (bass) with a 3 kHz tone.
    std::vector<float> samples(2 * 2 * 44100, 0.0f);
    for (int i = 44100; i < 2 * 44100; ++i) {
      const float s = static_cast<float>(0.8 * std::sin(2 * M_PI * 60 * i / 44100.0) +
                                         0.15 * std::sin(2 * M_PI * 3000 * i / 44100.0));
      samples[2 * i] = samples[2 * i + 1] = s;
    }
    std::string error;
    ASSERT_TRUE(engine::writeWavFile((folder / "song.wav").string(), samples.data(), 2 * 44100, error)) << error;
    render = quote(KELVARA_RENDER) + " --plugin " + quote(GRAMBEL_PATH) +
             " --audio " + quote((folder / "song.wav").string()) + " --size 160x120 --fps 10";
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  std::string render;
};

TEST_F(RenderTest, WritesOnePngPerFrameAndThePicturesFollowTheAudio) {
  const Result result = run(render + " --out " + quote((folder / "frames").string()));
  ASSERT_EQ(result.status, 0) << result.errorText;
  std::vector<fs::path> frames;
  for (const auto& entry : fs::directory_iterator(folder / "frames")) frames.push_back(entry.path());
  EXPECT_EQ(frames.size(), 20u) << "2 s at 10 frames per second";
  const auto frame = [&](int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", n);
    return fileBytes(folder / "frames" / name);
  };
  EXPECT_EQ(frame(1).substr(1, 3), "PNG");
  EXPECT_NE(frame(5), frame(6)) << "the cloud turns from frame to frame";

  // The same frame times from silence only: the silent first second matches, the loud second
  // (bass zoom and colour changes) does not.
  std::vector<float> silence(2 * 2 * 44100, 0.0f);
  std::string error;
  ASSERT_TRUE(engine::writeWavFile((folder / "quiet.wav").string(), silence.data(), 2 * 44100, error));
  const std::string quietRender = quote(KELVARA_RENDER) + " --plugin " + quote(GRAMBEL_PATH) +
                                  " --audio " + quote((folder / "quiet.wav").string()) +
                                  " --size 160x120 --fps 10 --out " + quote((folder / "quiet").string());
  ASSERT_EQ(run(quietRender).status, 0);
  EXPECT_EQ(fileBytes(folder / "quiet" / "frame_00005.png"), frame(5));
  EXPECT_NE(fileBytes(folder / "quiet" / "frame_00015.png"), frame(15));
}

TEST_F(RenderTest, WritesAVideoWithPictureAndSound) {
  const fs::path video = folder / "out.mp4";
  const Result result = run(render + " --start 0.5 --length 1 --out " + quote(video.string()));
  ASSERT_EQ(result.status, 0) << result.errorText;
  ASSERT_TRUE(fs::exists(video));
  EXPECT_FALSE(fs::exists(folder / "out.partial.mp4"));
  const std::string probe = "ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,nb_read_frames -of csv=p=0 " + quote(video.string());
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(probe.c_str(), "r"), pclose);
  std::string streams;
  char line[256];
  while (std::fgets(line, sizeof line, pipe.get())) streams += line;
  EXPECT_NE(streams.find("h264,video,10"), std::string::npos) << streams;
  EXPECT_NE(streams.find("aac,audio"), std::string::npos) << streams;
}

TEST_F(RenderTest, BadInputEndsWithOneLineAndStatusTwo) {
  std::ofstream(folder / "noise.ogg") << "not an ogg file";
  const fs::path out = folder / "bad.mp4";
  struct Case {
    std::string command;
    std::string environment;
    std::string messagePart;
  };
  const std::string base = quote(KELVARA_RENDER) + " --plugin " + quote(GRAMBEL_PATH);
  const Case cases[] = {
      {base + " --audio " + quote((folder / "missing.wav").string()) + " --out " + quote(out.string()), "", "missing.wav"},
      {base + " --audio " + quote((folder / "noise.ogg").string()) + " --out " + quote(out.string()), "", "noise.ogg"},
      {quote(KELVARA_RENDER) + " --plugin " + quote((folder / "noise.ogg").string()) + " --out " + quote(out.string()), "", "cannot load"},
      {quote(KELVARA_RENDER) + " --plugin NoSuchPlugin --out " + quote(out.string()), "", "NoSuchPlugin"},
      {base + " --size 0x100 --out " + quote(out.string()), "", "bad size"},
      {base + " --size 640by480 --out " + quote(out.string()), "", "bad size"},
      {base + " --length 1 --out " + quote(out.string()), "PATH=" + folder.string(), "ffmpeg"},
  };
  for (const auto& c : cases) {
    const Result result = run(c.command, c.environment);
    EXPECT_EQ(result.status, 2) << c.command;
    EXPECT_NE(result.errorText.find(c.messagePart), std::string::npos) << result.errorText;
    EXPECT_EQ(std::count(result.errorText.begin(), result.errorText.end(), '\n'), 1) << result.errorText;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(folder / "bad.partial.mp4"));
  }
}

}  // namespace
