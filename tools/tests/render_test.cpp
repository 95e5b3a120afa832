// kelvara-render from the outside: real audio files in, real PNG and MP4 files out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>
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
  std::string outputText;
};

// Reads the file and deletes it, so that the next run starts without it. A missing file gives an
// empty string.
std::string takeFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(path);
  return text.str();
}

// Runs a command line (arguments already quoted) and returns its exit status, stderr and stdout.
Result run(const std::string& commandLine, const std::string& environment = "") {
  // The names are the same for every run in this process, so two runs must not overlap.
  const fs::path base = fs::temp_directory_path() / ("kelvara-render-test-" + std::to_string(getpid()));
  const std::string errors = base.string() + ".err", output = base.string() + ".out";
  // A setting such as PATH=... in front of the command holds for that command alone, not for the
  // test program.
  const std::string full = environment + " " + commandLine + " >'" + output + "' 2>'" + errors + "'";
  const int raw = std::system(full.c_str());
  const std::string errorText = takeFile(errors);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, errorText, takeFile(output)};
}

// One line of ffprobe's answer per stream, fields separated by commas.
std::string probe(const fs::path& video, const std::string& entries) {
  // csv=p=0 leaves out the section name, so a line starts with the first field. ffprobe puts the
  // fields in its own order, whatever order `entries` asks for.
  const std::string command = "ffprobe -v error -show_entries stream=" + entries + " -of csv=p=0 '" + video.string() + "'";
  // Closes the pipe on return; unique_ptr does not call pclose for a null pointer, so a failed
  // popen just gives an empty answer.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string answer;
  char line[256];
  while (pipe && std::fgets(line, sizeof line, pipe.get())) answer += line;
  return answer;
}

// Keeps spaces and other shell characters literal; an empty text becomes '', which still counts as
// an argument. The text itself must not hold a single quote.
std::string quote(const std::string& text) { return "'" + text + "'"; }

std::string fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// GoogleTest builds a new fixture for each test, so each one starts with a folder that holds only
// song.wav. `render` is the command line without --out, which the tests add.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("kelvara-render-" + std::to_string(getpid()));
    // A killed run may have left a folder under the same process id.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // One second of silence, then one second of a loud 60 Hz tone (bass) with a 3 kHz tone.
    std::vector<float> samples(2 * 2 * 44100, 0.0f);
    // i counts stereo sample frames: each writes one value to the left slot 2i and the right slot
    // 2i + 1. The two tones add up to at most 0.95, below full scale.
    for (int i = 44100; i < 2 * 44100; ++i) {
      const float s = static_cast<float>(0.8 * std::sin(2 * M_PI * 60 * i / 44100.0) +
                                         0.15 * std::sin(2 * M_PI * 3000 * i / 44100.0));
      samples[2 * i] = samples[2 * i + 1] = s;
    }
    std::string error;
    // The length is given in frames, 88200, not in the 176400 floats of the buffer.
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
  // Frame numbers start at 1, so at 10 frames per second 1 to 10 belong to the silent second and
  // 11 to 20 to the loud one.
  const auto frame = [&](int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", n);
    return fileBytes(folder / "frames" / name);
  };
  EXPECT_EQ(frame(1).substr(1, 3), "PNG");
  // Both frames lie in the silence, so the difference comes from time and not from the sound.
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
  // Comparing bytes also demands that two runs with the same input draw the same picture.
  EXPECT_EQ(fileBytes(folder / "quiet" / "frame_00005.png"), frame(5));
  EXPECT_NE(fileBytes(folder / "quiet" / "frame_00015.png"), frame(15));
}

