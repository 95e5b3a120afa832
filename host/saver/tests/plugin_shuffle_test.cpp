// The shuffle's timing and its choice among the files of a plug-in root (empty files: nothing is
// loaded to choose).
#include "plugin_shuffle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder with three plug-in files and one Winamp file, all
// empty. root_ ends in '/', so a relative name can be appended to it directly.
class PluginShuffle : public testing::Test {
 protected:
  void SetUp() override {
    std::string folder = (fs::temp_directory_path() / "kelvara-shuffle-XXXXXX").string();
    // mkdtemp writes the unique name over the XXXXXX in place, so folder has to be a mutable
    // string and holds the real path afterwards.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    root_ = folder + "/";
    for (const char* file : {"Sonique Plugins/Alpha.svp", "Sonique Plugins/Beta.svp",
                             "BassBox Plugins/Gamma.dll", "WinAmp Plugins/Classic.dll"}) {
      fs::create_directories(fs::path(root_ + file).parent_path());
      std::ofstream(root_ + file) << "";
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  // Every file `next` gives from `current` over many draws.
  std::set<std::string> choices(host::PluginShuffle& shuffle, const std::string& current) {
    std::set<std::string> seen;
    // The draws are random, so one proves little. With two equally likely candidates, the chance
    // that 200 draws miss one of them is about 2 in 2^200. The root is cut off so that results
    // compare with the short names in the cases.
    for (int i = 0; i < 200; ++i)
      if (const auto next = shuffle.next(root_ + current)) seen.insert(next->substr(root_.size()));
    return seen;
  }

  std::string root_;
};

TEST_F(PluginShuffle, ChoosesAnotherFileTheEngineOpensAmongAllOrTheTicked) {
  host::ShuffleSettings settings;
  settings.changePlugin = true;
  struct Case {
    const char* name;
    bool amongTicked;
    std::vector<std::string> ticked;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"all but the current and the Winamp kind", false, {"Sonique Plugins/Beta.svp"},
       {"Sonique Plugins/Beta.svp", "BassBox Plugins/Gamma.dll"}},
      {"the ticked", true, {"BassBox Plugins/Gamma.dll", "Sonique Plugins/Alpha.svp"},
       {"BassBox Plugins/Gamma.dll"}},
      {"a ticked Winamp file is not opened", true, {"WinAmp Plugins/Classic.dll", "Sonique Plugins/Beta.svp"},
       {"Sonique Plugins/Beta.svp"}},
      {"no ticked file left: all", true, {"Sonique Plugins/Gone.svp"},
       {"Sonique Plugins/Beta.svp", "BassBox Plugins/Gamma.dll"}},
  };
  // The current file is Alpha.svp in each case, which is why a ticked Alpha.svp is missing from
  // the expected set.
  for (const Case& c : cases) {
    settings.amongTicked = c.amongTicked;
    settings.ticked = c.ticked;
    host::PluginShuffle shuffle = host::PluginShuffle::fromSettings(settings, root_);
    EXPECT_EQ(choices(shuffle, "Sonique Plugins/Alpha.svp"), c.expected) << c.name;
  }
}

TEST_F(PluginShuffle, DueOncePerPeriodFromEachRestartAndNeverWhenOff) {
  host::ShuffleSettings settings;
  settings.everyMinutes = 2;
  EXPECT_FALSE(host::PluginShuffle::fromSettings(settings, root_).on()) << "off by default";
  EXPECT_FALSE(host::PluginShuffle::every(0, settings, root_).on()) << "a period of 0: never";

  settings.changePlugin = true;
  host::PluginShuffle shuffle = host::PluginShuffle::fromSettings(settings, root_);
  ASSERT_TRUE(shuffle.on());
  // 2 minutes * 60,000 ms = 120,000 ms.
  EXPECT_EQ(shuffle.periodMs(), 120'000);
  EXPECT_FALSE(shuffle.due(1'000'000)) << "not before the first restart";
  // A restart at 1000 makes the change due at 1000 + 120,000 = 121,000, that moment included.
  shuffle.restart(1000);
  EXPECT_FALSE(shuffle.due(120'999));
  EXPECT_TRUE(shuffle.due(121'000));
  // The next period counts from this restart: 121,000 + 120,000 = 241,000.
  shuffle.restart(121'000);
  EXPECT_FALSE(shuffle.due(240'999));
  EXPECT_TRUE(shuffle.due(241'000));
}

}  // namespace
