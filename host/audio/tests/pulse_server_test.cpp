// The capture layer against a real sound server, started for each test: PulseAudio
// (testing/start-test-pulse.sh) and PipeWire with its PulseAudio server
// (testing/start-test-pipewire.sh), each with a null output whose monitor hears what is played
// into it and a null input.
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/capture_backend.h"
#include "engine/frame_analyzer.h"
#include "audio/sample_ring.h"

extern char** environ;

namespace audio {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* TestSink = "kelvara_test_sink";
constexpr const char* TestMonitor = "kelvara_test_sink.monitor";
constexpr const char* TestMicrophone = "kelvara_test_mic";

std::map<uint32_t, engine::AudioSource*> announced;

void recordAnnouncement(uint32_t channel, engine::AudioSource* source) {
  if (source) {
    announced[channel] = source;
  } else {
    announced.erase(channel);
  }
}

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  if (status != 0) output = "FAILED: " + output;
  return output;
}

pid_t spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

// 16-bit stereo PCM at 44100 Hz: a sine of `hz` at half scale.
void writeToneWav(const std::string& path, double hz, double seconds) {
  const uint32_t frames = static_cast<uint32_t>(44100 * seconds);
  const uint32_t dataBytes = frames * 4;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(16384 * std::sin(2 * M_PI * hz * i / 44100.0));
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v));
  }
}

struct Level {
  double rms = 0;
  int zeroCrossings = 0;  // of the left channel
};

Level measure(engine::AudioSource* source, int frames) {
  std::vector<float> samples(2 * frames);
  source->latestSamples(samples.data(), frames);
  Level level;
  double sum = 0;
  for (int i = 0; i < frames; ++i) {
    sum += samples[2 * i] * samples[2 * i] + samples[2 * i + 1] * samples[2 * i + 1];
    if (i > 0 && (samples[2 * i - 2] < 0) != (samples[2 * i] < 0)) ++level.zeroCrossings;
  }
  level.rms = std::sqrt(sum / (2.0 * frames));
  return level;
}

// Polls until `condition` holds or `seconds` pass; how long it took, or a negative time.
// True when every thread of `pid` is stopped by a signal (state T in /proc).
bool allThreadsStopped(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t nameEnd = line.rfind(')');  // the name may hold spaces and parentheses
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size() || line[nameEnd + 2] != 'T') return false;
    any = true;
  }
  return any && !error;
}

