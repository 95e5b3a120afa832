#include "x11_shared_images.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace display {

struct X11SharedImages::Connection {
  SDL_Window* sdlWindow = nullptr;
  Display* display = nullptr;
  Window window = 0;  // the X window behind sdlWindow when last looked at
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  // The segments attached, the one shown last at the back.
  std::vector<std::unique_ptr<Attachment>> attachments;
};

struct X11SharedImages::Attachment {
  XShmSegmentInfo segment{};  // the image below points here
  XImage* image = nullptr;
  bool attached = false;
  engine::SharedPicture picture;  // what the image and the segment are made for
};

namespace {

// Notes the X errors of the requests sent while it exists; errors of earlier requests (SDL's)
// go on to the handler installed before. Xlib's own handler would end the program. One at a
// time.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : firstSerial_(NextRequest(display)) {
    active_ = this;
    previous_ = XSetErrorHandler(&ErrorTrap::note);
  }
  ~ErrorTrap() {
    XSetErrorHandler(previous_);
    active_ = nullptr;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  bool failed() const { return failed_; }

 private:
  static int note(Display* display, XErrorEvent* error) {
    if (error->serial >= active_->firstSerial_) {
      active_->failed_ = true;
      return 0;
    }
    return active_->previous_ ? active_->previous_(display, error) : 0;
  }

  static inline ErrorTrap* active_ = nullptr;
  unsigned long firstSerial_;
  XErrorHandler previous_ = nullptr;
  bool failed_ = false;
};

// The segment is found by its id in the X server's own system: only a server on this machine
// (a local socket) sees the segment that the id names here.
bool onThisMachine(Display* display) {
  const char* name = XDisplayString(display);
  return name && (name[0] == ':' || name[0] == '/' || std::strncmp(name, "unix:", 5) == 0);
}

// The engine's 0x00RRGGBB words as they lie in memory, taken as the window's surface takes them
// (SDL gives its windows a DirectColor visual where there is one, for gamma ramps).
bool takesEngineWords(const XWindowAttributes& attributes) {
  const Visual* visual = attributes.visual;
  return attributes.depth == 24 && visual &&
         (visual->c_class == TrueColor || visual->c_class == DirectColor) &&
         visual->red_mask == 0x00FF0000u && visual->green_mask == 0x0000FF00u &&
         visual->blue_mask == 0x000000FFu;
}

bool samePicture(const engine::SharedPicture& a, const engine::SharedPicture& b) {
  return a.shmid == b.shmid && a.pixels == b.pixels && a.width == b.width &&
         a.height == b.height && a.pitch == b.pitch;
}

}  // namespace

std::unique_ptr<X11SharedImages> X11SharedImages::create(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  if (!onThisMachine(info.info.x11.display) || !XShmQueryExtension(info.info.x11.display))
    return nullptr;
  std::unique_ptr<X11SharedImages> images(new X11SharedImages);
  images->x_ = std::make_unique<Connection>();
  images->x_->sdlWindow = window;
  images->x_->display = info.info.x11.display;
  if (!images->followWindow()) return nullptr;
  return images;
}

bool X11SharedImages::followWindow() {
  Connection& x = *x_;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(x.sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display != x.display)
    return false;
  if (info.info.x11.window == x.window) return true;
  // SDL makes the window anew when it needs another visual (for the window's surface, say), and
  // the images are made for the window's visual.
  detachAll();
  if (x.gc) XFreeGC(x.display, x.gc);
  x.gc = nullptr;
  x.window = 0;
  XWindowAttributes attributes{};
  {
    ErrorTrap trap(x.display);
    const Status got = XGetWindowAttributes(x.display, info.info.x11.window, &attributes);
    if (!got || trap.failed() || !takesEngineWords(attributes)) return false;
  }
  x.gc = XCreateGC(x.display, info.info.x11.window, 0, nullptr);
  if (!x.gc) return false;
  x.window = info.info.x11.window;
  x.visual = attributes.visual;
  x.depth = attributes.depth;
  return true;
}

X11SharedImages::~X11SharedImages() {
  detachAll();
  if (x_->gc) XFreeGC(x_->display, x_->gc);
}

X11SharedImages::Attachment* X11SharedImages::attach(const engine::SharedPicture& picture) {
  Connection& x = *x_;
  auto made = std::make_unique<Attachment>();
  Attachment& attachment = *made;
  // An image as wide as the pitch, of which the picture's width is put.
  attachment.image = XShmCreateImage(x.display, x.visual, x.depth, ZPixmap,
                                     reinterpret_cast<char*>(const_cast<uint32_t*>(picture.pixels)),
                                     &attachment.segment, picture.pitch, picture.height);
  if (!attachment.image) return nullptr;
  const int nativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  if (attachment.image->bits_per_pixel != 32 || attachment.image->byte_order != nativeOrder ||
      attachment.image->bytes_per_line != picture.pitch * 4) {
    detach(attachment);
    return nullptr;
  }
  attachment.segment.shmid = picture.shmid;
  attachment.segment.shmaddr = attachment.image->data;
  attachment.segment.readOnly = True;
  bool failed = false;
  {
    ErrorTrap trap(x.display);
    XShmAttach(x.display, &attachment.segment);
    XSync(x.display, False);
    failed = trap.failed();
  }
  attachment.attached = !failed;
  if (failed) {
    detach(attachment);
    return nullptr;
  }
  attachment.picture = picture;
  x.attachments.push_back(std::move(made));
  // The oldest goes once more are attached than are kept.
  if (x.attachments.size() > KeptAttachments) {
    detach(*x.attachments.front());
    x.attachments.erase(x.attachments.begin());
  }
  return x.attachments.back().get();
}

void X11SharedImages::detach(Attachment& attachment) {
  Connection& x = *x_;
  if (attachment.attached) {
    ErrorTrap trap(x.display);  // the server may have dropped it already: nothing to do then
    XShmDetach(x.display, &attachment.segment);
    XSync(x.display, False);
  }
  if (attachment.image) XDestroyImage(attachment.image);  // frees the record only, not the picture
  attachment = Attachment{};
}

void X11SharedImages::detachAll() {
  for (auto& attachment : x_->attachments) detach(*attachment);
  x_->attachments.clear();
}

X11SharedImages::Attachment* X11SharedImages::attachmentFor(const engine::SharedPicture& picture) {
  auto& attachments = x_->attachments;
  for (auto it = attachments.begin(); it != attachments.end(); ++it) {
    if (!samePicture((*it)->picture, picture)) continue;
    std::rotate(it, it + 1, attachments.end());  // the one shown last goes to the back
    return attachments.back().get();
  }
  return attach(picture);
}

bool X11SharedImages::show(const engine::SharedPicture& picture) {
  if (refused_) return false;
  if (picture.shmid < 0 || !picture.pixels || picture.width < 1 || picture.height < 1 ||
      picture.pitch < picture.width)
    return false;
  Connection& x = *x_;
  if (!followWindow()) {
    refused_ = true;
    return false;
  }
  Attachment* attachment = attachmentFor(picture);
  if (!attachment) {
    refused_ = true;
    detachAll();
    return false;
  }
  bool failed = false;
  {
    ErrorTrap trap(x.display);
    XShmPutImage(x.display, x.window, x.gc, attachment->image, 0, 0, 0, 0, picture.width,
                 picture.height, False);
    // Once the server has answered, it has read the picture: the memory may be written again.
    XSync(x.display, False);
    failed = trap.failed();
  }
  if (failed) {
    refused_ = true;
    detachAll();
    return false;
  }
  return true;
}

}  // namespace display
