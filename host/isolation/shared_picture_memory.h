#pragma once
// Memory for one picture that other processes on this machine can read by themselves: a plug-in's
// process that draws into it, a display server that puts it on the screen (engine::SharedPicture).
//
// It is a System V segment, marked for removal at once, so it goes with the last process that has
// it attached, whatever ends them. Where the system has no such segment for it (limits, no System V
// memory) it is memory only this process and its children share: shmid() is -1 then, and a display
// server gets a copy. Every page is touched when it is made, so the first pictures drawn into it do
// not wait for fresh pages. Unmapped (detached) when it goes.
#include <cstddef>
#include <cstdint>

#include "engine/bass_sfx.h"

namespace isolation {

class SharedPictureMemory {
 public:
  SharedPictureMemory() = default;
  // A black width x height picture, its pitch the width; empty (pixels() null, errno telling why)
  // when there is no memory for it.
  SharedPictureMemory(int width, int height);
  ~SharedPictureMemory();
  SharedPictureMemory(SharedPictureMemory&& other) noexcept;
  SharedPictureMemory& operator=(SharedPictureMemory&& other) noexcept;
  SharedPictureMemory(const SharedPictureMemory&) = delete;
  SharedPictureMemory& operator=(const SharedPictureMemory&) = delete;

  // A black width x height picture in the memory given back last when it has that size, made
  // anew otherwise. Plug-ins come and go (a shuffle's changes) while a display server keeps the
  // segments it has shown attached: a segment it has read before costs it no fresh mapping.
  static SharedPictureMemory reuseOrMake(int width, int height);
  // Keeps `memory` for reuseOrMake; no process may draw into it any more. One picture is kept
  // (the one given back last). From any thread.
  static void giveBack(SharedPictureMemory memory);

  uint32_t* pixels() const { return pixels_; }
  int shmid() const { return shmid_; }
  int width() const { return width_; }
  int height() const { return height_; }
  engine::SharedPicture picture() const { return {shmid_, pixels_, width_, height_, width_}; }

 private:
  size_t bytes() const { return static_cast<size_t>(width_) * height_ * sizeof(uint32_t); }
  void release();

  uint32_t* pixels_ = nullptr;
  int shmid_ = -1;
  int width_ = 0, height_ = 0;
};

}  // namespace isolation