double waitFor(const std::function<bool()>& condition, double seconds) {
  const auto start = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
    if (condition()) return std::chrono::duration<double>(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

int wasapiIndexOf(const std::string& id) {
  BASS_WASAPI_DEVICEINFO info{};
  for (int i = 0; BASS_WASAPI_GetDeviceInfo(i, &info); ++i) {
    if (id == info.id) return i;
  }
  return -1;
}

enum class ServerKind { PulseAudio, PipeWire };

std::string kindName(const ::testing::TestParamInfo<ServerKind>& info) {
  return info.param == ServerKind::PipeWire ? "PipeWire" : "PulseAudio";
}

// Tests written with TEST_P run against both servers; TEST_F ones against PulseAudio.
class PulseServer : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    const bool parameterised = ::testing::UnitTest::GetInstance()->current_test_info()->value_param();
    kind_ = parameterised ? GetParam() : ServerKind::PulseAudio;
    script_ = kind_ == ServerKind::PipeWire ? START_TEST_PIPEWIRE : START_TEST_PULSE;
    char pattern[] = "/tmp/kelvara-pulse-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const std::string start = script_ + " start " + folder_ + " " + std::to_string(getpid());
    const std::string exports = run(start + " 2>&1");
    if (exports.find("is not installed") != std::string::npos) {  // the script's status 77
      rmdir(folder_.c_str());
      folder_.clear();
      GTEST_SKIP() << exports;
    }
    ASSERT_EQ(exports.rfind("export ", 0), 0u) << exports;
    // Lines of the form: export NAME='value'
    std::istringstream lines(exports);
    for (std::string line; std::getline(lines, line);) {
      const size_t equals = line.find('=');
      if (line.rfind("export ", 0) != 0 || equals == std::string::npos) continue;
      std::string value = line.substr(equals + 1);
      if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
      setenv(line.substr(7, equals - 7).c_str(), value.c_str(), 1);
    }
    announced.clear();
    installChannelRegistrar(&recordAnnouncement);
  }

  void TearDown() override {
    stopPlayer();
    BASS_WASAPI_Free();
    BASS_RecordFree();
    BASS_Free();
    installChannelRegistrar(nullptr);
    if (!folder_.empty()) run(script_ + " stop " + folder_);
  }

  void pactl(const std::string& arguments) {
    ASSERT_EQ(run("pactl " + arguments + " 2>&1").rfind("FAILED", 0), std::string::npos)
        << "pactl " << arguments;
  }

  void stopPlayer() {
    if (!player_) return;
    kill(player_, SIGKILL);
    waitpid(player_, nullptr, 0);
    player_ = 0;
  }

  void playTone(double hz) {
    stopPlayer();
    const std::string wav = folder_ + "/tone.wav";
    writeToneWav(wav, hz, 3.0);
    player_ = spawn({"paplay", std::string("--device=") + TestSink, wav});
    ASSERT_NE(player_, 0) << "paplay did not start";
  }

  pid_t serverPid() {
    std::ifstream in(folder_ + "/server.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  std::string serverName() const { return kind_ == ServerKind::PipeWire ? "PipeWire" : "PulseAudio"; }

  ServerKind kind_ = ServerKind::PulseAudio;
  std::string script_;
  std::string folder_;
  pid_t player_ = 0;
};

TEST_P(PulseServer, ListsInputsAsRecordingDevicesAndTheOutputMonitorAsDefaultWasapiDevice) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_RecordInit(-1)) << BASS_ErrorGetCode();

  std::vector<std::string> recording;
  BASS_DEVICEINFO device{};
  for (int i = 0; BASS_RecordGetDeviceInfo(i, &device); ++i) recording.push_back(device.driver);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  EXPECT_EQ(recording, std::vector<std::string>{TestMicrophone});

  struct Listed {
    std::string id;
    uint32_t flags;
  };
  std::vector<Listed> wasapi;
  BASS_WASAPI_DEVICEINFO info{};
  int lastDefault = -1;
  for (int i = 0; BASS_WASAPI_GetDeviceInfo(i, &info); ++i) {
    wasapi.push_back({info.id, info.flags});
    if ((info.flags & BASS_DEVICE_INPUT) && (info.flags & BASS_DEVICE_ENABLED) &&
        (info.flags & BASS_DEVICE_DEFAULT)) {
      lastDefault = i;
    }
    // The devices' own rate: PulseAudio's null devices run at its default 44100 Hz, PipeWire's
    // at the 48000 Hz of its graph (capture at 44100 Hz is resampled by the server).
    EXPECT_EQ(info.mixfreq, kind_ == ServerKind::PipeWire ? 48000u : 44100u) << info.id;
    EXPECT_EQ(info.mixchans, 2u) << info.id;
  }
  ASSERT_EQ(wasapi.size(), 2u);
  EXPECT_EQ(wasapi[0].id, TestMicrophone);
  EXPECT_EQ(wasapi[1].id, TestMonitor);
  ASSERT_EQ(lastDefault, 1);

  // A null input has no ports: no inputs to list or switch.
  EXPECT_EQ(BASS_RecordGetInputName(0), nullptr);
  EXPECT_FALSE(BASS_RecordSetInput(0, BASS_INPUT_OFF, 1.0f));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

TEST_P(PulseServer, WasapiCaptureOfTheMonitorHearsWhatIsPlayed) {
  const int monitor = wasapiIndexOf(TestMonitor);
  ASSERT_GE(monitor, 0);
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  ASSERT_TRUE(BASS_WASAPI_Init(monitor, 44100, 2, BASS_WASAPI_AUTOFORMAT | BASS_WASAPI_BUFFER,
                               0.25f, 0.1f, nullptr, nullptr))
      << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_WASAPI_Start()) << BASS_ErrorGetCode();
  ASSERT_EQ(announced.count(BASS_WASAPI_CHANNEL), 1u);
  engine::AudioSource* channel = announced[BASS_WASAPI_CHANNEL];
  auto* ring = dynamic_cast<SampleRing*>(channel);
  ASSERT_NE(ring, nullptr);

  // Nothing plays yet: samples arrive, and they are silent.
  ASSERT_GE(waitFor([&] { return ring->framesWritten() >= 4410; }, 5.0), 0)
      << "no samples arrive from the monitor";
  EXPECT_EQ(measure(channel, 4410).rms, 0.0);

  playTone(441.0);
  // 0.1 s of a 441 Hz sine at half scale: RMS 0.354 and 88 sign changes.
  ASSERT_GE(waitFor([&] { return measure(channel, 4410).rms > 0.3; }, 5.0), 0)
      << "the tone never reached the capture; rms " << measure(channel, 4410).rms;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the window all tone
  const Level level = measure(channel, 4410);
  EXPECT_NEAR(level.rms, 0.354, 0.03);
  EXPECT_NEAR(level.zeroCrossings, 88, 3);
}

