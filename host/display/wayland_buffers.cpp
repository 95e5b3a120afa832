/*
 * Draws frames for an SDL window into shared memory that a Wayland compositor reads directly.
 * create takes SDL's connection and surface and binds wl_shm on an event queue of its own; then
 * each frame is a begin, the caller's drawing and a present. begin picks a buffer the compositor
 * is not holding, present marks it held and commits it, and the release event that frees it is
 * only acted on when a later begin dispatches the queue.
 */
#include "wayland_buffers.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace display {

// Owns one wl_buffer and its mapping. Its address is handed to the release listener, so it must
// stay put on the heap while the wl_buffer lives.
struct WaylandBuffers::Buffer {
  wl_buffer* buffer = nullptr;
  void* memory = nullptr;
  size_t bytes = 0;
  int width = 0;
  int height = 0;
  bool held = false;  // attached and not yet released by the compositor
  bool stale = false;  // of an older size: destroyed once released

  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (memory) munmap(memory, bytes);
  }
};

namespace {

// Three buffers: one shown, one the compositor may still be reading, one to draw into.
constexpr size_t MostBuffers = 3;

// Called once per global the compositor announces; data points to the shm_ member, which stays
// null when no wl_shm is among them.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0)
    *static_cast<wl_shm**>(data) =
        static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

void onRelease(void* data, wl_buffer*) { static_cast<WaylandBuffers::Buffer*>(data)->held = false; }
const wl_buffer_listener bufferListener = {onRelease};

}  // namespace

void preferWayland() {
  const char* session = std::getenv("WAYLAND_DISPLAY");
  // An empty value counts as no Wayland session.
  if (!session || !*session) return;
  // A list: the next driver is tried when one fails to start.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
}

bool onWayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "wayland") == 0;
}

std::unique_ptr<WaylandBuffers> WaylandBuffers::create(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
    return nullptr;
  std::unique_ptr<WaylandBuffers> buffers(new WaylandBuffers);
  buffers->display_ = info.info.wl.display;
  buffers->surface_ = info.info.wl.surface;
  buffers->queue_ = wl_display_create_queue(buffers->display_);
  wl_registry* registry = wl_display_get_registry(buffers->display_);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(registry), buffers->queue_);
  wl_registry_add_listener(registry, &registryListener, &buffers->shm_);
  // Waits until the announced globals have been handled, so shm_ is settled before the check
  // below.
  wl_display_roundtrip_queue(buffers->display_, buffers->queue_);
  wl_registry_destroy(registry);
  if (!buffers->shm_) return nullptr;
  return buffers;
}

WaylandBuffers::~WaylandBuffers() {
  // The buffers' proxies belong to the queue, so they must go before it; left to the member's own
  // destruction, they would outlive it.
  buffers_.clear();
  if (shm_) wl_shm_destroy(shm_);
  // Events still queued for the proxies just destroyed go with the queue.
  if (queue_) wl_event_queue_destroy(queue_);
}

WaylandBuffers::Buffer* WaylandBuffers::freeBuffer(int width, int height) {
  // Releases that SDL's event pump has read from the connection.
  wl_display_dispatch_queue_pending(display_, queue_);
  for (auto& buffer : buffers_)
    if (buffer->width != width || buffer->height != height) buffer->stale = true;
  // Held buffers of an old size stay and still count towards the limit: after a resize with three
  // held, no frame can be drawn until one is released.
  std::erase_if(buffers_, [](const auto& buffer) { return buffer->stale && !buffer->held; });
  for (auto& buffer : buffers_)
    if (!buffer->held) return buffer.get();
  if (buffers_.size() >= MostBuffers) return nullptr;

  auto buffer = std::make_unique<Buffer>();
  const int stride = width * 4;
  // A 64 x 32 frame has a stride of 256 bytes and takes 8192 bytes.
  buffer->bytes = static_cast<size_t>(stride) * height;
  buffer->width = width;
  buffer->height = height;
  const int file = memfd_create("kelvara-frame", MFD_CLOEXEC);
  if (file < 0) return nullptr;
  if (ftruncate(file, static_cast<off_t>(buffer->bytes)) != 0) {
    close(file);
    return nullptr;
  }
  buffer->memory = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (buffer->memory == MAP_FAILED) {
    // Keeps the destructor from unmapping MAP_FAILED.
    buffer->memory = nullptr;
    close(file);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, file, static_cast<int32_t>(buffer->bytes));
  buffer->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The wl_buffer keeps the pool's memory alive on the compositor's side, and the mapping here
  // outlasts the closed descriptor.
  wl_shm_pool_destroy(pool);
  close(file);
  wl_buffer_add_listener(buffer->buffer, &bufferListener, buffer.get());
  buffers_.push_back(std::move(buffer));
  return buffers_.back().get();
}

// The memory may hold zeros or an older frame, so the caller has to paint every pixel.
uint32_t* WaylandBuffers::begin(int width, int height, int* pitch) {
  drawing_ = nullptr;
  // A pool's size is a signed 32-bit number: frames of 1 GiB and more are refused.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (int64_t{1} << 28))
    return nullptr;
  drawing_ = freeBuffer(width, height);
  if (!drawing_) return nullptr;
  *pitch = width;
  return static_cast<uint32_t*>(drawing_->memory);
}

void WaylandBuffers::present() {
  // After a begin that returned null there is nothing to show, and the window keeps its last
  // picture.
  if (!drawing_) return;
  drawing_->held = true;
  wl_surface_attach(surface_, drawing_->buffer, 0, 0);
  // Surfaces below that version lack the request in buffer pixels, so the damage is given in
  // surface coordinates instead.
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
    wl_surface_damage_buffer(surface_, 0, 0, drawing_->width, drawing_->height);
  else
    wl_surface_damage(surface_, 0, 0, drawing_->width, drawing_->height);
  wl_surface_commit(surface_);
  // Sends the requests now rather than whenever the connection is next flushed.
  wl_display_flush(display_);
  drawing_ = nullptr;
}

}  // namespace display
