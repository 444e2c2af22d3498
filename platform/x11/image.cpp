#include "image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace x11 {

namespace {

bool createShared(Connection& connection, const ImageTarget& target, Image& picture,
                  std::uint32_t width, std::uint32_t height, bool pixmap) {
  Display* display = connection.display;
  XImage* image = XShmCreateImage(display, target.visual, static_cast<unsigned>(target.depth),
                                  ZPixmap, nullptr, &picture.segment, width, height);
  if (image == nullptr) return false;
  const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
  picture.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (picture.segment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  picture.segment.shmaddr = static_cast<char*>(shmat(picture.segment.shmid, nullptr, 0));
  if (picture.segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(picture.segment.shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    return false;
  }
  // The server makes pixmaps only of segments it may write (it never does here).
  picture.segment.readOnly = pixmap ? False : True;
  image->data = picture.segment.shmaddr;
  const unsigned long errors = connection.errorCount;
  XShmAttach(display, &picture.segment);
  Pixmap shared = None;
  if (pixmap) {
    shared = XShmCreatePixmap(display, target.window, image->data, &picture.segment, width, height,
                              static_cast<unsigned>(target.depth));
  }
  const bool attached = !failedSince(connection, errors);
  // Gone with the last detach, even when the process dies.
  shmctl(picture.segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (shared != None) XFreePixmap(display, shared);
    XShmDetach(display, &picture.segment);
    shmdt(picture.segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  picture.image = image;
  picture.pixmap = shared;
  picture.kind = pixmap ? ImageKind::sharedPixmap : ImageKind::sharedImage;
  return true;
}

}  // namespace

bool createImage(Connection& connection, const ImageTarget& target, Image& picture,
                 std::uint32_t width, std::uint32_t height, ImageKind kind) {
  picture.inFlight = 0;
  if (kind != ImageKind::plain) {
    return createShared(connection, target, picture, width, height,
                        kind == ImageKind::sharedPixmap);
  }
  XImage* image =
      XCreateImage(connection.display, target.visual, static_cast<unsigned>(target.depth), ZPixmap,
                   0, nullptr, width, height, 32, 0);
  if (image == nullptr) return false;
  image->data =
      static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line) * height, 1));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return false;
  }
  picture.image = image;
  picture.kind = ImageKind::plain;
  return true;
}

void releaseImage(Display* display, Image& picture) {
  if (picture.image == nullptr) return;
  if (picture.kind == ImageKind::plain) {
    std::free(picture.image->data);
  } else {
    if (picture.pixmap != None) XFreePixmap(display, picture.pixmap);
    XShmDetach(display, &picture.segment);
    // The server is done with the segment once it has run the detach.
    XSync(display, False);
    shmdt(picture.segment.shmaddr);
  }
  picture.pixmap = None;
  picture.image->data = nullptr;
  XDestroyImage(picture.image);
  picture.image = nullptr;
  picture.inFlight = 0;
}

}  // namespace x11