TEST_P(PulseServer, RecordingTheDefaultSourceFollowsTheServerAndStopsCleanly) {
  // With the monitor as the server's default source, the default recording device captures what
  // is played.
  pactl(std::string("set-default-source ") + TestMonitor);
  ASSERT_TRUE(BASS_RecordInit(-1)) << BASS_ErrorGetCode();
  EXPECT_FALSE(BASS_RecordStart(48000, 2, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
  const HRECORD handle = BASS_RecordStart(44100, 2, 0, nullptr, nullptr);
  ASSERT_GE(handle, 2u) << BASS_ErrorGetCode();
  ASSERT_EQ(announced.count(handle), 1u);
  engine::AudioSource* channel = announced[handle];

  playTone(441.0);
  ASSERT_GE(waitFor([&] { return measure(channel, 4410).rms > 0.3; }, 5.0), 0)
      << "the tone never reached the recording";

  ASSERT_TRUE(BASS_ChannelStop(handle));
  EXPECT_EQ(announced.count(handle), 0u);
  EXPECT_FALSE(BASS_ChannelStop(handle));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// The server restarts (as after an update or a suspend) while music plays: both kinds of
// capture go silent, then hear the music again soon after the server is back, on the same
// channels, with no call from the saver.
// PulseAudio only: start-test-pipewire.sh cannot restart its server.
TEST_F(PulseServer, CapturesHearTheMusicAgainAfterTheServerRestarts) {
  pactl(std::string("set-default-source ") + TestMonitor);
  ASSERT_TRUE(BASS_RecordInit(-1)) << BASS_ErrorGetCode();
  const HRECORD recording = BASS_RecordStart(44100, 2, 0, nullptr, nullptr);
  ASSERT_GE(recording, 2u) << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_WASAPI_Init(wasapiIndexOf(TestMonitor), 44100, 2, 6, 0.25f, 0.1f, nullptr, nullptr));
  ASSERT_TRUE(BASS_WASAPI_Start());
  const std::map<std::string, engine::AudioSource*> channels = {
      {"recording", announced[recording]}, {"WASAPI capture", announced[BASS_WASAPI_CHANNEL]}};
  const auto allHear = [&] {
    for (const auto& [name, channel] : channels)
      if (measure(channel, 4410).rms < 0.3) return false;
    return true;
  };
  playTone(441.0);
  ASSERT_GE(waitFor(allHear, 5.0), 0) << "the tone never reached the captures";

  ASSERT_EQ(run(std::string(START_TEST_PULSE) + " stop-server " + folder_ + " 2>&1"), "");
  stopPlayer();
  for (const auto& [name, channel] : channels) {
    EXPECT_GE(waitFor([&] { return measure(channel, 4410).rms == 0.0; }, 2.0), 0)
        << name << " keeps repeating its last samples";
  }
  // Long enough for the attempts to reconnect to reach their longest pause.
  std::this_thread::sleep_for(std::chrono::seconds(2));

  ASSERT_EQ(run(std::string(START_TEST_PULSE) + " start-server " + folder_ + " 2>&1"), "");
  const auto back = Clock::now();
  playTone(441.0);
  ASSERT_GE(waitFor(allHear, 10.0), 0) << "the captures never heard the restarted server";
  const double took = std::chrono::duration<double>(Clock::now() - back).count();
  std::printf("music heard again %.2f s after the server was back\n", took);
  EXPECT_LT(took, 3.0);
  EXPECT_EQ(announced[recording], channels.at("recording"));
  EXPECT_EQ(announced[BASS_WASAPI_CHANNEL], channels.at("WASAPI capture"));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the window all tone
  for (const auto& [name, channel] : channels) EXPECT_NEAR(measure(channel, 4410).rms, 0.354, 0.03) << name;

  EXPECT_TRUE(BASS_ChannelStop(recording));
  EXPECT_TRUE(BASS_WASAPI_Free());
}

// Plays clicks after stretches of silence through a low-latency playback stream and times how
// long each takes, from being handed to the server, to show up in the monitor capture. The
// time includes up to one playback buffer (10 ms) of silence queued ahead of the click.
// Prints min, median and max of measured delays (seconds) and returns the median.
double reportDelays(const char* what, std::vector<double> delays) {
  std::sort(delays.begin(), delays.end());
  const double median = delays[delays.size() / 2];
  std::printf("%s, %zu clicks: min %.1f ms, median %.1f ms, max %.1f ms\n", what, delays.size(),
              delays.front() * 1000, median * 1000, delays.back() * 1000);
  return median;
}

// A player into the test output with a 10 ms buffer, so that a click is heard at once. After an
// underrun (a busy machine) the server waits for a full buffer before it plays again: a short click
// is followed by a buffer of silence. (Without that wait, sound written after an underrun can fall
// behind what the server has already played and be lost.)
pa_simple* openClickPlayer(int& error) {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, 44100, 2};
  pa_buffer_attr buffering{};
  buffering.maxlength = static_cast<uint32_t>(-1);
  buffering.tlength = static_cast<uint32_t>(pa_usec_to_bytes(10000, &format));
  buffering.prebuf = static_cast<uint32_t>(-1);  // one buffer
  buffering.minreq = static_cast<uint32_t>(-1);
  buffering.fragsize = static_cast<uint32_t>(-1);
  return pa_simple_new(nullptr, "Kelvara latency test", PA_STREAM_PLAYBACK, TestSink, "click",
                       &format, nullptr, &buffering, &error);
}

// Captures the test output's monitor through the WASAPI path and opens a click player into it.
void startClickRig(engine::AudioSource*& channel, pa_simple*& player) {
  ASSERT_TRUE(BASS_WASAPI_Init(wasapiIndexOf(TestMonitor), 44100, 2, 6, 0.25f, 0.1f, nullptr,
                               nullptr));
  ASSERT_TRUE(BASS_WASAPI_Start());
  channel = announced[BASS_WASAPI_CHANNEL];
  int error = 0;
  player = openClickPlayer(error);
  ASSERT_NE(player, nullptr) << pa_strerror(error);
}

TEST_P(PulseServer, ClicksReachTheCaptureQuickly) {
  engine::AudioSource* channel = nullptr;
  pa_simple* player = nullptr;
  ASSERT_NO_FATAL_FAILURE(startClickRig(channel, player));
  int error = 0;

  constexpr int Window = 2048;  // 46 ms: sees the newest click, not the one before
  auto clickSeen = [&] {
    std::vector<float> samples(2 * Window);
    channel->latestSamples(samples.data(), Window);
    for (float s : samples) {
      if (s > 0.5f) return true;
    }
    return false;
  };
  const std::vector<float> silence(2 * 441, 0.0f);  // 10 ms
  std::vector<float> click(2 * (32 + 441), 0.0f);     // 0.7 ms of click, then a buffer of silence
  std::fill_n(click.begin(), 2 * 32, 0.9f);
  std::vector<double> delays;
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 20; ++i) pa_simple_write(player, silence.data(), silence.size() * 4, &error);
    ASSERT_FALSE(clickSeen()) << "round " << round;
    // Timed from the moment the click is handed over: the write may wait for room in the buffer.
    const auto handed = Clock::now();
    pa_simple_write(player, click.data(), click.size() * 4, &error);
    const bool seen = waitFor(clickSeen, 2.0) >= 0;
    ASSERT_TRUE(seen) << "click " << round << " never arrived";
    delays.push_back(std::chrono::duration<double>(Clock::now() - handed).count());
  }
  pa_simple_free(player);
  EXPECT_LT(reportDelays(("click to capture, " + serverName()).c_str(), delays), 0.1);
}

