// Every plug-in of the build rendered offline as kelvara-render renders it: the same frames on
// every run, with the machine's cores idle or busy, and the same frames as the stored hash of a
// short render (testing/render_hashes.txt), so that a change that alters a picture is noticed.
//
// After a deliberate change to a picture: scripts/update-render-hashes [BUILD FOLDER] rewrites
// the stored hashes; review the diff and commit it with the change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/offline_renderer.h"
#include "common/plugin_catalog.h"
#include "engine/clip_source.h"

namespace host {
// Test messages show the plug-in's file name.
void PrintTo(const PluginFile& plugin, std::ostream* out) { *out << plugin.stem; }
}  // namespace host

namespace fs = std::filesystem;

namespace {

// glibc's libm chooses FMA or AVX2 versions of exp, sin, pow, ... by the processor, and their
// last bits differ from those of the plain versions; a feedback picture soon shows that. The
// stored hashes are of the plain versions, on every processor. The tunable that turns the others
// off is read only when a process starts, so this program starts itself again with it.
constexpr const char* PlainMathsTunable = "glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4";

bool startAgainWithPlainMaths() {
  const char* current = std::getenv("GLIBC_TUNABLES");
  if (current && std::strstr(current, PlainMathsTunable)) return true;
  const std::string value =
      current && *current ? std::string(current) + ":" + PlainMathsTunable : PlainMathsTunable;
  setenv("GLIBC_TUNABLES", value.c_str(), 1);
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (!arguments.empty()) execv("/proc/self/exe", argv.data());
  return false;  // not started again: the stored-hash test says so
}
const bool plainMaths = startAgainWithPlainMaths();

// A short render: 6 s (Zandor's scene begins at 5 s) at a small size from the demo music's drums.
constexpr int Width = 160, Height = 90, Fps = 30, Frames = 6 * Fps;
constexpr double StartMs = 8000;

uint64_t fnv1a(const void* data, size_t bytes, uint64_t hash = 0xcbf29ce484222325u) {
  const auto* byte = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ byte[i]) * 0x100000001b3u;
  return hash;
}

std::string hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// Returns once the calendar clock has moved on to another second, so that a seed drawn from the
// system's clocks would differ from the previous run's.
void waitForTheNextSecond() {
  const std::time_t start = std::time(nullptr);
  while (std::time(nullptr) == start) std::this_thread::yield();
}

// Keeps every core of the machine busy while it lives. It returns once every thread is in its
// loop: the render forks the plug-in's process, and a thread still starting may hold a lock of
// the allocator (AddressSanitizer's has no guard for a fork), which the new process would then
// wait for forever.
class BusyCores {
 public:
  BusyCores() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
      threads_.emplace_back([this] {
        running_.fetch_add(1);
        uint64_t work = 1;
        while (!stop_.load(std::memory_order_relaxed)) work = work * 6364136223846793005u + 1;
        sink_.fetch_add(work, std::memory_order_relaxed);
      });
    while (running_.load() < cores) std::this_thread::yield();
  }
  ~BusyCores() {
    stop_.store(true);
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<unsigned> running_{0};
  std::atomic<uint64_t> sink_{0};
  std::vector<std::thread> threads_;
};

// Settings for the short render, so that it reaches what could depend on timing: Orbelle switches
// to a preset of the build (a map rebuild on its own thread) every 20 frames.
std::string settingsForTheShortRender() {
  return "[Orbelle 0.5]\nSettingsDir=" KELVARA_BUILD_FOLDER "/vis/orbelle/\nSettings=1\n"
         "SettingsDelay=20\n";
}

