/*
 * Encodes raw frames to a video by running ffmpeg as a child process that reads them from its
 * standard input. The calls go in order: open spawns the child and keeps the pipe's write end,
 * writeFrame feeds it, and finish closes the pipe, waits and renames the result. Until that
 * rename, the output lies under a temporary name, which abandon deletes together with the child
 * and the pipe. A failed writeFrame or finish has already abandoned the video.
 */
#include "video_pipe.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "interruption.h"

extern char** environ;

namespace fs = std::filesystem;

namespace tools {

// Walks PATH entry by entry, skipping empty ones. The last entry has no colon, so its end is
// clamped to the string's size and start then passes it, ending the loop: "/a:/b" gives starts 0,
// 3 and 6.
std::string findFfmpeg() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/ffmpeg";
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

FrameSize encodedSize(int width, int height) { return {width + width % 2, height + height % 2}; }

bool encoderTakes(int width, int height) {
  // ffmpeg's picture check (av_image_check_size): 8 bytes a pixel plus 128 pixels of margin on
  // each side must stay below 2^31 bytes. 16384x16128 passes, 16384x16130 does not.
  const FrameSize size = encodedSize(width, height);
  // In 64 bits, since the product can pass the 32-bit range it is compared with.
  const int64_t rowBytes = 8 * int64_t{size.width} + 8 * 128;
  return size.width > 0 && size.height > 0 && rowBytes * (size.height + 128) < INT32_MAX;
}

VideoPipe::~VideoPipe() { abandon(); }

// Each member is reset once released, so a second call, such as the destructor's after cancel,
// does nothing.
void VideoPipe::abandon() {
  // ffmpeg goes before its pipe closes: an end of its input would have it finish the file and
  // report on stderr what the input lacked, about a video that is thrown away.
  if (child_ > 0) {
    kill(child_, SIGKILL);
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  if (!temporary_.empty()) fs::remove(temporary_);
  temporary_.clear();
}

bool VideoPipe::open(const std::string& path, int width, int height, double fps,
                     const std::string& audioWav, std::string& error) {
  const std::string ffmpeg = findFfmpeg();
  if (ffmpeg.empty()) {
    error = "the ffmpeg program was not found on PATH (install the ffmpeg package)";
    return false;
  }
  path_ = path;
  const fs::path target(path);
  // "out/a.mp4" is written as "out/a.partial.mp4": the same folder keeps the final rename within
  // one file system, and the extension stays last because ffmpeg picks the container by it.
  temporary_ = (target.parent_path() / (target.stem().string() + ".partial" +
                                        target.extension().string())).string();
  width_ = width;
  height_ = height;
  char size[32], rate[32];
  std::snprintf(size, sizeof size, "%dx%d", width, height);
  std::snprintf(rate, sizeof rate, "%.6g", fps);
  // Arguments go to ffmpeg directly, never through a shell.
  std::vector<std::string> args{ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                                "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size, "-r", rate,
                                "-i", "-", "-i", audioWav, "-map", "0:v", "-map", "1:a",
                                "-c:v", "libx264", "-preset", "superfast", "-crf", "20",
                                "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "160k",
                                "-shortest", "-movflags", "+faststart", temporary_};
  // yuv420p needs even sizes: pad odd ones by a black row or column.
  if (width % 2 || height % 2) {
    // Before the last argument, because ffmpeg applies output options to the file name that
    // follows them.
    args.insert(args.end() - 1, {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
  }
  // These pointers lead into the strings of args, so args must not change from here on.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  // If the child kept a copy of the write end, it would never see its input end.
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  const int status = posix_spawn(&child_, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end closed, a write fails once ffmpeg is gone instead of blocking on a
  // full pipe.
  close(fds[0]);
  if (status != 0) {
    close(fds[1]);
    child_ = -1;
    error = "cannot start ffmpeg: " + std::string(std::strerror(status));
    return false;
  }
  pipe_ = fds[1];
  // A write to an ended ffmpeg then returns an error rather than killing this process.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

bool VideoPipe::writeFrame(const uint32_t* pixels, int pitch, std::string& error) {
  // Rows without a gap go down the pipe in one piece.
  const int rows = pitch == width_ ? 1 : height_;
  // The pitch counts pixels, not bytes. At 640 x 360, pitch 640 gives one piece of 921600 bytes,
  // and pitch 704 gives 360 rows of 2560.
  const size_t rowBytes = static_cast<size_t>(width_) * 4 * (pitch == width_ ? height_ : 1);
  for (int y = 0; y < rows; ++y) {
    const char* data = reinterpret_cast<const char*>(pixels + static_cast<size_t>(y) * pitch);
    size_t left = rowBytes;
    while (left > 0) {
      // A pipe may take only part of the data, so the loop goes on from where the last write
      // stopped.
      const ssize_t n = write(pipe_, data, left);
      if (n < 0 && errno == EINTR && !interruption()) continue;
      if (n <= 0) {
        error = interruption() ? "interrupted" : "ffmpeg stopped taking frames";
        abandon();
        return false;
      }
      data += n;
      left -= static_cast<size_t>(n);
    }
  }
  return true;
}

bool VideoPipe::finish(std::string& error) {
  // The end of input is what lets ffmpeg complete the file; waiting before this close would never
  // return.
  close(pipe_);
  pipe_ = -1;
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(child_, &status, 0)) < 0 && errno == EINTR && !interruption()) {
  }
  // A reaped process id may be reused, so abandon must not signal it.
  if (waited == child_) child_ = -1;
  if (interruption()) {
    error = "interrupted";
    abandon();
    return false;
  }
  if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "ffmpeg failed making \"" + path_ + "\"";
    abandon();
    return false;
  }
  std::error_code failure;
  fs::rename(temporary_, path_, failure);
  if (failure) {
    error = "cannot move the video to \"" + path_ + "\": " + failure.message();
    abandon();
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace tools
