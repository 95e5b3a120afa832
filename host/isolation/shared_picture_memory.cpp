/*
 * Gets a picture's pixels from a System V segment, or from an anonymous shared mapping when that
 * fails; shmid_ tells release() which of the two to undo. Moves empty their source, so one object
 * owns the memory at a time, also on its way through the slot that giveBack fills and reuseOrMake
 * takes from.
 */
#include "shared_picture_memory.h"

#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace isolation {

SharedPictureMemory::SharedPictureMemory(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  shmid_ = shmget(IPC_PRIVATE, bytes(), IPC_CREAT | 0600);
  if (shmid_ >= 0) {
    void* memory = shmat(shmid_, nullptr, 0);
    // Must follow shmat: a segment marked while nothing is attached is destroyed at once. A failed
    // attach is marked too, so no segment stays behind.
    shmctl(shmid_, IPC_RMID, nullptr);
    if (memory != reinterpret_cast<void*>(-1)) pixels_ = static_cast<uint32_t*>(memory);
    else shmid_ = -1;
  }
  if (!pixels_) {
    void* memory = mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
      width_ = height_ = 0;
      return;
    }
    pixels_ = static_cast<uint32_t*>(memory);
  }
  // Fresh pages read as zero (black) already; writing them takes each page now.
  std::memset(pixels_, 0, bytes());
}

namespace {

std::mutex givenBackMutex;
SharedPictureMemory givenBack;  // guarded by givenBackMutex

}  // namespace

SharedPictureMemory SharedPictureMemory::reuseOrMake(int width, int height) {
  SharedPictureMemory reused;
  {
    std::lock_guard<std::mutex> lock(givenBackMutex);
    // Clamped as in the constructor, so a request for 0 x 5 finds a kept 1 x 5 picture.
    if (givenBack.pixels() && givenBack.width() == std::max(width, 1) &&
        givenBack.height() == std::max(height, 1))
      reused = std::move(givenBack);
  }
  if (!reused.pixels()) return SharedPictureMemory(width, height);
  std::memset(reused.pixels_, 0, reused.bytes());
  return reused;
}

void SharedPictureMemory::giveBack(SharedPictureMemory memory) {
  if (!memory.pixels()) return;
  std::lock_guard<std::mutex> lock(givenBackMutex);
  std::swap(givenBack, memory);  // the one kept before goes when `memory` does, after the lock
}

SharedPictureMemory::~SharedPictureMemory() { release(); }

// The member defaults make this object empty first, so the release() inside the assignment finds
// nothing to free.
SharedPictureMemory::SharedPictureMemory(SharedPictureMemory&& other) noexcept {
  *this = std::move(other);
}

SharedPictureMemory& SharedPictureMemory::operator=(SharedPictureMemory&& other) noexcept {
  if (this != &other) {
    release();
    pixels_ = std::exchange(other.pixels_, nullptr);
    shmid_ = std::exchange(other.shmid_, -1);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
  }
  return *this;
}

void SharedPictureMemory::release() {
  // Runs before the sizes are cleared, as munmap needs bytes(): 96 for 6 x 4.
  if (pixels_ && shmid_ >= 0) shmdt(pixels_);
  else if (pixels_) munmap(pixels_, bytes());
  pixels_ = nullptr;
  shmid_ = -1;
  width_ = height_ = 0;
}

}  // namespace isolation