// The saver's path from sound to picture: a click (a 50 ms burst) played into the output, the
// capture of its monitor, and frame data built every 33 ms from the newest 512 samples, as the
// render timer does. The delay depends on where the click falls between two ticks.
TEST_P(PulseServer, ClicksReachTheFrameDataWithinSixtyMilliseconds) {
  engine::AudioSource* channel = nullptr;
  pa_simple* player = nullptr;
  ASSERT_NO_FATAL_FAILURE(startClickRig(channel, player));
  int error = 0;

  engine::FrameAnalyzer analyzer;
  FrameData frame{};
  auto frameHearsClick = [&] {
    float samples[2 * WaveformSamples];
    channel->latestSamples(samples, WaveformSamples);
    analyzer.analyse(samples, RequireWaveform | RequireSpectrum, frame);
    for (int i = 0; i < WaveformSamples; ++i)
      if (frame.waveform[0][i] > 64) return true;
    return false;
  };
  const std::vector<float> silence(2 * 441, 0.0f);  // 10 ms
  const std::vector<float> click(2 * 2205, 0.9f);   // 50 ms
  std::vector<double> delays;
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < 20; ++i) pa_simple_write(player, silence.data(), silence.size() * 4, &error);
    ASSERT_FALSE(frameHearsClick()) << "round " << round;
    // Ticks keep their own rhythm: offset the click a little more each round.
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * round));
    const auto written = Clock::now();
    pa_simple_write(player, click.data(), click.size() * 4, &error);
    auto tick = written + std::chrono::milliseconds(33 - 4 * round % 33);
    double delay = -1;
    while (delay < 0 && Clock::now() - written < std::chrono::seconds(2)) {
      std::this_thread::sleep_until(tick);
      tick += std::chrono::milliseconds(33);
      if (frameHearsClick()) delay = std::chrono::duration<double>(Clock::now() - written).count();
    }
    ASSERT_GE(delay, 0) << "click " << round << " never reached the frame data";
    delays.push_back(delay);
    for (int i = 0; i < 10; ++i) pa_simple_write(player, silence.data(), silence.size() * 4, &error);
  }
  pa_simple_free(player);
  EXPECT_LT(reportDelays(("click to frame data, " + serverName()).c_str(), delays), 0.060);
}

