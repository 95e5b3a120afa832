/*
 * Loads the built plug-in as a shared library and drives it through its descriptor and its
 * exported API function, as a host would. Each test gets a temporary folder as current directory,
 * optionally puts scripts there, loads settings, initialises, and then renders frames whose
 * timestamps it makes up itself. Script requests take a second route: the API writes them to a
 * request block in shared memory, which the tests read directly or let the renderer serve, once
 * with the request coming from another process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "plugin_harness.h"
#include "request_block.h"
#include "tavrix_api.h"
#include "tavrix_test_support.h"

extern char** environ;

namespace tavrix {
namespace {

using ::testing_support::Picture;
using ::testing_support::PluginLibrary;
using testing_support::TemporaryFolder;

// The plug-in loaded with a folder of its own as the current directory (where its script folders
// are looked for), as the engine does.
class TavrixPlugin : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so the old directory is recorded and the
  // library loaded from TAVRIX_PATH before the current directory changes. A relative library path
  // therefore still works.
  TavrixPlugin() : previousFolder(std::filesystem::current_path()) {
    std::filesystem::current_path(folder.path());
  }
  // The body of a destructor runs before its members are destroyed, so the process has left the
  // temporary folder by the time that folder's own destructor runs.
  ~TavrixPlugin() override { std::filesystem::current_path(previousFolder); }

  // Settings are loaded before initialise, and scripts a test brings along are written before this
  // call. The text goes under the section heading as it stands, one "name=value" to a line.
  void start(const std::string& settings) {
    const std::string file = folder.file("settings.ini", "[Tavrix]\n" + settings);
    plugin.loadSettings(file.c_str());
    plugin.initialise();
  }

  std::string apiAnswer(uint32_t type, const char* data, int32_t& status) {
    char result[TavrixApiResultSize];
    // Filled with a non-zero byte so that the answer ends at a terminator the API wrote itself,
    // not at a zero that happened to be in the buffer.
    std::memset(result, 'x', sizeof result);
    status = api(type, data, result);
    return result;
  }

  TemporaryFolder folder;
  std::filesystem::path previousFolder;
  PluginLibrary library{TAVRIX_PATH};
  // Both this reference and the function pointer below come out of library, so library has to be
  // declared before them and destroyed after them.
  PluginDescriptor& plugin = library.descriptor();
  TavrixApiFunction api = reinterpret_cast<TavrixApiFunction>(library.symbol(TavrixApiSymbol));
};

TEST_F(TavrixPlugin, Descriptor) {
  EXPECT_EQ(plugin.version, 2u);
  EXPECT_STREQ(plugin.name, "Tavrix");
  EXPECT_EQ(plugin.requiredData, static_cast<uint32_t>(RequireWaveform | RequireSpectrum));
  EXPECT_TRUE(plugin.initialise && plugin.render && plugin.saveSettings && plugin.loadSettings &&
              plugin.deinitialise && plugin.clicked && plugin.receiveQueryInterface);
  ASSERT_NE(api, nullptr) << "TavrixAPI is exported by name";
  EXPECT_EQ(plugin.receiveQueryInterface(nullptr), 0);
}

TEST_F(TavrixPlugin, ApiAnswers) {
  const std::string good = folder.file("good.tms", "(declare move (set $srcx 0))");
  const std::string bad = folder.file("bad.tms", "(declare init (foo))\n");
  const std::string late = folder.file("late.tcs", "\n\n(declare color (set $r 1)\n");
  const std::string longName(300, 'n');
  // Type 0 checks a script file and gives its verdict; types 16 to 19 ask for the next script of a
  // kind. For those the status tells that the type was recognised, not that a name was queued: the
  // long name and the null one also answer 0, and only the block shows the difference.
  const struct {
    uint32_t type;
    const char* data;
    int32_t status;
    const char* answer;
  } cases[] = {
      {0, good.c_str(), 0, "File Passed"},
      {0, bad.c_str(), -1, "Error: 1: Invalid function 'foo'\n"},
      {0, late.c_str(), -1, "Error: 3: Unexpected end of file\n"},
      {0, "missing.tms", -1, "Invalid File (could not open)"},
      {0, folder.path().c_str(), -1, "Invalid File (could not open)"},
      {0, nullptr, -1, "Invalid File (could not open)"},
      {16, "a.tms", 0, "Next Move Script Set"},
      {17, longName.c_str(), 0, "Next Color Script Set"},
      {18, "a.tws", 0, "Next Waveform Script Set"},
      {19, nullptr, 0, "Next Particle Script Set"},
      {1, "a.tms", -1, "Unknown API function"},
      {20, "a.tms", -1, "Unknown API function"},
      {0xFFFFFFFF, nullptr, -1, "Unknown API function"},
  };
  RequestBlock block;
  // The block has to be empty before the calls, since the checks after the loop depend on exact
  // pending counts.
  testing_support::OpenEmptyRequestBlock(block);
  for (const auto& c : cases) {
    int32_t status = 0;
    EXPECT_EQ(apiAnswer(c.type, c.data, status), c.answer) << c.type << " " << (c.data ? c.data : "null");
    EXPECT_EQ(status, c.status) << c.type;
    EXPECT_EQ(api(c.type, c.data, nullptr), c.status) << "without a result buffer";
  }
  EXPECT_EQ(block.take(ScriptKind::Move), "a.tms");
  EXPECT_EQ(block.take(ScriptKind::Move), "a.tms") << "queued twice: with and without a result";
  EXPECT_FALSE(block.pending(ScriptKind::Color)) << "a 300-character name is not queued";
  EXPECT_EQ(block.take(ScriptKind::Waveform), "a.tws");
  EXPECT_FALSE(block.pending(ScriptKind::Particle));
}

TEST_F(TavrixPlugin, EveryShippedScriptCompiles) {
  // The library is meant to keep an hour of the saver varied: at least this many of each kind.
  std::map<std::string, int> scripts = {{"Moves", 0}, {"Color", 0}, {"WaveForm", 0}, {"Particle", 0}};
  const std::map<std::string, int> fewest = {{"Moves", 16}, {"Color", 12}, {"WaveForm", 12}, {"Particle", 8}};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TAVRIX_SCRIPT_LIBRARY)) {
    if (!entry.is_regular_file()) continue;
    int32_t status = -1;
    EXPECT_EQ(apiAnswer(CheckScript, entry.path().c_str(), status), "File Passed") << entry.path();
    EXPECT_EQ(status, 0) << entry.path();
    // Indexing with an unknown folder name adds a new key, so a script in a fifth folder makes the
    // map larger than the list of minimums. The size check at the end relies on this.
    ++scripts[entry.path().parent_path().filename().string()];
  }
  for (const auto& [folder, count] : fewest) {
    // These keys were all put in at the start, so this lookup adds none and cannot disturb the
    // size check that follows.
    EXPECT_GE(scripts[folder], count) << "scripts in " << TAVRIX_SCRIPT_LIBRARY << "/" << folder;
  }
  EXPECT_EQ(scripts.size(), fewest.size()) << "a script outside the four folders is never loaded";
}

TEST_F(TavrixPlugin, DrawsMovingColouredPicturesFromTheBuiltInScripts) {
  start("Disable Tavrix Title Screen (True-False)=True\n");
  // A pitch of 163 leaves three pixels after each row of 160 that belong to the caller and must
  // keep their contents.
  Picture picture(160, 120, 163);
  std::vector<uint32_t> previous;
  for (int frame = 0; frame < 40; ++frame) {
    FrameData data = ::testing_support::sineFrame(frame * 33, 2 + frame % 3, 100, 80);
    // Taken before the render, so after the loop this holds the result of frame 38 while last
    // holds that of frame 39. The argument 2 + frame % 3 was 4 for the one and 2 for the other, so
    // their input differed.
    previous = picture.visible();
    ASSERT_EQ(picture.render(plugin, data), 1);
  }
  const std::vector<uint32_t> last = picture.visible();
  const std::set<uint32_t> colours(last.begin(), last.end());
  EXPECT_GT(colours.size(), 10u) << "the waveform's trails in many shades";
  EXPECT_GT(std::count_if(last.begin(), last.end(), [](uint32_t c) { return c != 0; }), 300);
  EXPECT_NE(last, previous) << "the picture moves";
  EXPECT_TRUE(picture.outsideUntouched());
}

// One plug-in through a run of size changes (a resized window, a moved letter box, the title
// screen on and off), each size with a pitch of its own, the overlay up and a particle chance at
// every frame: maps, pictures and masks made for one size must never be used at the next, and
// the bars stay black.
TEST_F(TavrixPlugin, FollowsEverySizeAndPitchInOneRun) {
  folder.file("Particle/dots.tps",
              "(declare init (set $numParticles 20))\n"
              "(declare particle (set $x (- (* $particle 0.1) 1)) (set $y 0.5) (set $size 0.05))");
  const struct {
    const char* letterBox;
    bool titleScreen;
  } settings[] = {{"100", true}, {"10", false}, {"56", true}};
  const struct {
    int width, height, pitch;
  } sizes[] = {{1, 1, 1},    {2, 1, 9},   {3, 2, 8},   {1, 300, 4},   {300, 1, 301},
               {9, 5, 16},   {17, 9, 29}, {160, 120, 163}, {40, 300, 40}, {1, 1, 3},
               {640, 360, 700}, {64, 48, 64}};
  // Time runs on through every size and setting instead of starting again at 0: 3 x 12 x 4 frames
  // of 700 ms reach 100800.
  uint32_t now = 0;
  for (const auto& s : settings) {
    const std::string file = folder.file(
        "sizes.ini", std::string("[Tavrix]\nLetter Box Percentage (10-100)=") + s.letterBox +
                         "\nParticle Chance per Frame (0-100)=100\n" +
                         "Disable Tavrix Title Screen (True-False)=" +
                         (s.titleScreen ? "False" : "True") + "\n");
    plugin.loadSettings(file.c_str());
    // The same plug-in is set up again without deinitialise in between, so whatever it kept from
    // the last 64 x 48 frame is still around when the next round starts at 1 x 1.
    plugin.initialise();
    for (const auto& size : sizes) {
      // The picture starts in a colour that is not black, so a bar the plug-in forgot to paint
      // shows up as 0x123456 and fails the check for 0.
      Picture picture(size.width, size.height, size.pitch, 0x123456);
      for (int frame = 0; frame < 4; ++frame) {
        // Clicking after the first frame means that each size is rendered both before and after
        // the click.
        if (frame == 1) plugin.clicked(0, 0, 1);
        FrameData data = ::testing_support::sineFrame(now += 700, 3, 100, 90);
        ASSERT_EQ(picture.render(plugin, data), 1);
      }
      const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) +
                               " pitch " + std::to_string(size.pitch) + ", letter box " + s.letterBox;
      EXPECT_TRUE(picture.outsideUntouched()) << what;
      const Geometry g = FrameGeometry(nullptr, size.width, size.height, size.pitch, std::atoi(s.letterBox));
      for (int y = 0; y < size.height; ++y) {
        // Rows from g.top up to, but not including, g.top + g.height belong to the picture; the
        // rest are bars. For a picture row the inner loop ends before its first pixel.
        const bool bar = y < g.top || y >= g.top + g.height;
        for (int x = 0; x < size.width && bar; ++x) {
          ASSERT_EQ(picture.at(x, y), 0u) << what << ": bar pixel " << x << "," << y;
        }
      }
    }
  }
}

// Runs the helper that calls TavrixAPI in a process of its own; its output and exit status.
std::pair<std::string, int> callFromAnotherProcess(uint32_t type, const std::string& data) {
  // The process id keeps test programs that run at the same time from writing to one another's
  // output file.
  const std::string output = (std::filesystem::temp_directory_path() /
                              ("tavrix-api-" + std::to_string(getpid()) + ".txt")).string();
  const std::string type_text = std::to_string(type);
  // posix_spawn wants pointers to non-const characters but does not write through them, hence the
  // casts. The list must end with a null pointer, and type_text is a named variable because its
  // characters have to live until the call.
  char* const arguments[] = {const_cast<char*>(TAVRIX_API_CALL), const_cast<char*>(TAVRIX_PATH),
                             const_cast<char*>(type_text.c_str()), const_cast<char*>(data.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opens the file as descriptor 1 in the child only, so the helper's standard output lands there
  // while the test's own output stays where it was.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  // Passing environ hands on the variable that names the request block, so that the child opens
  // the same block as the plug-in in this process.
  const int spawned = posix_spawn(&child, TAVRIX_API_CALL, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  // If the spawn fails this value stays. With all its bits set it does not count as a normal exit,
  // so the function returns -1, as it does for a child ended by a signal.
  int status = -1;
  // The wait comes before the file is read; otherwise the text could be missing or cut short.
  if (spawned == 0) waitpid(child, &status, 0);
  std::ifstream in(output);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(output);
  return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(TavrixPlugin, ServesAColourRequestQueuedByAnotherProcess) {
  folder.file("Color/red.tcs", "(declare color (set $r 1))");
  folder.file("Color/blue.requested", "(declare color (set $b 1))");  // in no list: no *.tcs
  // 36000 tenths of a second are an hour of hold, while the test covers 3.3 seconds of frame time.
  // A change of colour can therefore come only from the request.
  start("Colormap Hold Time (1/10ths of seconds)=36000\nColormap Fade Time (1/10ths of seconds)=10\n");
  Picture picture(64, 48);
  FrameData data = ::testing_support::sineFrame(0, 3, 90, 60);
  const auto allPixels = [&](uint32_t colour) {
    const auto pixels = picture.visible();
    return std::all_of(pixels.begin(), pixels.end(), [&](uint32_t c) { return c == colour; });
  };
  picture.render(plugin, data);
  ASSERT_TRUE(allPixels(0xFF0000)) << "the only listed colour script";

  const auto [answer, status] = callFromAnotherProcess(NextColorScript, "blue.requested");
  EXPECT_EQ(answer, "Next Color Script Set");
  EXPECT_EQ(status, 0);
  // The request ends the hold at once; the fade lasts 0.5 to 1.5 s of frame time.
  bool blue = false;
  // 100 frames of 33 ms reach 3300 ms, well past the longest fade of 1.5 s. The loop stops at the
  // first picture that is pure blue; the mixed colours during the fade do not count.
  for (int frame = 1; frame <= 100 && !blue; ++frame) {
    data.milliseconds = frame * 33;
    picture.render(plugin, data);
    blue = allPixels(0x0000FF);
  }
  EXPECT_TRUE(blue) << "the requested script took over";
}

}  // namespace
}  // namespace tavrix
