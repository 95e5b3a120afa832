// The plug-in scan over the plug-ins built in this tree, and which stored paths it stands for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <filesystem>

#include "engine/bass_sfx.h"
#include "plugin_harness.h"
#include "plugin_probe.h"
#include "platform/file_search.h"
#include "catalog/scan_cache.h"
#include "settings_fixture.h"

namespace fs = std::filesystem;

namespace {

using host_testing::SettingsFixture;

// The display name a plug-in file reports, read straight from its descriptor.
std::string descriptorName(const std::string& file) {
  testing_support::PluginLibrary library(file);
  return library.descriptor().name;
}

std::vector<std::string> builtPlugins(const std::string& folder, const char* mask) {
  std::vector<std::string> names;
  for (const auto& entry : platform::listDirectory(std::string(KELVARA_PLUGIN_TREE) + "/" + folder, mask))
    if (!entry.isDirectory) names.push_back(entry.name);
  return names;
}

class PluginScan : public SettingsFixture {
 protected:
  int find(const host::TFormSettings& form, const std::string& fileName) {
    const auto& items = form.ListViewPlugins.Items;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].Data.FileName == fileName) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(PluginScan, ListsTheBuiltPluginsWithNamesAndKinds) {
  const std::vector<std::string> sonique = builtPlugins("Sonique Plugins", "*.svp");
  std::vector<std::string> bassBox = builtPlugins("BassBox Plugins", "*.dll");
  ASSERT_FALSE(sonique.empty()) << "no plug-in built in " << KELVARA_PLUGIN_TREE;
  fs::copy(KELVARA_PLUGIN_TREE, programFolder + "Plugins", fs::copy_options::recursive);
  const std::string soniqueFolder = programFolder + "Plugins/Sonique Plugins/";
  // One library format: a Sonique plug-in copied into the BassBox folder lists as BassBox.
  copyPluginFile(soniqueFolder + sonique.front(), "BassBox Plugins/Zz Copied.dll");
  bassBox.push_back("Zz Copied.dll");
  // A plug-in in a sub-folder, files that are no plug-in, a pipe and a link back up.
  copyPluginFile(soniqueFolder + sonique.back(), "Sonique Plugins/Nested/Copy.svp");
  addPluginFile("Sonique Plugins/Broken.svp");
  addPluginFile("Sonique Plugins/Empty.svp", "");
  ASSERT_EQ(mkfifo((soniqueFolder + "Pipe.svp").c_str(), 0600), 0);
  fs::create_directory_symlink("..", soniqueFolder + "Nested/Up");
  addPluginFile("WinAmp Plugins/Classic.Vis.dll");
  addPluginFile("WinAmp Plugins/readme.txt");

  auto form = openForm();
  const auto& items = form->ListViewPlugins.Items;
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].Data.FileName, soniqueFolder + "Nested/Copy.svp") << "sub-folders first";
  EXPECT_EQ(items[0].Caption, descriptorName(soniqueFolder + sonique.back()));

  int lastSonique = 0;
  for (const std::string& file : sonique) {
    const int index = find(*form, soniqueFolder + file);
    ASSERT_GE(index, 1) << file << " is not listed after the nested copy";
    EXPECT_EQ(items[index].Caption, descriptorName(soniqueFolder + file)) << file;
    EXPECT_EQ(items[index].SubItems, (std::vector<std::string>{"Sonique"})) << file;
    EXPECT_EQ(items[index].Data.PluginType, BASS_SFX_SONIQUE) << file;
    lastSonique = std::max(lastSonique, index);
  }
  for (const char* rejected : {"Broken.svp", "Empty.svp", "Pipe.svp"})
    EXPECT_EQ(find(*form, soniqueFolder + rejected), -1) << rejected;

  const int winamp = find(*form, programFolder + "Plugins/WinAmp Plugins/Classic.Vis.dll");
  ASSERT_GT(winamp, lastSonique) << "the Winamp folder is scanned second";
  EXPECT_EQ(items[winamp].Caption, "Classic.Vis");
  EXPECT_EQ(items[winamp].SubItems, (std::vector<std::string>{"Winamp"}));
  EXPECT_EQ(items[winamp].Data.PluginType, BASS_SFX_WINAMP);

  for (const std::string& file : bassBox) {
    const std::string path = programFolder + "Plugins/BassBox Plugins/" + file;
    const int index = find(*form, path);
    ASSERT_GT(index, winamp) << file;
    EXPECT_EQ(items[index].Caption, descriptorName(path)) << file;
    EXPECT_EQ(items[index].SubItems, (std::vector<std::string>{"BassBox"})) << file;
    EXPECT_EQ(items[index].Data.PluginType, BASS_SFX_BBP) << file;
  }
  EXPECT_EQ(items.size(), sonique.size() + bassBox.size() + 2);

  // Selecting enables "Config..." for the Winamp kind only.
  form->SelectPlugin(winamp);
  EXPECT_TRUE(form->ButtonConfig.Enabled);
  form->SelectPlugin(0);
  EXPECT_FALSE(form->ButtonConfig.Enabled);
}

