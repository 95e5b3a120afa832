// The saver hands its plug-ins the song the desktop's player plays: a real mpv with its MPRIS
// script on a private session bus, and a plug-in that asks for the title at every frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "player_on_private_bus.h"
#include "program_fixture.h"

namespace {

using namespace program_testing;

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class SongTitles : public Program {
 protected:
  // Waits until the plug-in's log holds `line` after the first `after` (or the limit passes);
  // the log.
  std::string waitForLine(const std::string& log, const std::string& line,
                          const std::string& after = "") {
    const auto until = std::chrono::steady_clock::now() + 30s;
    std::string text;
    while (std::chrono::steady_clock::now() < until) {
      text = readFile(log);
      const size_t start = text.find(after);
      if (start != std::string::npos && text.find(line + "\n", start) != std::string::npos) break;
      std::this_thread::sleep_for(100ms);
    }
    return text;
  }
};

TEST_F(SongTitles, ThePlayingSongReachesThePluginAndLeavesWithThePlayer) {
  if (const std::string missing = desktop_testing::missingPlayerPieces(); !missing.empty())
    GTEST_SKIP() << missing;
  desktop_testing::PlayerOnPrivateBus bus(home_.path());
  ASSERT_TRUE(bus.running()) << "the private session bus did not start";
  const std::string song = home_.path() + "/song.flac";
  ASSERT_EQ(desktop_testing::writeTaggedSong(song, "Harbour Lights \xC3\xA9t\xC3\xA9", "The Testers"),
            "");
  const std::string program = installWithPlugin(TITLE_PROBE_PLUGIN_PATH, "Probe.svp");
  const std::string log = home_.path() + "/plugin.log";
  environment_["RECORDING_PLUGIN_LOG"] = log;
  environment_["DBUS_SESSION_BUS_ADDRESS"] = bus.address();

  // Started before any player: no title; the player starts; the player quits.
  auto saver = std::make_unique<ChildProcess>(std::vector<std::string>{program, "/s"}, environment_);
  std::string text = waitForLine(log, "frame title=(null)");
  ASSERT_NE(text.find("frame title=(null)\n"), std::string::npos) << text << saver->wait(1ms).output;
  bus.play(song);
  text = waitForLine(log, "frame title=Harbour Lights \xC3\xA9t\xC3\xA9");
  EXPECT_NE(text.find("frame title=Harbour Lights \xC3\xA9t\xC3\xA9\n"), std::string::npos) << text;
  bus.stop();
  text = waitForLine(log, "frame title=(null)", "frame title=Harbour");
  const size_t shown = text.find("frame title=Harbour");
  EXPECT_TRUE(shown != std::string::npos && text.find("frame title=(null)\n", shown) != std::string::npos)
      << "the title goes with the player:\n" << text;

  view_->pressKey(0);
  const ProgramResult ended = saver->wait(QuickExit);
  ASSERT_TRUE(ended.finished);
  EXPECT_EQ(ended.status, 0) << ended.output;
}

}  // namespace