// The loud second 30 dB quieter: raised by the engine in the same way in every render (frames
// count video time, not the clock on the wall), and left as it is with --no-level.
TEST_F(RenderTest, QuietMusicIsRaisedTheSameWayEveryTimeUnlessNoLevel) {
  std::vector<float> samples(2 * 2 * 44100, 0.0f);
  for (int i = 44100; i < 2 * 44100; ++i) {
    const float s = static_cast<float>(0.0253 * std::sin(2 * M_PI * 60 * i / 44100.0) +
                                       0.0047 * std::sin(2 * M_PI * 3000 * i / 44100.0));
    samples[2 * i] = samples[2 * i + 1] = s;
  }
  std::string error;
  ASSERT_TRUE(engine::writeWavFile((folder / "soft.wav").string(), samples.data(), 2 * 44100, error)) << error;
  const auto renderTo = [&](const std::string& name, const std::string& options) {
    const Result result = run(quote(KELVARA_RENDER) + " --plugin " + quote(GRAMBEL_PATH) + " --audio " +
                              quote((folder / "soft.wav").string()) + " --size 160x120 --fps 10 " +
                              options + " --out " + quote((folder / name).string()));
    EXPECT_EQ(result.status, 0) << result.errorText;
  };
  renderTo("raised", "");
  renderTo("again", "");
  renderTo("as-it-came", "--no-level");
  for (int n : {15, 19}) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", n);
    EXPECT_TRUE(fileBytes(folder / "raised" / name) == fileBytes(folder / "again" / name)) << name;
    EXPECT_TRUE(fileBytes(folder / "raised" / name) != fileBytes(folder / "as-it-came" / name)) << name;
  }
}

TEST_F(RenderTest, WritesAVideoWithPictureAndSound) {
  const fs::path video = folder / "out.mp4";
  const Result result = run(render + " --start 0.5 --length 1 --out " + quote(video.string()));
  ASSERT_EQ(result.status, 0) << result.errorText;
  ASSERT_TRUE(fs::exists(video));
  // The video is written under the .partial name first; none may be left after success.
  EXPECT_FALSE(fs::exists(folder / "out.partial.mp4"));
  // -count_frames makes ffprobe decode the streams, so nb_read_frames is what can really be read,
  // not what the header claims.
  const std::string probe = "ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,nb_read_frames -of csv=p=0 " + quote(video.string());
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(probe.c_str(), "r"), pclose);
  std::string streams;
  char line[256];
  while (std::fgets(line, sizeof line, pipe.get())) streams += line;
  EXPECT_NE(streams.find("h264,video,10"), std::string::npos) << streams;
  EXPECT_NE(result.outputText.find("10 frames of Grambel.svp at 160x120, 1.00 s with sound"),
            std::string::npos) << result.outputText;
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
      {quote(KELVARA_RENDER) + " --plugin " + quote(EMPTY_NAME_PLUGIN) + " --out " + quote(out.string()), "", "no plug-in name"},
      {quote(KELVARA_RENDER) + " --plugin '' --out " + quote(out.string()), "", "--plugin needs a plug-in name"},
      {base + " --colour red --out " + quote(out.string()), "", "unknown option --colour"},
      {base + " --out " + quote(out.string()) + " stray", "", "unexpected \"stray\""},
      {base + " --fps fast --out " + quote(out.string()), "", "--fps must be a number"},
      {base + " --cycle 0 --out " + quote(out.string()), "", "--cycle must be more than 0 seconds"},
      {base + " --cycle soon --out " + quote(out.string()), "", "--cycle must be more than 0 seconds"},
      {base + " --cycle 5 --seed 1.5 --out " + quote(out.string()), "", "--seed must be a whole number"},
      {base + " --cycle 5 --seed -1 --out " + quote(out.string()), "", "--seed must be a whole number"},
      {base + " --size 16384x16384 --out " + quote(out.string()), "", "larger than ffmpeg takes"},
      {quote(KELVARA_RENDER) + " --plugin " + quote(std::string(FAULTY_PLUGIN_DIR) + "/CrashInQuery.svp") + " --out " +
           quote(out.string()), "", "CrashInQuery.svp\": loading it crashed"},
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