// Two plug-ins with one name both appear; the stored name picks the first, and so does the
// stored file.
TEST_F(PluginScan, DuplicateNamesBothListedStoredNamePicksTheFirst) {
  const std::vector<std::string> sonique = builtPlugins("Sonique Plugins", "*.svp");
  ASSERT_FALSE(sonique.empty());
  const std::string built = std::string(KELVARA_PLUGIN_TREE) + "/Sonique Plugins/" + sonique[0];
  copyPluginFile(built, "Sonique Plugins/A.svp");
  copyPluginFile(built, "Sonique Plugins/B.svp");
  writeSettings("[Settings]\nActivePlugin=" + descriptorName(built) + "\n");
  auto form = openForm();
  ASSERT_EQ(form->ListViewPlugins.Items.size(), 2u);
  form->LoadSettings(false);
  ASSERT_EQ(form->ListViewPlugins.ItemIndex(), 0);
  EXPECT_EQ(form->ListViewPlugins.Selected()->Data.FileName,
            programFolder + "Plugins/Sonique Plugins/A.svp");
  // Saving the second stores the file that loading the name picks: the first.
  form->SelectPlugin(1);
  ASSERT_TRUE(form->SaveSettings());
  EXPECT_NE(readSettings().find("\nActivePluginFile=" + programFolder +
                                "Plugins/Sonique Plugins/A.svp\n"),
            std::string::npos)
      << readSettings();
}

