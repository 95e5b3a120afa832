#pragma once
// Pictures in System V shared memory put into an X11 window by the X server itself (MIT-SHM):
// the server attaches the segment read-only, once, and reads each frame from it, so the picture
// is never copied on this side. For display::WindowSink.
//
// The last few segments shown stay attached: a shuffle's change shows three in turn (the plug-in's,
// the change's mix, the next plug-in's), and the server's first read of a segment it has just
// attached takes it milliseconds (it maps the pages anew), which would make that frame late. A
// segment stays alive in the server while it is attached, so at most KeptAttachments do.
//
// Any failure (no MIT-SHM, a remote display, a window of another pixel layout, an X error while
// attaching or putting) refuses that frame and every later one, so that the caller keeps copying
// through the window's surface. Used from the thread that owns the window; the window (and so
// its display connection) must outlive this object.
#include <SDL.h>

#include <cstddef>
#include <memory>

#include "engine/bass_sfx.h"

namespace display {

class X11SharedImages {
 public:
  // Null when the window is no X11 window or its display has no MIT-SHM.
  static std::unique_ptr<X11SharedImages> create(SDL_Window* window);
  // Detaches the segment from the X server.
  ~X11SharedImages();
  X11SharedImages(const X11SharedImages&) = delete;
  X11SharedImages& operator=(const X11SharedImages&) = delete;

  // Puts the picture at the window's top left corner and waits until the X server has read it.
  // False when it was not shown (then nothing is shown from here any more).
  bool show(const engine::SharedPicture& picture);

  static constexpr size_t KeptAttachments = 3;

  struct Connection;
  struct Attachment;

 private:
  X11SharedImages() = default;
  // Looks up the X window behind the SDL window, which SDL may have made anew; false when it
  // cannot take the picture.
  bool followWindow();
  // The attachment that shows `picture`, attached now when there is none; null on failure.
  Attachment* attachmentFor(const engine::SharedPicture& picture);
  Attachment* attach(const engine::SharedPicture& picture);
  void detach(Attachment& attachment);
  void detachAll();

  std::unique_ptr<Connection> x_;
  bool refused_ = false;
};

}  // namespace display
