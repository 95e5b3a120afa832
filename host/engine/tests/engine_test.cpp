/*
 * Drives the engine through its BASS_SFX functions with small test plug-ins that write each call
 * they receive to a log. The fixture gives every test an empty home folder and points the settings
 * and the log there. Tests then compare the log lines with the expected calls, and the pixels
 * caught by two kinds of sink with what the plug-in draws. The clock, the host query and the
 * channels are shared by the whole process, so whatever a test sets must be taken back before its
 * local objects go away.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/bass_sfx.h"
#include "engine/clip_source.h"
#include "engine/song_title_query.h"

namespace fs = std::filesystem;

namespace {

// Each plug-in sits in a folder of its own name, which lets a test tell whether that very folder
// was made current.
std::string pluginPath(const std::string& name) {
  return std::string(TEST_PLUGIN_DIR) + "/" + name + "/" + name + ".svp";
}

// Keeps the frames shown to it, with a destination pitch wider than the picture.
class CapturingSink : public engine::PixelSink {
 public:
  // Called for each frame that the engine copies out; the pointer stays good until the next call
  // refills the buffer.
  uint32_t* beginFrame(int width, int height, int* pitch) override {
    width_ = width;
    pitch_ = width + 3;
    // The marker value shows which pixels the engine left unwritten, since a picture copied in
    // full replaces it everywhere except in the three extra columns.
    buffer_.assign(static_cast<size_t>(pitch_) * height, 0xDEADBEEF);
    *pitch = pitch_;
    return buffer_.data();
  }
  void endFrame() override { frames.push_back(buffer_); }
  // Indexes with the pitch of the latest beginFrame(), so after a resize only frames of the new
  // size can be read.
  uint32_t pixel(size_t frame, int x, int y) const { return frames[frame][y * pitch_ + x]; }

  std::vector<std::vector<uint32_t>> frames;

 private:
  int width_ = 0, pitch_ = 0;
  std::vector<uint32_t> buffer_;
};

// Memory that keeps its content, as a window's surface does; what it holds at each endFrame is
// kept as the frame shown. `renew()` replaces the memory, as a resized window does.
class KeepingSink : public engine::PixelSink {
 public:
  // Offers the engine memory to draw in directly. The third value is true only on the first call
  // after renew(), which is how the engine learns that the old picture is gone.
  engine::KeptFrame keptFrame(int width, int height) override {
    if (memory_.empty()) renew(width, height);
    const bool fresh = fresh_;
    fresh_ = false;
    return {memory_.data(), pitch_, fresh};
  }
  // A sink that offers kept memory must never be asked for a copy target, so being called at all
  // fails the test.
  uint32_t* beginFrame(int, int, int*) override {
    ADD_FAILURE() << "a sink with kept memory gets no copy";
    return nullptr;
  }
  void endFrame() override { frames.push_back(memory_); }
  void renew(int width, int height) {
    pitch_ = width + 3;
    memory_.assign(static_cast<size_t>(pitch_) * height, 0xDEADBEEF);
    // Stays set until the next keptFrame() reports it, so a replacement between two frames is not
    // missed.
    fresh_ = true;
  }
  uint32_t pixel(size_t frame, int x, int y) const { return frames[frame][y * pitch_ + x]; }
  const uint32_t* memory() const { return memory_.data(); }

  std::vector<std::vector<uint32_t>> frames;

 private:
  int pitch_ = 0;
  bool fresh_ = false;
  std::vector<uint32_t> memory_;
};

// Gives each test a private home folder and log, and puts the process-wide state back afterwards.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("kelvara-engine-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left, since the plug-in appends
    // to the log and old lines would spoil the comparison.
    fs::remove_all(home);
    fs::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    log = home / "calls.log";
    setenv("RECORDING_PLUGIN_LOG", log.c_str(), 1);
    // The engine makes the plug-in's folder current, so the starting folder has to be remembered
    // here.
    startFolder = fs::current_path();
  }
  void TearDown() override {
    // Leaves the home folder before it is deleted; a test that loads a plug-in from there has made
    // it the current one.
    fs::current_path(startFolder);
    // The clock set by a test refers to a local variable of that test, so it must not outlive it.
    engine::setClock({});
    fs::remove_all(home);
  }
  // Reads the log afresh at each call. A log that was never created gives an empty list, which is
  // how a test sees that a plug-in was not called.
  std::vector<std::string> calls() {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path home, log, startFolder;
};

// The whole log is compared, so an extra, missing or misplaced call fails, not only a wrong one.
TEST_F(EngineTest, FollowsTheCallOrderOfTheContract) {
  const std::string file = pluginPath("recording_v1");
  const HSFX handle = BASS_SFX_PluginCreateW(file.c_str(), nullptr, 32, 16, 0);
  ASSERT_NE(handle, 0u) << engine::lastError();
  EXPECT_STREQ(BASS_SFX_PluginGetNameW(handle), "Recording Plugin");
  EXPECT_EQ(BASS_SFX_PluginGetType(handle), BASS_SFX_SONIQUE);
  EXPECT_EQ(fs::current_path(), fs::path(file).parent_path()) << "the plug-in folder is current";

  uint32_t now = 1000;
  // A fixed clock makes the logged milliseconds exact: 1000 for the first frame and 1033 for the
  // second.
  engine::setClock([&] { return now; });
  EXPECT_TRUE(BASS_SFX_PluginStart(handle));
  EXPECT_TRUE(BASS_SFX_PluginStart(handle));  // a second start does not initialise again
  // No channel 12345 is registered, so the frame data is silence and both logged values are 0.
  EXPECT_TRUE(BASS_SFX_PluginRender(handle, 12345, nullptr));
  now = 1033;
  EXPECT_TRUE(BASS_SFX_PluginRender(handle, 12345, nullptr));
  EXPECT_TRUE(BASS_SFX_PluginFree(handle));

  // The settings path lies under XDG_CONFIG_HOME, which the fixture has pointed at the home
  // folder.
  const std::string settings = (home / "Vantrel/Kelvara/Plugins.ini").string();
  const std::vector<std::string> expected{
      "load " + settings,
      "initialise cwd=" + fs::path(file).parent_path().string(),
      "render 32x16 pitch 32",
      "frame ms=1000 wave0=0 spectrum8=0",
      "render 32x16 pitch 32",
      "frame ms=1033 wave0=0 spectrum8=0",
      "save " + settings,
      "deinitialise",
  };
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(BASS_SFX_PluginGetNameW(handle), nullptr) << "a freed handle is gone";
}

// Runs a version 1 and a version 0 plug-in with the same host query and checks that only the first
// one receives it, after its initialise and before its first render.
TEST_F(EngineTest, VersionOnePlugInsGetThePlayerObjectAfterInitialise) {
  engine::SongTitleQuery query;
  query.update(engine::SongTitle{"Night Drive", "The Testers"});
  engine::setHostQuery(&query);
  for (const char* name : {"recording_v1", "recording_v0_effects"}) {
    const HSFX handle = BASS_SFX_PluginCreateW(pluginPath(name).c_str(), nullptr, 4, 2, 0);
    ASSERT_NE(handle, 0u) << name;
    // There is no start call here; the first render loads the settings and initialises the plug-in
    // by itself.
    BASS_SFX_PluginRender(handle, 0, nullptr);
    BASS_SFX_PluginFree(handle);
  }
  // The query is a local object, so the engine must let go of it before the test returns.
  engine::setHostQuery(nullptr);
  std::vector<std::string> lines = calls();
  // Gives the position of the first matching line, or the number of lines when there is none, so a
  // result below lines.size() means the line was found.
  const auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  EXPECT_LT(at("initialise cwd=" + fs::path(pluginPath("recording_v1")).parent_path().string()),
            at("query title=Night Drive"));
  EXPECT_LT(at("query title=Night Drive"), at("render 4x2 pitch 4"));
  EXPECT_LT(at("query author=The Testers"), static_cast<long>(lines.size()));
  EXPECT_LT(at("query unknown=(null)"), static_cast<long>(lines.size()));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("query title", 0) == 0; }),
            1)
      << "only the version 1 plug-in is asked; a version 0 record has no such word";
  for (const auto& line : lines) EXPECT_EQ(line.find("past a version 0"), std::string::npos);
}

// Settings are loaded at the start and saved on free only after a start, so creating and freeing
// alone must leave the log empty.
TEST_F(EngineTest, FreeWithoutStartWritesNoSettingsAndFreeOfZeroIsAccepted) {
  EXPECT_TRUE(BASS_SFX_PluginFree(0));
  const HSFX handle = BASS_SFX_PluginCreateW(pluginPath("recording_v1").c_str(), nullptr, 100, 100, 0);
  ASSERT_NE(handle, 0u);
  EXPECT_TRUE(BASS_SFX_PluginFree(handle));
  EXPECT_TRUE(calls().empty()) << "a plug-in only listed by the scan is not driven";
}

// Each unusable file must give handle 0 and leave its own reason in lastError(). The broken
// plug-ins are real libraries that load but fail one check of the descriptor.
TEST_F(EngineTest, RefusesFilesThatAreNotUsablePlugins) {
  const fs::path text = home / "notalibrary.svp";
  std::ofstream(text) << "this is not a shared library";
  struct Case {
    std::string file;
    std::string reasonPart;
  };
  const Case cases[] = {
      {(home / "missing.svp").string(), "cannot load"},
      {text.string(), "cannot load"},
      {pluginPath("broken_no_query"), "no QueryModule"},
      {pluginPath("broken_null_descriptor"), "no descriptor"},
      {pluginPath("broken_version"), "unknown descriptor version 7"},
      {pluginPath("broken_no_name"), "no name"},
      {"", "no plug-in file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BASS_SFX_PluginCreateW(c.file.c_str(), nullptr, 100, 100, 0), 0u) << c.file;
    EXPECT_NE(engine::lastError().find(c.reasonPart), std::string::npos)
        << c.file << ": " << engine::lastError();
  }
  // Handle 0 is refused by render and has type -1, although freeing it is accepted.
  EXPECT_FALSE(BASS_SFX_PluginRender(0, 0, nullptr));
  EXPECT_EQ(BASS_SFX_PluginGetType(0), -1);
}

// One library format, two kinds: the file name says which folder kind it was found as.
TEST_F(EngineTest, KindFollowsTheFileName) {
  struct Case {
    const char* name;
    int32_t kind;
  };
  // The ending .dll counts in upper or lower case and chooses the second kind. A file called just
  // "dll" has no dot and so no ending, and stays with the first kind like other names.
  const Case cases[] = {{"Plain.svp", BASS_SFX_SONIQUE}, {"Box.dll", BASS_SFX_BBP},
                        {"UPPER.DLL", BASS_SFX_BBP},     {"dll", BASS_SFX_SONIQUE},
                        {"Other.so", BASS_SFX_SONIQUE}};
  for (const Case& c : cases) {
    const fs::path copy = home / c.name;
    // The same library is copied under each name, so only the name can make the difference.
    fs::copy_file(pluginPath("recording_v1"), copy);
    const HSFX handle = BASS_SFX_PluginCreateW(copy.c_str(), nullptr, 4, 4, 0);
    ASSERT_NE(handle, 0u) << c.name << ": " << engine::lastError();
    EXPECT_EQ(BASS_SFX_PluginGetType(handle), c.kind) << c.name;
    BASS_SFX_PluginFree(handle);
  }
}

// In this plug-in the words after loadSettings hold functions that log a telltale line, so reading
// past the end of the record and calling what is there would show in the log.
TEST_F(EngineTest, VersionZeroRecordIsReadOnlyUpToLoadSettings) {
  const HSFX handle =
      BASS_SFX_PluginCreateW(pluginPath("recording_v0_effects").c_str(), nullptr, 4, 2, 0);
  ASSERT_NE(handle, 0u);
  BASS_SFX_PluginRender(handle, 0, nullptr);
  BASS_SFX_PluginFree(handle);
  for (const auto& line : calls()) EXPECT_EQ(line.find("past a version 0"), std::string::npos);
  // The word that would be deinitialise in version 1 is not called, so the save stays the last
  // line.
  EXPECT_EQ(calls().back().rfind("save ", 0), 0u) << "saved, and nothing after it";
}

// The same pictures whether the frame is copied to the sink or drawn in the sink's own memory.
TEST_F(EngineTest, PictureIsKeptBetweenFramesAndFadedWhenAllowed) {
  struct Case {
    const char* plugin;
    bool fades;
    bool keptBySink;
  };
  // The first plug-in does not ask for fading and the second does; each runs once with a copying
  // sink and once with a sink that keeps its memory.
  for (const Case c : {Case{"recording_v1", false, false}, Case{"recording_v0_effects", true, false},
                       Case{"recording_v1", false, true}, Case{"recording_v0_effects", true, true}}) {
    SCOPED_TRACE(std::string(c.plugin) + (c.keptBySink ? ", drawn in the sink" : ", copied"));
    CapturingSink copying;
    KeepingSink keeping;
    // The two sink types have no common pointer type of their own, so one side is cast to the base
    // class to make the choice compile.
    engine::PixelSink* sink = c.keptBySink ? static_cast<engine::PixelSink*>(&keeping) : &copying;
    const HSFX handle = BASS_SFX_PluginCreateW(pluginPath(c.plugin).c_str(), sink, 4, 2, 0);
    ASSERT_NE(handle, 0u);
    for (int frame = 0; frame < 3; ++frame) BASS_SFX_PluginRender(handle, 0, nullptr);
    BASS_SFX_PluginFree(handle);
    const auto& frames = c.keptBySink ? keeping.frames : copying.frames;
    const auto pixel = [&](size_t frame, int x, int y) {
      return c.keptBySink ? keeping.pixel(frame, x, y) : copying.pixel(frame, x, y);
    };
    ASSERT_EQ(frames.size(), 3u);
    if (!c.fades) {
      // The plug-in adds 1 to pixel (0,0) at every render, so three renders over a kept picture
      // give 3. Pixel (1,0) is written only in the first frame and must survive.
      EXPECT_EQ(pixel(2, 0, 0), 3u) << "the buffer keeps its content";
      EXPECT_EQ(pixel(2, 1, 0), 0xFFFFFFFFu);
    } else {
      // Every byte, the top one too, loses a sixteenth rounded up per frame.
      EXPECT_EQ(pixel(0, 1, 0), 0xFFFFFFFFu);
      // 255 loses 16 and becomes 239 (0xEF); 239 loses 15 and becomes 224 (0xE0). Frame 0 is still
      // full white, so the fade shows only from the following frame on.
      EXPECT_EQ(pixel(1, 1, 0), 0xEFEFEFEFu);
      EXPECT_EQ(pixel(2, 1, 0), 0xE0E0E0E0u);
      EXPECT_EQ(pixel(2, 0, 0), 1u) << "1 fades to 0 before each further count";
    }
    // The picture is 4 wide and the pitch 7, so index 4 is the first pixel of the gap in the top
    // row.
    EXPECT_EQ(frames[0][4], 0xDEADBEEFu) << "the destination's gap is not written";
  }
}

TEST_F(EngineTest, AResizeKeepsTheOverlapAndRendersAtTheNewSize) {
  CapturingSink sink;
  const HSFX handle = BASS_SFX_PluginCreateW(pluginPath("recording_v1").c_str(), &sink, 4, 2, 0);
  ASSERT_NE(handle, 0u);
  BASS_SFX_PluginRender(handle, 0, nullptr);  // (0,0) counts 1, (1,0) white
  struct Case {
    int width, height;
    const char* rendered;  // what the plug-in is told next
    uint32_t counter;      // pixel (0,0) after that render
  };
  // The sizes follow one another on the same handle, so the counter goes on from the 1 of the
  // first render to 2, 3 and 4.
  const Case cases[] = {
      {6, 3, "render 6x3 pitch 6", 2},
      {0, -5, "render 1x1 pitch 1", 3},  // below 1 x 1 is taken as 1 x 1
      {5, 4, "render 5x4 pitch 5", 4},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(BASS_SFX_PluginResize(handle, c.width, c.height));
    BASS_SFX_PluginRender(handle, 0, nullptr);
    // Every render logs two lines, the size and then the frame data, so the size is the last but
    // one.
    EXPECT_EQ(calls()[calls().size() - 2], c.rendered);
    EXPECT_EQ(sink.pixel(sink.frames.size() - 1, 0, 0), c.counter) << "the overlap is kept";
  }
  // After 1 x 1 only (0,0) survived: the white pixel is gone, the new area is black.
  EXPECT_EQ(sink.pixel(sink.frames.size() - 1, 1, 0), 0u);
  // The far corner of the 5x4 picture lies outside the 1x1 overlap and must have been cleared.
  EXPECT_EQ(sink.pixel(sink.frames.size() - 1, 4, 3), 0u);
  BASS_SFX_PluginFree(handle);
  EXPECT_FALSE(BASS_SFX_PluginResize(handle, 10, 10)) << "a freed handle";
}

// The plug-in draws in the sink's memory (its pitch) instead of having its picture copied; when
// that memory is replaced the picture starts again from the engine's own (black) buffer rather
// than from whatever the new memory held.
TEST_F(EngineTest, SinkMemoryThatIsReplacedGetsThePictureBack) {
  KeepingSink sink;
  const HSFX handle = BASS_SFX_PluginCreateW(pluginPath("recording_v1").c_str(), &sink, 4, 2, 0);
  ASSERT_NE(handle, 0u);
  BASS_SFX_PluginRender(handle, 0, nullptr);
  BASS_SFX_PluginRender(handle, 0, nullptr);
  ASSERT_EQ(sink.pixel(1, 0, 0), 2u);
  // Fills the new memory with the marker and flags it as fresh, so a picture taken over from it by
  // mistake would be easy to see.
  sink.renew(4, 2);
  BASS_SFX_PluginRender(handle, 0, nullptr);
  BASS_SFX_PluginFree(handle);
  ASSERT_EQ(sink.frames.size(), 3u);
  EXPECT_EQ(sink.pixel(2, 0, 0), 1u) << "counted on from black, not from 0xDEADBEEF";
  // The plug-in never draws at (2,1), so black here can only come from the engine's own buffer.
  EXPECT_EQ(sink.pixel(2, 2, 1), 0u);
  EXPECT_EQ(sink.frames[2][4], 0xDEADBEEFu) << "the gap of the new memory is not written";
  const std::vector<std::string> lines = calls();
  // All three renders get pitch 7, the width 4 plus 3, the first one included.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "render 4x2 pitch 7"), 3)
      << "drawn with the sink's pitch";
}

TEST_F(EngineTest, FrameDataComesFromTheNamedChannel) {
  // A full-scale sine centred on bin 8 in the left channel, silence in the right.
  std::vector<float> stereo(2 * 44100);
  // Eight cycles fit in 512 samples, so the tone falls exactly on bin 8; the right channel stays
  // at its initial zero.
  for (size_t i = 0; i < stereo.size() / 2; ++i)
    stereo[2 * i] = static_cast<float>(std::sin(2 * M_PI * 8 * i / 512.0));
  engine::ClipSource clip(stereo);
  clip.setTime(500);
  // The registry holds a pointer to the local clip, so it is cleared again before the clip goes
  // away.
  engine::registerChannel(77, &clip);
  const HSFX handle = BASS_SFX_PluginCreateW(pluginPath("recording_v1").c_str(), nullptr, 2, 2, 0);
  BASS_SFX_PluginRender(handle, 77, nullptr);
  BASS_SFX_PluginRender(handle, 78, nullptr);  // an unknown channel is silence
  BASS_SFX_PluginFree(handle);
  engine::registerChannel(77, nullptr);

  std::vector<std::string> frames;
  // Cuts off the milliseconds, because no fixed clock is set in this test.
  for (const auto& line : calls())
    if (line.rfind("frame", 0) == 0) frames.push_back(line.substr(line.find(" wave0")));
  ASSERT_EQ(frames.size(), 2u);
  // At 500 ms, 22050 samples have passed, so the newest is 22049 and the 512-sample window starts
  // at 21538. That is 34 samples into a 64-sample cycle, which gives a wave0 of -25.
  const int64_t newest = 500 * 44100 / 1000 - 1;
  const long wave0 = std::lround(128 * std::sin(2 * M_PI * 8 * (newest - 511) / 512.0));
  // A full positive peak would round to 128, which a signed byte cannot hold, hence the cap at
  // 127.
  EXPECT_EQ(frames[0], " wave0=" + std::to_string(std::min(wave0, 127L)) + " spectrum8=255");
  EXPECT_EQ(frames[1], " wave0=0 spectrum8=0");
}

}  // namespace