// A stored plug-in path counts only where the scan would find that file.
TEST(PluginFolders, ScannedFolderOfAcceptsOnlyWhatTheScanFinds) {
  const std::string root = "/opt/kelvara/Plugins/";
  struct Case {
    std::string file;
    const char* folder;  // null: not a scanned file
  };
  const Case cases[] = {
      {root + "Sonique Plugins/Grambel.svp", "Sonique Plugins"},
      {root + "Sonique Plugins/Nested/Deeper/Copy.SVP", "Sonique Plugins"},
      {root + "BassBox Plugins/Brellow.dll", "BassBox Plugins"},
      {root + "WinAmp Plugins/Classic.dll", "WinAmp Plugins"},
      {root + "Window Media Player Plugins/Media.dll", "Window Media Player Plugins"},
      {root + "Sonique Plugins/Brellow.dll", nullptr},
      {root + "BassBox Plugins/Grambel.svp", nullptr},
      {root + "Sonique Plugins/../../../../tmp/Evil.svp", nullptr},
      {root + "Sonique Plugins/./Grambel.svp", nullptr},
      {root + "Sonique Plugins//Grambel.svp", nullptr},
      {root + "Sonique Plugins/", nullptr},
      {root + "Sonique Plugins/Nested/", nullptr},
      {root + "Other Plugins/Grambel.svp", nullptr},
      {root + "Grambel.svp", nullptr},
      {"/tmp/Sonique Plugins/Grambel.svp", nullptr},
      {"Sonique Plugins/Grambel.svp", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const host::PluginFolder* folder = host::scannedFolderOf(root, c.file);
    EXPECT_EQ(folder ? folder->subFolder : "(none)", std::string(c.folder ? c.folder : "(none)"))
        << c.file;
  }
}

// Plug-in files that crash, abort or hang while loading lie beside good ones: the scan lists the
// good ones, and the second scan takes what it learnt from the cache instead of opening the
// files that crashed again, until a file changes. A damaged cache is ignored and written anew.
TEST_F(PluginScan, FaultyFilesAreLeftOutAndWhatWasLearntIsCached) {
  const std::string good = std::string(KELVARA_PLUGIN_TREE) + "/Sonique Plugins/Grambel.svp";
  copyPluginFile(good, "Sonique Plugins/Grambel.svp");
  for (const char* faulty : {"CrashInQuery", "AbortInQuery", "HangInQuery"})
    copyPluginFile(std::string(FAULTY_PLUGIN_DIR) + "/" + faulty + ".svp",
                   std::string("Sonique Plugins/") + faulty + ".svp");
  copyPluginFile(std::string(FAULTY_PLUGIN_DIR) + "/CrashInFrame10.svp",
                 "BassBox Plugins/CrashInFrame10.dll");
  const auto captions = [](const host::TFormSettings& form) {
    std::vector<std::string> names;
    for (const auto& item : form.ListViewPlugins.Items) names.push_back(item.Caption);
    return names;
  };
  const std::vector<std::string> expected = {descriptorName(good), "Crash In Frame 10"};

  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(captions(*openForm()), expected);
  const auto firstScan = std::chrono::steady_clock::now() - started;
  EXPECT_GE(firstScan, std::chrono::milliseconds(isolation::ProbeLimitMs)) << "the hang was waited for";
  const std::string cacheFile = root + "/cache/Vantrel/Kelvara/plugin-scan.cache";
  ASSERT_TRUE(fs::exists(cacheFile));

  // The crash and the abort are verdicts; the hang, seen once, is tried again.
  testing::internal::CaptureStderr();
  EXPECT_EQ(captions(*openForm()), expected);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("CrashInQuery.svp left out"), std::string::npos) << said;
  EXPECT_EQ(said.find("AbortInQuery.svp left out"), std::string::npos) << said;
  EXPECT_NE(said.find("HangInQuery.svp left out this time"), std::string::npos) << said;

  // What the cache says is what the list shows, as long as size and time match.
  const auto readCache = [&] {
    std::ifstream in(cacheFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string cached = readCache();
  const size_t name = cached.find("\tCrash In Frame 10\n");
  ASSERT_NE(name, std::string::npos) << cached;
  cached.replace(name, std::strlen("\tCrash In Frame 10\n"), "\tName From The Cache\n");
  std::ofstream(cacheFile, std::ios::binary) << cached;
  EXPECT_EQ(captions(*openForm()), (std::vector<std::string>{descriptorName(good), "Name From The Cache"}));

  // A changed file is opened again.
  const fs::path changed = programFolder + "Plugins/BassBox Plugins/CrashInFrame10.dll";
  fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(2));
  EXPECT_EQ(captions(*openForm()), expected);

  // Damaged caches: ignored, the files opened again, the cache rewritten whole. (Without the
  // hanging file, which has been shown already: each of its openings takes the whole limit.)
  fs::remove(programFolder + "Plugins/Sonique Plugins/HangInQuery.svp");
  // (A bad size; a time-out without its count.)
  for (const std::string& damage :
       {cached.substr(0, cached.size() / 2),
        std::string("Kelvara plug-in scan 2\n/a\tx\t1\tusable\t0\t0\t0\tA\n"),
        std::string("Kelvara plug-in scan 2\n/a\t1\t1\ttimed-out\t0\t0\t0\tA\n")}) {
    std::ofstream(cacheFile, std::ios::binary | std::ios::trunc) << damage;
    EXPECT_EQ(captions(*openForm()), expected) << damage;
    EXPECT_NE(readCache().find("\tCrash In Frame 10\n"), std::string::npos) << "rewritten";
    EXPECT_EQ(readCache().find("\tName From The Cache"), std::string::npos);
  }
}

// A time-out is a verdict only after several scans in a row; a crash or a refusal at once. Each
// list is the outcomes of successive scans of one unchanged file (each scan a cache of its own,
// read from the file the one before wrote); `opened` says whether each scan had to open it.
TEST(PluginScanCache, ATimeOutKeepsAFileOutOnlyAfterSeveralScansInARow) {
  using Outcome = isolation::PluginProbe::Outcome;
  struct Case {
    const char* name;
    std::vector<Outcome> outcomes;  // what opening the file shows at each scan that opens it
    std::vector<bool> opened;       // per scan
  };
  const Outcome T = Outcome::TimedOut, U = Outcome::Usable, C = Outcome::Crashed,
                R = Outcome::Refused;
  const Case cases[] = {
      {"slow once, then answers", {T, U}, {true, true, false, false}},
      {"hangs", {T, T, T}, {true, true, true, false, false}},
      {"an answer starts the count again", {T, T, U}, {true, true, true, false}},
      {"answers", {U}, {true, false, false}},
      {"crashes", {C}, {true, false, false}},
      {"refused", {R}, {true, false}},
  };
  for (const Case& c : cases) {
    const std::string file =
        (fs::temp_directory_path() / ("kelvara-scan-cache-" + std::to_string(getpid()))).string();
    fs::remove(file);
    const host::FileStamp stamp{1234, 5678};
    const std::string plugin = "/nowhere/Plugins/Sonique Plugins/Slow.svp";
    size_t next = 0;
    for (size_t scan = 0; scan < c.opened.size(); ++scan) {
      host::PluginScanCache cache(file);
      const auto found = cache.find(plugin, stamp);
      EXPECT_EQ(!found, c.opened[scan]) << c.name << ", scan " << scan + 1;
      if (!found && next < c.outcomes.size()) {
        isolation::PluginProbe probe;
        probe.outcome = c.outcomes[next++];
        probe.name = probe.outcome == Outcome::Usable ? "Slow" : "";
        probe.problem = probe.outcome == Outcome::Usable ? "" : "what it showed";
        cache.store(plugin, stamp, probe);
      } else if (found) {
        EXPECT_EQ(found->outcome, c.outcomes.back()) << c.name << ", scan " << scan + 1;
      }
      ASSERT_TRUE(cache.save()) << c.name;
    }
    EXPECT_EQ(next, c.outcomes.size()) << c.name << ": every outcome was asked for";
    fs::remove(file);
  }
}

// How many time-outs in a row a file has shown belongs to that file as it is: a changed file
// starts again at one.
TEST(PluginScanCache, TimeOutsAreCountedPerFileVersion) {
  using Outcome = isolation::PluginProbe::Outcome;
  const std::string file =
      (fs::temp_directory_path() / ("kelvara-scan-count-" + std::to_string(getpid()))).string();
  fs::remove(file);
  const std::string plugin = "/nowhere/Hang.svp";
  isolation::PluginProbe timedOut;
  timedOut.outcome = Outcome::TimedOut;
  timedOut.problem = "no answer";
  const int expected[] = {1, 2, 1, 2, 3};
  for (int scan = 0; scan < 5; ++scan) {
    const host::FileStamp stamp{scan < 2 ? 10 : 11, 0};  // changed before the third scan
    host::PluginScanCache cache(file);
    ASSERT_FALSE(cache.find(plugin, stamp)) << "scan " << scan + 1;
    EXPECT_EQ(cache.store(plugin, stamp, timedOut), expected[scan]) << "scan " << scan + 1;
    ASSERT_TRUE(cache.save());
  }
  host::PluginScanCache cache(file);
  const auto verdict = cache.find(plugin, {11, 0});
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdict->outcome, Outcome::TimedOut);
  fs::remove(file);
}

