#pragma once
// A video file made by the ffmpeg program: raw frames go down a pipe, the audio comes from a
// WAV file, H.264 and AAC come out. The video appears under its name only when it is complete.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Full path of the ffmpeg program found on PATH, or empty.
std::string findFfmpeg();

// The picture size a video holds for frames of width x height: H.264 in yuv420p needs even
// sides, so an odd side gains one black row or column.
struct FrameSize {
  int width, height;
};
FrameSize encodedSize(int width, int height);
// False for frames larger than ffmpeg accepts (it refuses them only when the first frame
// arrives).
bool encoderTakes(int width, int height);

class VideoPipe {
 public:
  ~VideoPipe();
  bool open(const std::string& path, int width, int height, double fps,
            const std::string& audioWav, std::string& error);
  bool writeFrame(const uint32_t* pixels, int pitch, std::string& error);
  // Waits for ffmpeg and moves the finished file to its name.
  bool finish(std::string& error);
  // Stops ffmpeg and removes the unfinished file (nothing happens after finish succeeded).
  void cancel() { abandon(); }

 private:
  void abandon();

  std::string path_, temporary_;
  int width_ = 0, height_ = 0;
  int pipe_ = -1;
  pid_t child_ = -1;
};

}  // namespace tools
