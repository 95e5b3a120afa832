#pragma once
// Frames for an SDL window on a Wayland compositor. Without a 3D driver SDL's Wayland driver
// gives a window no surface to draw into, so the frames go into shared memory (wl_shm) that is
// attached to the window's own wl_surface: the compositor reads the picture from there, as the
// X server reads an MIT-SHM image, with no copy on our side.
//
// The compositor may read a buffer until it releases it, so a few buffers take turns; a frame
// for which every buffer is still held is dropped. Used from the thread that owns the window,
// which also pumps SDL's events (that is where the compositor's answers are read).
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace display {

// Before SDL_Init: in a Wayland session (WAYLAND_DISPLAY set) SDL's own order would take X11
// through XWayland; the windows go to the compositor itself, X11 only when Wayland fails.
// SDL_VIDEODRIVER, when set (SDL_VIDEODRIVER=x11 for XWayland), still decides.
void preferWayland();

// True when SDL drives its windows through Wayland (rather than X11 or XWayland).
bool onWayland();

class WaylandBuffers {
 public:
  // Null when the window is no Wayland window or the compositor offers no shared memory.
  static std::unique_ptr<WaylandBuffers> create(SDL_Window* window);
  ~WaylandBuffers();
  WaylandBuffers(const WaylandBuffers&) = delete;
  WaylandBuffers& operator=(const WaylandBuffers&) = delete;

  // Memory for a width x height frame of 0x00RRGGBB words, its row pitch in words in *pitch;
  // null when every buffer is still held by the compositor or memory ran out.
  uint32_t* begin(int width, int height, int* pitch);
  // Hands the memory from begin to the compositor and shows it.
  void present();

  struct Buffer;

 private:
  WaylandBuffers() = default;
  Buffer* freeBuffer(int width, int height);

  wl_display* display_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_event_queue* queue_ = nullptr;  // our own: SDL never dispatches our buffers' events
  wl_shm* shm_ = nullptr;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  Buffer* drawing_ = nullptr;
};

}  // namespace display