// The number of lines of a text.
long linesOf(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// A plug-in that crashes, aborts or hangs, at its start or in its tenth frame: one line naming
// it and what happened, status 2, no video, nothing half-written, no sound file left over. A
// folder of PNG frames keeps the whole frames written before the fault.
TEST_F(RenderTest, APluginThatFailsEndsTheRenderWithOneLineAndNothingHalfWritten) {
  struct Case {
    const char* plugin;
    const char* says;
    int framesBefore;
  };
  const Case cases[] = {{"CrashInInitialise", "crashed (signal 11", 0},
                        {"AbortInInitialise", "aborted (signal 6", 0},
                        {"CrashInFrame10", "crashed (signal 11", 9},
                        {"HangInFrame10", "took more than 2 s for a frame", 9}};
  const fs::path temporary = folder / "tmp";  // the render's sound file goes here
  fs::create_directories(temporary);
  for (const Case& c : cases) {
    for (const bool video : {true, false}) {
      SCOPED_TRACE(std::string(c.plugin) + (video ? " to a video" : " to PNG frames"));
      const fs::path out = folder / (video ? "faulty.mp4" : "faulty");
      const Result result =
          run(quote(KELVARA_RENDER) + " --plugin " + quote(std::string(FAULTY_PLUGIN_DIR) + "/" + c.plugin + ".svp") +
                  " --audio " + quote((folder / "song.wav").string()) + " --size 64x48 --fps 10 --out " + quote(out.string()),
              "TMPDIR=" + quote(temporary.string()));
      EXPECT_EQ(result.status, 2) << result.errorText;
      EXPECT_EQ(linesOf(result.errorText), 1) << result.errorText;
      EXPECT_EQ(result.errorText.rfind("kelvara-render: " + std::string(c.plugin) + ".svp: ", 0), 0u) << result.errorText;
      EXPECT_NE(result.errorText.find(c.says), std::string::npos) << result.errorText;
      EXPECT_TRUE(fs::is_empty(temporary)) << "no sound file left";
      EXPECT_FALSE(fs::exists(folder / "faulty.partial.mp4"));
      if (video) {
        EXPECT_FALSE(fs::exists(out));
        continue;
      }
      EXPECT_EQ(fs::exists(out), c.framesBefore > 0) << "a folder with nothing in it is not left";
      if (!fs::exists(out)) continue;
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      ASSERT_EQ(names.size(), static_cast<size_t>(c.framesBefore));
      EXPECT_EQ(names.back(), "frame_00009.png");
      EXPECT_EQ(fileBytes(out / names.back()).substr(1, 3), "PNG");
      fs::remove_all(out);
    }
  }
}

// A plug-in that fails is shown black in the demo, which goes on with the others: the video
// keeps the length of every segment, the sheet is written, each failure is one line naming the
// plug-in, and the status says that not every plug-in was rendered.
TEST_F(RenderTest, DemoShowsAPluginThatFailsBlackAndGoesOn) {
  const fs::path program = folder / "program", plugins = program / "Plugins" / "Sonique Plugins";
  fs::create_directories(plugins);
  fs::copy_file(KELVARA_DEMO, program / "kelvara-demo");
  fs::copy_file(GRAMBEL_PATH, plugins / "Grambel.svp");
  const char* const faulty[] = {"AbortInInitialise", "CrashInFrame10", "HangInFrame10"};
  for (const char* name : faulty)
    fs::copy_file(std::string(FAULTY_PLUGIN_DIR) + "/" + name + ".svp", plugins / (std::string(name) + ".svp"));
  const fs::path temporary = folder / "tmp", out = folder / "demo";
  fs::create_directories(temporary);
  const Result result = run(quote((program / "kelvara-demo").string()) + " --seconds 0.5 --out " + quote(out.string()),
                            "TMPDIR=" + quote(temporary.string()));
  EXPECT_EQ(result.status, 1) << result.errorText;
  EXPECT_EQ(linesOf(result.errorText), 3) << result.errorText;
  for (const char* name : faulty) {
    const size_t line = result.errorText.find(std::string("kelvara-demo: not rendered: ") + name + " (");
    EXPECT_NE(line, std::string::npos) << name << "\n" << result.errorText;
  }
  EXPECT_NE(result.errorText.find("aborted (signal 6"), std::string::npos) << result.errorText;
  EXPECT_NE(result.errorText.find("took more than 2 s"), std::string::npos) << result.errorText;
  EXPECT_NE(result.outputText.find("4 plug-ins"), std::string::npos) << result.outputText;
  std::istringstream durations(probe(out / "kelvara-demo.mp4", "codec_type,duration"));
  std::string line;
  int streams = 0;
  while (std::getline(durations, line)) {
    EXPECT_NEAR(std::stod(line.substr(line.find(',') + 1)), 4 * 0.5, 0.05) << line;
    ++streams;
  }
  EXPECT_EQ(streams, 2) << "picture and sound";
  EXPECT_EQ(fileBytes(out / "contact-sheet.png").substr(1, 3), "PNG");
  EXPECT_FALSE(fs::exists(out / "kelvara-demo.partial.mp4"));
  EXPECT_TRUE(fs::is_empty(temporary)) << "no sound file left";
}

// The demo takes only options with values: a word left over is refused with the usage line
// instead of being skipped (a lone --help used to render the whole demo).
TEST_F(RenderTest, DemoRefusesAnOptionWithoutItsValue) {
  const std::string out = quote((folder / "demo").string());
  const struct {
    std::string arguments;
    int status;
  } cases[] = {{"--out", 2}, {"--out " + out + " --seconds", 2}, {"stray", 2}, {"--seconds 0 --out " + out, 2},
               {"--help", 0}};
  for (const auto& c : cases) {
    const Result result = run(quote(KELVARA_DEMO) + " " + c.arguments);
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_NE((c.status == 0 ? result.outputText : result.errorText).find("usage: kelvara-demo"), std::string::npos)
        << c.arguments << ": " << result.errorText;
    EXPECT_FALSE(fs::exists(folder / "demo" / "kelvara-demo.mp4")) << c.arguments;
  }
}

// A folder that already holds frames is left alone unless --overwrite is given; then the earlier
// frames go (a shorter render must not leave frames of the longer one behind) and nothing else.
TEST_F(RenderTest, PngFolderWithFramesNeedsOverwrite) {
  const fs::path frames = folder / "frames";
  ASSERT_EQ(run(render + " --out " + quote(frames.string())).status, 0);
  std::ofstream(frames / "notes.txt") << "mine";
  const std::string fifth = fileBytes(frames / "frame_00005.png");
  const auto count = [&] { return std::distance(fs::directory_iterator(frames), {}); };

  const Result refused = run(render + " --start 1 --out " + quote(frames.string()));
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.errorText.find("already holds 20 frames"), std::string::npos) << refused.errorText;
  EXPECT_NE(refused.errorText.find("--overwrite"), std::string::npos) << refused.errorText;
  // 20 frames and notes.txt make 21 entries; the refused run must leave both their number and
  // their content alone.
  EXPECT_EQ(count(), 21);
  EXPECT_EQ(fileBytes(frames / "frame_00005.png"), fifth);

  // Half a second at 10 frames per second gives 5 frames, numbered from 1 whatever --start is.
  // Frames 6 to 20 of the first run have to go.
  const Result replaced = run(render + " --start 1 --length 0.5 --overwrite --out " + quote(frames.string()));
  ASSERT_EQ(replaced.status, 0) << replaced.errorText;
  EXPECT_EQ(count(), 6) << "5 new frames and notes.txt";
  EXPECT_TRUE(fs::exists(frames / "frame_00005.png"));
  EXPECT_FALSE(fs::exists(frames / "frame_00006.png"));
  EXPECT_NE(fileBytes(frames / "frame_00005.png"), fifth) << "frames of the loud second";
}

