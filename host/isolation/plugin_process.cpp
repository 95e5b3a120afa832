#include "plugin_process.h"

#include <sys/mman.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "engine/after_effect.h"
#include "engine/frame_steps.h"
#include "engine/song_title_query.h"
#include "platform/clocks.h"
#include "plugin_messages.h"

namespace isolation {

// The memory both processes map besides the picture: the frame data of the next frame and the
// song the player object reports.
struct SharedState {
  FrameData frame;
  uint32_t songSerial;  // raised by the host whenever the song below changes
  bool hasSong;
  char title[engine::SongTitleQuery::MaxTextBytes + 1];
  char author[engine::SongTitleQuery::MaxTextBytes + 1];
};

namespace {

void copyText(char (&to)[engine::SongTitleQuery::MaxTextBytes + 1], const std::string& from) {
  // Longer text is cut; the last byte is kept for the end mark.
  const size_t length = std::min(from.size(), sizeof to - 1);
  std::memcpy(to, from.data(), length);
  to[length] = 0;
}

// The plug-in's side: load, start, then one frame per 'R' until 'Q' or the host goes away.
int servePlugin(const std::string& file, SharedState* shared, uint32_t* pixels, int width,
                int height, bool passSongs, int socket) {
  // The host's player object lives in the host; here the plug-in asks a copy that the host
  // updates through shared memory.
  static engine::SongTitleQuery songs;
  engine::setHostQuery(passSongs ? &songs : nullptr);
  uint32_t songSerial = 0;
  const auto takeSong = [&] {
    if (shared->songSerial == songSerial) return;
    songSerial = shared->songSerial;
    songs.update(shared->hasSong ? std::optional<engine::SongTitle>(
                                       engine::SongTitle{shared->title, shared->author})
                                 : std::nullopt);
  };
  const HSFX handle = loadAndAnswer(file.c_str(), 1, 1, socket);
  if (!handle) return 0;
  // The after-effect fades the kept picture once it has been shown, that is before the next
  // render; the picture starts black, which the fade keeps black.
  const bool fade = engine::pluginRequiredData(handle) & AllowEngineEffects;
  // Settings and initialise come with the first frame: a plug-in ended before it (a host that
  // only checked its name) reads and writes no settings.
  for (;;) {
    Command command;
    const ssize_t got = recv(socket, &command, sizeof command, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;  // the host has gone
    if (command.type == 'R') {
      takeSong();
      if (command.frameTimeNs >= 0) platform::setFrameTime(command.frameTimeNs);
      else platform::clearFrameTime();
      Command done;
      done.type = 'D';
      const auto fading = std::chrono::steady_clock::now();
      if (fade) engine::fadePicture(pixels, width, width, height);
      const auto started = std::chrono::steady_clock::now();
      done.drawn = engine::renderPlugin(handle, pixels, width, height, width, shared->frame);
      const auto ended = std::chrono::steady_clock::now();
      done.fadeMs = std::chrono::duration<double, std::milli>(started - fading).count();
      done.pluginMs = std::chrono::duration<double, std::milli>(ended - started).count();
      if (send(socket, &done, sizeof done, MSG_NOSIGNAL) != sizeof done) return 0;
    } else if (command.type == 'Q') {
      BASS_SFX_PluginFree(handle);
      Command bye;
      bye.type = 'B';
      send(socket, &bye, sizeof bye, MSG_NOSIGNAL);
      return 0;
    }
  }
}

}  // namespace

std::unique_ptr<PluginProcess> PluginProcess::start(const std::string& file, int width,
                                                    int height, std::string& error) {
  std::unique_ptr<PluginProcess> process(new PluginProcess);
  process->width_ = std::max(width, 1);
  process->height_ = std::max(height, 1);
  void* memory = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    error = std::string("no memory for the frame data: ") + std::strerror(errno);
    return nullptr;
  }
  process->shared_ = new (memory) SharedState{};
  // The picture that the plug-in keeps between frames, where a display server can read it.
  process->picture_ = SharedPictureMemory::reuseOrMake(process->width_, process->height_);
  if (!process->picture_.pixels()) {
    error = std::string("no memory for the picture: ") + std::strerror(errno);
    return nullptr;
  }