// The hash of each frame of the short render of `plugin`, with settings of its own: a fresh
// settings folder, so that neither a user's settings nor the previous run's reach it.
std::vector<uint64_t> renderHashes(const host::PluginFile& plugin) {
  static const std::vector<float> music = engine::makeDemoMusic();
  engine::ClipSource audio(music);
  static int run = 0;
  const fs::path config = fs::temp_directory_path() /
                          ("kelvara-reproducible-" + std::to_string(getpid()) + "-" + std::to_string(++run));
  fs::create_directories(config / "Vantrel" / "Kelvara");
  std::ofstream(config / "Vantrel" / "Kelvara" / "Plugins.ini") << settingsForTheShortRender();
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // No requests from other programs (a running saver's, another test's) reach Tavrix.
  setenv("TAVRIX_REQUEST_BLOCK", "off", 1);

  std::vector<uint64_t> hashes;
  const tools::RenderJob job{plugin.path, &audio, Width, Height, Fps, StartMs, Frames};
  std::string error;
  const bool ok = tools::renderOffline(job, [&](const uint32_t* pixels, int pitch, int, std::string&) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (int y = 0; y < Height; ++y)
      hash = fnv1a(pixels + static_cast<size_t>(y) * pitch, Width * sizeof(uint32_t), hash);
    hashes.push_back(hash);
    return true;
  }, error);
  unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(config);
  EXPECT_TRUE(ok) << plugin.stem << ": " << error;
  return hashes;
}

uint64_t renderHash(const std::vector<uint64_t>& frames) {
  return fnv1a(frames.data(), frames.size() * sizeof(uint64_t));
}

std::map<std::string, std::string> storedHashes() {
  std::map<std::string, std::string> hashes;
  std::ifstream in(RENDER_HASHES_FILE);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, hash;
    if (fields >> name >> hash) hashes[name] = hash;
  }
  return hashes;
}

std::vector<host::PluginFile> builtPlugins() { return tools::pluginFilesByName(KELVARA_PLUGIN_ROOT "/"); }

class RenderReproducibility : public testing::TestWithParam<host::PluginFile> {};

TEST_P(RenderReproducibility, SameFramesOnEveryRunWithTheCoresIdleOrBusy) {
  const host::PluginFile& plugin = GetParam();
  const std::vector<uint64_t> first = renderHashes(plugin);
  std::vector<uint64_t> second;
  {
    waitForTheNextSecond();
    BusyCores busy;
    second = renderHashes(plugin);
  }
  ASSERT_EQ(first.size(), static_cast<size_t>(Frames));
  ASSERT_EQ(second.size(), first.size());
  for (size_t frame = 0; frame < first.size(); ++frame)
    ASSERT_EQ(hex(second[frame]), hex(first[frame]))
        << plugin.stem << ": frame " << frame << " differs when rendered again, later and under load";
}

TEST_P(RenderReproducibility, SameFramesAsTheStoredHash) {
  const host::PluginFile& plugin = GetParam();
  const std::string hash = hex(renderHash(renderHashes(plugin)));
  if (const char* out = std::getenv("KELVARA_RENDER_HASHES_OUT")) {
    std::ofstream(out, std::ios::app) << plugin.stem << ' ' << hash << '\n';
    return;
  }
  EXPECT_TRUE(plainMaths) << "not started again with " << PlainMathsTunable
                          << ": hashes may differ on this processor";
  const auto stored = storedHashes();
  const auto found = stored.find(plugin.stem);
  ASSERT_NE(found, stored.end()) << plugin.stem << " has no stored hash in " << RENDER_HASHES_FILE
                                 << " (its render gives " << hash
                                 << "); scripts/update-render-hashes adds it";
  EXPECT_EQ(hash, found->second)
      << plugin.stem << "'s picture has changed. If that was meant, run scripts/update-render-hashes "
      << "and commit the new hash with the change";
}

// A build of only some plug-in folders checks those; one of none has nothing to check.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RenderReproducibility);
INSTANTIATE_TEST_SUITE_P(EveryPlugin, RenderReproducibility, testing::ValuesIn(builtPlugins()),
                         [](const testing::TestParamInfo<host::PluginFile>& info) {
                           std::string name = info.param.stem;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
