#pragma once
// Shows engine frames in an SDL window. On X11 through the window's own surface: a shared-memory
// image (MIT-SHM) that the display server copies to the screen; the surface keeps its content
// between frames. On Wayland through shared-memory buffers attached to the window's surface
// (wayland_buffers.h), which take turns and so keep no picture from one frame to the next.
// A plug-in in a process of its own (isolation/plugin_process.h) draws into System V shared
// memory: on X11, showShared has the X server read each frame from there (x11_shared_images.h),
// with no copy here; on Wayland, or when the X server cannot, the frame is copied into the
// window's memory through beginFrame and endFrame. keptFrame offers the X11 surface itself to a
// plug-in the engine renders in this process, which then draws into it without a copy.
//
// Used from the thread that owns the window (SDL's video calls are not thread-safe). The window
// must outlive the sink.
#include <SDL.h>

#include <memory>

#include "engine/bass_sfx.h"
#include "wayland_buffers.h"
#include "x11_shared_images.h"

namespace display {

class WindowSink : public engine::PixelSink {
 public:
  explicit WindowSink(SDL_Window* window);

  engine::KeptFrame keptFrame(int width, int height) override;
  uint32_t* beginFrame(int width, int height, int* pitch) override;
  void endFrame() override;
  // Only a picture of the window's size (otherwise the surface, whose memory covers the whole
  // window, is used), and never on Wayland.
  bool showShared(const engine::SharedPicture& picture) override;

  // Paints the whole window black and shows it.
  void fillBlack();

  int framesShown() const { return framesShown_; }

 private:
  // The window's surface locked for writing when it can take a width x height picture of
  // 0x00RRGGBB words; null otherwise.
  SDL_Surface* lockSurface(int width, int height);

  SDL_Window* window_;
  std::unique_ptr<WaylandBuffers> wayland_;  // set on Wayland
  SDL_Surface* surface_ = nullptr;
  bool locked_ = false;
  std::unique_ptr<X11SharedImages> sharedImages_;  // made at the first shared picture
  bool sharedImagesTried_ = false;
  int framesShown_ = 0;
};

}  // namespace display