TEST_P(PulseServer, ServerGoingAwayGivesSilenceAndErrorsWithoutHanging) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  ASSERT_TRUE(BASS_RecordInit(-1));
  ASSERT_TRUE(BASS_WASAPI_Init(wasapiIndexOf(TestMonitor), 44100, 2, 6, 0.25f, 0.1f, nullptr,
                               nullptr));
  ASSERT_TRUE(BASS_WASAPI_Start());
  engine::AudioSource* channel = announced[BASS_WASAPI_CHANNEL];
  playTone(441.0);
  ASSERT_GE(waitFor([&] { return measure(channel, 4410).rms > 0.3; }, 5.0), 0);

  ASSERT_EQ(kill(serverPid(), SIGKILL), 0);
  EXPECT_GE(waitFor([&] { return measure(channel, 4410).rms == 0.0; }, 2.0), 0)
      << "the capture keeps repeating its last samples";

  const auto start = Clock::now();
  BASS_WASAPI_DEVICEINFO info{};
  struct Step {
    const char* call;
    bool succeeded;
  };
  const std::vector<Step> steps = {
      {"list WASAPI devices", BASS_WASAPI_GetDeviceInfo(0, &info) != 0},
      {"list inputs", BASS_RecordGetInputName(0) != nullptr},
      {"start recording", BASS_RecordStart(44100, 2, 0, nullptr, nullptr) != 0},
      {"stop WASAPI capture", BASS_WASAPI_Stop(0) != 0},
  };
  for (const Step& step : steps) EXPECT_FALSE(step.succeeded) << step.call;
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
  EXPECT_TRUE(BASS_WASAPI_Free());
  EXPECT_TRUE(BASS_RecordFree());
  EXPECT_TRUE(BASS_Free());
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << "connected to a dead server";
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  EXPECT_TRUE(announced.empty());
}