  SharedState* shared = process->shared_;
  uint32_t* pixels = process->picture_.pixels();
  const int w = process->width_, h = process->height_;
  const bool passSongs = engine::hostQuery() != nullptr;
  process->passSongTitle();
  process->child_ = ForkedChild::start([&](int socket) {
    return servePlugin(file, shared, pixels, w, h, passSongs, socket);
  });
  if (!process->child_) {
    error = std::string("cannot start a process for the plug-in: ") + std::strerror(errno);
    return nullptr;
  }
  LoadAnswer answer;
  size_t size = 0;
  switch (process->child_->receive(&answer, sizeof answer, size, LoadLimitMs)) {
    case ForkedChild::Received::Message:
      answer.text[sizeof answer.text - 1] = 0;
      if (size != sizeof answer || answer.type != 'H') {
        error = answer.text[0] ? answer.text : "not a plug-in";
        process->drop(error);
        return nullptr;
      }
      process->name_ = answer.text;
      process->requiredData_ = answer.requiredData;
      return process;
    case ForkedChild::Received::TimedOut:
      error = "no answer within " + std::to_string(LoadLimitMs) + " ms while loading it";
      process->drop(error);
      return nullptr;
    case ForkedChild::Received::Gone:
      error = "loading it " + process->child_->exitDescription();
      process->drop(error);
      return nullptr;
  }
  return nullptr;
}

PluginProcess::~PluginProcess() {
  if (child_) {
    Command reply;
    size_t size = 0;
    if (drawing_ && child_->receive(&reply, sizeof reply, size, FinishFrameLimitMs) ==
                        ForkedChild::Received::Message)
      drawing_ = false;
    Command quit;
    quit.type = 'Q';
    if (!drawing_ && child_->send(&quit, sizeof quit))
      child_->receive(&reply, sizeof reply, size, EndLimitMs);
    child_.reset();
  }
  // Its process has ended: the picture can serve the next plug-in.
  SharedPictureMemory::giveBack(std::move(picture_));
  if (shared_) munmap(shared_, sizeof(SharedState));
}

void PluginProcess::drop(const std::string& reason) {
  dropReason_ = reason;
  drawing_ = false;
  // Kills the process without a 'Q'. With child_ null, requestFrame and collectFrame return at
  // once and the destructor only unmaps the memory.
  child_.reset();
}

void PluginProcess::passSongTitle() {
  HostQuery* query = engine::hostQuery();
  if (!query) return;
  const char* title = query->getText("currentsongtitle");
  const char* author = query->getText("currentsongauthor");
  const bool hasSong = title || author;
  const std::string newTitle = title ? title : "", newAuthor = author ? author : "";
  if (title) query->releaseText(title);
  if (author) query->releaseText(author);
  // Compares with the full texts kept here and not with the shared ones, which may be cut: a long
  // title would otherwise look new at each frame.
  if (hasSong == shared_->hasSong && newTitle == songTitle_ && newAuthor == songAuthor_) return;
  songTitle_ = newTitle;
  songAuthor_ = newAuthor;
  shared_->hasSong = hasSong;
  copyText(shared_->title, newTitle);
  copyText(shared_->author, newAuthor);
  ++shared_->songSerial;
}

void PluginProcess::requestFrame(uint32_t channel) {
  if (!child_ || drawing_) return;
  engine::prepareFrame(analyzer_, channel, requiredData_, shared_->frame);
  passSongTitle();
  Command render;
  render.type = 'R';
  render.frameTimeNs = platform::frameTime().value_or(-1);
  if (!child_->send(&render, sizeof render)) {
    drop(child_->exitDescription());
    return;
  }
  drawing_ = true;
  requestedAtMs_ = monotonicMs();
}

bool PluginProcess::collectFrame(engine::PixelSink* sink, int waitMs) {
  if (!child_ || !drawing_) return false;
  const int limitMs = firstFrame_ ? FirstFrameLimitMs : FrameLimitMs;
  const int64_t leftMs = requestedAtMs_ + limitMs - monotonicMs();
  Command reply;
  size_t size = 0;
  switch (child_->receive(&reply, sizeof reply, size,
                          static_cast<int>(std::clamp<int64_t>(leftMs, 0, waitMs)))) {
    case ForkedChild::Received::Message:
      if (size != sizeof reply || reply.type != 'D') return false;
      drawing_ = false;
      firstFrame_ = false;
      lastPluginMs_ = reply.pluginMs;
      lastFadeMs_ = reply.fadeMs;
      {
        // The plug-in's process fades the picture before its next render: shown as it is.
        const auto showing = std::chrono::steady_clock::now();
        if (!sink || picture_.shmid() < 0 || !sink->showShared(picture_.picture()))
          engine::showPicture(picture_.pixels(), width_, width_, height_, false, sink);
        lastShowMs_ =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - showing).count();
      }
      return true;
    case ForkedChild::Received::TimedOut:
      if (monotonicMs() - requestedAtMs_ >= limitMs)
        drop("took more than " + std::to_string(limitMs / 1000) + " s for a frame");
      return false;
    case ForkedChild::Received::Gone:
      drop(child_->exitDescription() + " while drawing a frame");
      return false;
  }
  return false;
}

}  // namespace isolation
