// The watcher against a real player: mpv with its MPRIS script, on a private session bus.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mpris_watcher.h"
#include "x_test_display.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* MpvScript = "/usr/lib/mpv-mpris/mpris.so";

// A few seconds of a quiet tone with title and artist tags.
void writeTaggedSong(const std::string& path, const std::string& title, const std::string& artist) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_set_string(file, SF_STR_TITLE, title.c_str());
  sf_set_string(file, SF_STR_ARTIST, artist.c_str());
  std::vector<float> samples(2 * 44100 * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.1f * std::sin(i * 0.02f);
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
  sf_close(file);
}

class MprisWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(MpvScript, R_OK) != 0 || access("/usr/bin/mpv", X_OK) != 0 ||
        access("/usr/bin/dbus-daemon", X_OK) != 0)
      GTEST_SKIP() << "mpv, its MPRIS script or dbus-daemon is not installed";
    folder_ = fs::temp_directory_path() / ("kelvara-mpris-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    address_ = "unix:path=" + (folder_ / "bus").string();
    bus_ = std::make_unique<host_testing::ChildProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=" + address_},
        std::map<std::string, std::string>{});
    for (int i = 0; i < 200 && !fs::exists(folder_ / "bus"); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(folder_ / "bus")) << "the private session bus did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  void TearDown() override {
    player_.reset();
    bus_.reset();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  void play(const std::string& song) {
    player_ = std::make_unique<host_testing::ChildProcess>(
        std::vector<std::string>{"/usr/bin/mpv", "--no-config", "--no-terminal", "--ao=null", "--vo=null",
                                 "--loop-file=inf", std::string("--script=") + MpvScript, song},
        std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", address_}});
  }

  // Waits until the query answers `key` with `expected` (or the limit passes); the last answer.
  static std::string waitForText(HostQuery& query, const char* key, const std::string& expected) {
    std::string last;
    for (int i = 0; i < 150; ++i) {
      const char* text = query.getText(key);
      last = text ? text : "(null)";
      if (text) query.releaseText(text);
      if (last == expected) break;
      std::this_thread::sleep_for(100ms);
    }
    return last;
  }

  fs::path folder_;
  std::string address_;
  std::unique_ptr<host_testing::ChildProcess> bus_, player_;
};

TEST_F(MprisWatcherTest, ReportsThePlayingSongAndItsEnd) {
  const std::string song = (folder_ / "song.flac").string();
  writeTaggedSong(song, "Lanterns Over Water", "Quiet Harbour");
  engine::SongTitleQuery query;
  desktop::MprisWatcher watcher(query);
  watcher.waitForRounds(1);
  EXPECT_EQ(query.getText("currentsongtitle"), nullptr) << "no player yet";

  play(song);
  EXPECT_EQ(waitForText(query, "currentsongtitle", "Lanterns Over Water"), "Lanterns Over Water");
  EXPECT_EQ(waitForText(query, "currentsongauthor", "Quiet Harbour"), "Quiet Harbour");

  player_.reset();  // the player quits: the song is gone
  EXPECT_EQ(waitForText(query, "currentsongtitle", "(null)"), "(null)");
}

TEST_F(MprisWatcherTest, HugeTitlesAreCut) {
  const std::string song = (folder_ / "long.flac").string();
  const std::string title(6000, 'x');
  writeTaggedSong(song, title, "A");
  engine::SongTitleQuery query;
  desktop::MprisWatcher watcher(query);
  play(song);
  const std::string expected(engine::SongTitleQuery::MaxTextBytes, 'x');
  EXPECT_EQ(waitForText(query, "currentsongtitle", expected).size(), expected.size());
}

TEST(MprisWatcherWithoutBus, StopsPromptlyAndAnswersNothing) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvara-bus", 1);
  const auto started = std::chrono::steady_clock::now();
  {
    engine::SongTitleQuery query;
    desktop::MprisWatcher watcher(query);
    watcher.waitForRounds(2);
    EXPECT_EQ(query.getText("currentsongtitle"), nullptr);
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

}  // namespace