// A server that stops answering (here: stopped by a signal) makes calls fail after the reply
// timeout, both on an open connection and when connecting anew.
TEST_F(PulseServer, FrozenServerMakesCallsTimeOutInsteadOfHanging) {
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  ASSERT_EQ(kill(serverPid(), SIGSTOP), 0);
  // A stop takes hold of each of the server's threads as it next runs; on a busy machine one may
  // still answer a request sent at once.
  ASSERT_GE(waitFor([&] { return allThreadsStopped(serverPid()); }, 10.0), 0)
      << "the server's threads did not all stop";
  struct Step {
    const char* call;
    std::function<int()> run;
  };
  const std::vector<Step> steps = {
      {"list devices over the open connection",
       [] {
         BASS_WASAPI_DEVICEINFO info{};
         return BASS_WASAPI_GetDeviceInfo(0, &info);
       }},
      {"connect anew",
       [] {
         BASS_Free();
         return BASS_Init(-1, 44100, 0, nullptr, nullptr);
       }},
  };
  for (const Step& step : steps) {
    const auto start = Clock::now();
    EXPECT_FALSE(step.run()) << step.call;
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_TIMEOUT) << step.call;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(seconds, 7.0) << step.call;
  }
  kill(serverPid(), SIGCONT);
}

// PulseAudio only: PipeWire's PulseAudio server offers a stand-in output ("auto_null", with a
// monitor) whenever there is no other, so a source is always there.
TEST_F(PulseServer, OpeningFailsWithoutAServerOrWithoutASource) {
  // The server without any source: its input and its output (and so the monitor) removed.
  pactl("unload-module module-null-source");
  pactl("unload-module module-null-sink");
  EXPECT_FALSE(BASS_RecordInit(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  BASS_WASAPI_DEVICEINFO info{};
  EXPECT_FALSE(BASS_WASAPI_GetDeviceInfo(0, &info));

  // No server at all.
  setenv("PULSE_SERVER", ("unix:" + folder_ + "/no-such-socket").c_str(), 1);
  const auto start = Clock::now();
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
  EXPECT_FALSE(BASS_RecordInit(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
  EXPECT_FALSE(BASS_WASAPI_GetDeviceInfo(0, &info));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  // The no-sound output needs no server.
  EXPECT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseServer,
                         ::testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire), kindName);

}  // namespace
}  // namespace audio