// What the summary says is what the file holds: an odd size padded to even sides for H.264,
// and sound exactly as long as the pictures even when one frame outlasts the sound asked for.
TEST_F(RenderTest, VideoHoldsTheSizeAndLengthTheSummaryStates) {
  struct Case {
    std::string options;
    const char* sizeText;  // in the summary
    const char* probedSize;
    double seconds;        // of pictures and of sound
  };
  // At 10 frames per second 0.3 s is 3 frames. At 0.5 frames per second one frame lasts 2 s,
  // longer than the 0.5 s asked for, so picture and sound both become 2 s.
  const Case cases[] = {
      {"--size 1x1 --fps 10 --length 0.3", "at 2x2 (1x1 padded to even sides for H.264)", "2,2", 0.3},
      {"--size 160x120 --fps 0.5 --length 0.5", "at 160x120, 2.00 s with sound", "160,120", 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path video = folder / "sized.mp4";
    // Built afresh because `render` already carries a --size and --fps.
    const std::string command = quote(KELVARA_RENDER) + " --plugin " + quote(GRAMBEL_PATH) + " --audio " +
                                quote((folder / "song.wav").string()) + " " + c.options + " --out " + quote(video.string());
    const Result result = run(command);
    ASSERT_EQ(result.status, 0) << result.errorText;
    EXPECT_NE(result.outputText.find(c.sizeText), std::string::npos) << result.outputText;
    EXPECT_NE(probe(video, "codec_type,width,height").find(std::string("video,") + c.probedSize),
              std::string::npos);
    std::istringstream durations(probe(video, "codec_type,duration"));
    std::string line;
    int streams = 0;
    while (std::getline(durations, line)) {
      const double seconds = std::stod(line.substr(line.find(',') + 1));
      // AAC works in blocks of 1024 samples (23 ms).
      EXPECT_NEAR(seconds, c.seconds, 0.05) << line;
      ++streams;
    }
    // Without this count an empty answer from ffprobe would pass, since the loop would check
    // nothing.
    EXPECT_EQ(streams, 2);
    fs::remove(video);
  }
}

// Interrupted while writing a video: the unfinished file and the sound file go, and the program
// ends by the signal, as it would have without cleaning up.
TEST_F(RenderTest, InterruptedVideoLeavesNoFiles) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path video = folder / "long.mp4", partial = folder / "long.partial.mp4";
    // The demo music, 32 s: far longer than the wait for the first frames.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The program is started directly, not through run(), so that `child` is its own process id:
    // the signal reaches it and not a shell, and waitpid sees how it ended.
    if (child == 0) {
      const int quiet = open("/dev/null", O_WRONLY);  // no progress bar in the test's output
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      execl(KELVARA_RENDER, KELVARA_RENDER, "--plugin", GRAMBEL_PATH, "--size", "320x240",
            "--out", video.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit leaves without running the test program's exit
      // handlers or flushing its copied output buffers a second time.
      _exit(127);
    }
    // The program puts its process id into the sound file's name.
    const fs::path sound = fs::temp_directory_path() / ("kelvara-render-" + std::to_string(child) + ".wav");
    const auto started = std::chrono::steady_clock::now();
    // The partial file shows that writing has begun; after a signal sent earlier there might be
    // nothing to clean up. The wait gives up after 30 s.
    while (!fs::exists(partial) && std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(partial)) << "ffmpeg never started writing";
    EXPECT_TRUE(fs::exists(sound));
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A program that catches the signal and then ends through exit would fail here, whatever its
    // status.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    // Checked after waitpid, when the program has ended and its clean-up is over.
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(sound));
  }
}

