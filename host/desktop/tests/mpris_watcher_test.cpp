// The watcher against a real player: mpv with its MPRIS script, on a private session bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "mpris_watcher.h"
#include "player_on_private_bus.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using desktop_testing::PlayerOnPrivateBus;

// Runs each test against a bus of its own. SetUp may skip before a folder or bus exists, and gtest
// still calls TearDown then, so the teardown has to cope with both being unset.
class MprisWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = desktop_testing::missingPlayerPieces(); !missing.empty())
      GTEST_SKIP() << missing;
    folder_ = fs::temp_directory_path() / ("kelvara-mpris-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    bus_ = std::make_unique<PlayerOnPrivateBus>(folder_);
    ASSERT_TRUE(bus_->running()) << "the private session bus did not start";
    // The address has to be in the environment before a test body builds its watcher, whose thread
    // starts at once.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
  }
  void TearDown() override {
    // Player and bus end before the folder goes, since the bus socket and the song being played
    // lie in it.
    bus_.reset();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  void writeSong(const std::string& path, const std::string& title, const std::string& artist) {
    const std::string error = desktop_testing::writeTaggedSong(path, title, artist);
    ASSERT_EQ(error, "");
  }

  // Waits until the query answers `key` with `expected` (or the limit passes); the last answer.
  static std::string waitForText(HostQuery& query, const char* key, const std::string& expected) {
    std::string last;
    // At most 150 tries with 100 ms between them, so about 15 seconds. A null answer is turned
    // into "(null)", which lets a caller also wait for a song to disappear.
    for (int i = 0; i < 150; ++i) {
      const char* text = query.getText(key);
      last = text ? text : "(null)";
      // Every poll gets a text of its own, so it is given back before the next one.
      if (text) query.releaseText(text);
      if (last == expected) break;
      std::this_thread::sleep_for(100ms);
    }
    return last;
  }

  fs::path folder_;
  std::unique_ptr<PlayerOnPrivateBus> bus_;
};

TEST_F(MprisWatcherTest, ReportsThePlayingSongAndItsEnd) {
  const std::string song = (folder_ / "song.flac").string();
  writeSong(song, "Lanterns Over Water", "Quiet Harbour");
  engine::SongTitleQuery query;
  desktop::MprisWatcher watcher(query);
  // After one full round the null answer below means that the bus was asked and had no player, not
  // that the thread had yet to look.
  watcher.waitForRounds(1);
  EXPECT_EQ(query.getText("currentsongtitle"), nullptr) << "no player yet";

  bus_->play(song);
  EXPECT_EQ(waitForText(query, "currentsongtitle", "Lanterns Over Water"), "Lanterns Over Water");
  EXPECT_EQ(waitForText(query, "currentsongauthor", "Quiet Harbour"), "Quiet Harbour");

  bus_->stop();  // the player quits: the song is gone
  EXPECT_EQ(waitForText(query, "currentsongtitle", "(null)"), "(null)");
}

TEST_F(MprisWatcherTest, HugeTitlesAreCut) {
  const std::string song = (folder_ / "long.flac").string();
  const std::string title(6000, 'x');
  writeSong(song, title, "A");
  engine::SongTitleQuery query;
  desktop::MprisWatcher watcher(query);
  bus_->play(song);
  // Each x is one byte, so the cut lands exactly on the limit. The wait compares the whole text;
  // the final check compares sizes only, which keeps a failure message short.
  const std::string expected(engine::SongTitleQuery::MaxTextBytes, 'x');
  EXPECT_EQ(waitForText(query, "currentsongtitle", expected).size(), expected.size());
}

TEST(MprisWatcherWithoutBus, StopsPromptlyAndAnswersNothing) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvara-bus", 1);
  const auto started = std::chrono::steady_clock::now();
  {
    engine::SongTitleQuery query;
    desktop::MprisWatcher watcher(query);
    // The second round can only come from a retry after the first failed connection, about one
    // 1000 ms interval later.
    watcher.waitForRounds(2);
    EXPECT_EQ(query.getText("currentsongtitle"), nullptr);
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // The watcher's scope has closed by now, so the 3 seconds cover the rounds and the stopping of
  // its thread.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

}  // namespace