// A good plug-in that was slow at one busy start is listed at the next one, also when an older
// version of the program cached that time-out as final.
TEST_F(PluginScan, AGoodFileThatTimedOutOnceIsListedNextTime) {
  const std::string good = std::string(KELVARA_PLUGIN_TREE) + "/Sonique Plugins/Grambel.svp";
  copyPluginFile(good, "Sonique Plugins/Grambel.svp");
  const std::string path = programFolder + "Plugins/Sonique Plugins/Grambel.svp";
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  const std::string stamp = std::to_string(status.st_size) + "\t" +
                            std::to_string(int64_t{status.st_mtim.tv_sec} * 1000000000 +
                                           status.st_mtim.tv_nsec);
  const std::string cacheFile = root + "/cache/Vantrel/Kelvara/plugin-scan.cache";
  fs::create_directories(fs::path(cacheFile).parent_path());
  for (const std::string& cached :
       {"Kelvara plug-in scan 1\n" + path + "\t" + stamp +
            "\ttimed-out\t-1\t0\tno answer within 3000 ms while loading it\n",
        "Kelvara plug-in scan 2\n" + path + "\t" + stamp +
            "\ttimed-out\t2\t-1\t0\tno answer within 3000 ms while loading it\n"}) {
    std::ofstream(cacheFile, std::ios::binary | std::ios::trunc) << cached;
    auto form = openForm();
    ASSERT_EQ(form->ListViewPlugins.Items.size(), 1u) << cached;
    EXPECT_EQ(form->ListViewPlugins.Items[0].Caption, descriptorName(good));
    std::ifstream in(cacheFile, std::ios::binary);
    const std::string now(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(now.find("\tusable\t0\t"), std::string::npos) << "the answer replaces the time-out: " << now;
  }
}

// A file that hangs while loading is opened at each of the first scans, and kept out without
// being opened once it has timed out on TimeOutsToLeaveOut scans in a row.
TEST_F(PluginScan, AHangingFileIsKeptOutAfterSeveralScansInARow) {
  copyPluginFile(std::string(FAULTY_PLUGIN_DIR) + "/HangInQuery.svp", "Sonique Plugins/HangInQuery.svp");
  for (int scan = 1; scan <= host::TimeOutsToLeaveOut + 1; ++scan) {
    testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(openForm()->ListViewPlugins.Items.empty());
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string said = testing::internal::GetCapturedStderr();
    if (scan < host::TimeOutsToLeaveOut) {
      EXPECT_NE(said.find("HangInQuery.svp left out this time: no answer within"), std::string::npos)
          << "scan " << scan << ": " << said;
    } else if (scan == host::TimeOutsToLeaveOut) {
      EXPECT_NE(said.find("HangInQuery.svp left out: no answer within 3000 ms while loading it, 3 "
                          "times in a row"),
                std::string::npos)
          << said;
    } else {
      EXPECT_EQ(said.find("HangInQuery"), std::string::npos) << "not opened: " << said;
    }
    if (scan <= host::TimeOutsToLeaveOut) {
      EXPECT_GE(took, std::chrono::milliseconds(isolation::ProbeLimitMs)) << "scan " << scan;
    }
  }
}

}  // namespace