// --cycle: renders through a program folder of their own, whose plug-in folder holds only the
// plug-ins of a case (the one-colour ones make the mixes visible).
class CycleRenderTest : public RenderTest {
 protected:
  static constexpr uint32_t Red = 0xE01008, Blue = 0x2050F0, FaultyColour = 0x406080;

  // A copy of kelvara-render beside a plug-in folder with `plugins` (paths) in it, playing the
  // demo music (32 s).
  std::string programWith(const std::vector<std::string>& plugins) {
    const fs::path program = folder / "program", sonique = program / "Plugins" / "Sonique Plugins";
    fs::remove_all(program);
    fs::create_directories(sonique);
    fs::copy_file(KELVARA_RENDER, program / "kelvara-render");
    for (const std::string& plugin : plugins) fs::copy_file(plugin, sonique / fs::path(plugin).filename());
    return quote((program / "kelvara-render").string());
  }
  static std::string faulty(const std::string& name) { return std::string(FAULTY_PLUGIN_DIR) + "/" + name + ".svp"; }

  // The colours of frame n's pixels (0xRRGGBB); empty when it cannot be read.
  static std::vector<uint32_t> colours(const fs::path& frames, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", n);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (frames / name).c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
      pixels.push_back(static_cast<uint32_t>(bytes[i]) << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
    return pixels;
  }
  // The one colour of every pixel of frame n, or 0xFFFFFFFF when they differ or it is unreadable.
  static uint32_t colourOf(const fs::path& frames, int n) {
    const std::vector<uint32_t> pixels = colours(frames, n);
    if (pixels.empty()) return 0xFFFFFFFF;
    for (uint32_t pixel : pixels)
      if (pixel != pixels.front()) return 0xFFFFFFFF;
    return pixels.front();
  }
};

uint8_t channel(uint32_t colour, int shift) { return static_cast<uint8_t>(colour >> shift); }

// Every channel strictly between the two colours' (where they differ): a mix of both.
bool between(uint32_t colour, uint32_t from, uint32_t to) {
  for (const int shift : {16, 8, 0}) {
    const int low = std::min(channel(from, shift), channel(to, shift)), high = std::max(channel(from, shift), channel(to, shift));
    const int got = channel(colour, shift);
    if (low == high ? got != low : got <= low || got >= high) return false;
  }
  return true;
}

// Red and blue, a change every 3 s at 10 frames a second: the same frames on every run, each
// change a fade through mixes moving steadily from one colour to the other, and the plug-ins
// shown listed with the second their change began.
TEST_F(CycleRenderTest, ChangesWithFadesAndGivesTheSameFramesEveryRun) {
  const std::string render = programWith({SOLID_RED_PATH, SOLID_BLUE_PATH}) +
                             " --plugin SolidRed --cycle 3 --size 20x14 --fps 10 --length 8 --out ";
  const fs::path first = folder / "first", second = folder / "second";
  const Result result = run(render + quote(first.string()));
  ASSERT_EQ(result.status, 0) << result.errorText;
  EXPECT_EQ(result.errorText, "");
  EXPECT_NE(result.outputText.find("80 frames of 3 plug-ins"), std::string::npos) << result.outputText;
  EXPECT_NE(result.outputText.find("kelvara-render: from 0.00 s: SolidRed.svp\n"
                                   "kelvara-render: from 3.00 s: SolidBlue.svp\n"
                                   "kelvara-render: from 6.00 s: SolidRed.svp\n"),
            std::string::npos)
      << result.outputText;
  ASSERT_EQ(run(render + quote(second.string())).status, 0);
  for (int n = 1; n <= 80; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", n);
    ASSERT_EQ(fileBytes(first / name), fileBytes(second / name)) << name;
  }
  EXPECT_FALSE(fs::exists(first / "frame_00081.png"));

  // Frame 31 is the change at 3 s: blue draws three pictures unseen, then 2 s of fade.
  for (const int n : {1, 30, 34}) EXPECT_EQ(colourOf(first, n), Red) << "frame " << n;
  for (const int n : {54, 60, 64}) EXPECT_EQ(colourOf(first, n), Blue) << "frame " << n;
  uint32_t previous = Red;
  for (int n = 35; n <= 53; ++n) {
    const uint32_t colour = colourOf(first, n);
    EXPECT_TRUE(between(colour, Red, Blue)) << "frame " << n << ": " << std::hex << colour;
    EXPECT_TRUE(between(colour, previous, Blue)) << "frame " << n << " nearer to blue than the one before";
    previous = colour;
  }
  EXPECT_TRUE(between(colourOf(first, 70), Blue, Red)) << "the change back at 6 s";
}

// A plug-in that fails at a change is skipped with one line for each change and the first one
// stays; one that fails once shown alone is replaced at once by another. The first plug-in
// failing before any change ends the render as it does without --cycle.
TEST_F(CycleRenderTest, APluginThatFailsIsSkippedOrReplacedAndTheRenderGoesOn) {
  struct Case {
    const char* trace;
    std::string plugin, other, options;
    int status;
    std::vector<const char*> lines;  // on stderr, in order, each a part of its line
    std::vector<std::pair<int, uint32_t>> frames;  // frame number, its colour
    bool firstListed = true;  // false: the first plug-in lies outside the plug-in folder
  };
  const Case cases[] = {
      {"does not load", SOLID_RED_PATH, faulty("CrashInQuery"), "--cycle 1 --length 3", 0,
       {"cannot change to \"", "cannot change to \""}, {{1, Red}, {15, Red}, {30, Red}}},
      {"crashes at its start", SOLID_RED_PATH, faulty("CrashInInitialise"), "--cycle 1 --length 3", 0,
       {"\"Crash In Initialise\" crashed (signal 11", "\"Crash In Initialise\" crashed (signal 11"},
       {{1, Red}, {15, Red}, {30, Red}}},
      // At 1 frame a second the fade is over in 3 + 2 frames: frames 6 to 9 of the faulty one,
      // shown alone from 10 s on, the 10th crashes and red takes over in that frame.
      {"crashes when shown alone", SOLID_RED_PATH, faulty("CrashInFrame10"), "--cycle 5 --fps 1 --length 16", 0,
       {"\"Crash In Frame 10\" crashed (signal 11: Segmentation fault) while drawing a frame, at 14.00 s; "
        "\"SolidRed\" takes over"},
       {{5, Red}, {11, FaultyColour}, {14, FaultyColour}, {15, Red}}},
      {"crashes when shown alone, none other listed", SOLID_RED_PATH, faulty("CrashInFrame10"),
       "--cycle 5 --fps 1 --length 16", 2,
       {"\"Crash In Frame 10\" crashed (signal 11: Segmentation fault) while drawing a frame, at 14.00 s",
        "kelvara-render: no plug-in could take over from CrashInFrame10.svp at 14.00 s"},
       {{5, Red}, {14, FaultyColour}}, false},
      {"is the first one", faulty("CrashInInitialise"), SOLID_RED_PATH, "--cycle 1 --length 3", 2,
       {"kelvara-render: CrashInInitialise.svp: crashed (signal 11"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    const fs::path out = folder / "frames";
    fs::remove_all(out);
    const std::vector<std::string> listed = c.firstListed ? std::vector{c.plugin, c.other} : std::vector{c.other};
    const Result result = run(programWith(listed) + " --plugin " + quote(c.plugin) +
                              " --size 16x12 --fps 10 " + c.options + " --out " + quote(out.string()));
    EXPECT_EQ(result.status, c.status) << result.errorText;
    EXPECT_EQ(linesOf(result.errorText), static_cast<long>(c.lines.size())) << result.errorText;
    std::istringstream lines(result.errorText);
    for (const char* expected : c.lines) {
      std::string line;
      std::getline(lines, line);
      EXPECT_EQ(line.rfind("kelvara-render: ", 0), 0u) << line;
      EXPECT_NE(line.find(expected), std::string::npos) << line;
    }
    for (const auto& [n, colour] : c.frames) EXPECT_EQ(colourOf(out, n), colour) << "frame " << n;
    if (c.status != 0) EXPECT_EQ(result.outputText, "") << "no summary after a failure";
  }
}

}  // namespace
