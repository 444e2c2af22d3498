#include "present.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <initializer_list>

#include "connection.h"
#include "fullscreen.h"
#include "platform.h"

namespace x11 {

namespace {

// A buffer of the flip chain, or a scaled copy of one, as the server sees it.
struct Picture {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool shared = false;
  // Puts of this picture the server may still be reading.
  int inFlight = 0;
};

struct Buffer {
  Picture pixels;  // the mode's size; shown directly at scale 1
  Picture scaled;  // scale > 1 only: what reaches the window
};

struct Chain {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Placement placement{};
  bool useShm = false;
  Buffer buffers[2];
  int back = 1;
};

Chain chain;

void releasePicture(Picture& picture) {
  if (picture.image == nullptr) return;
  if (picture.shared) {
    XShmDetach(connection.display, &picture.segment);
    shmdt(picture.segment.shmaddr);
  } else {
    std::free(picture.image->data);
  }
  picture.image->data = nullptr;
  XDestroyImage(picture.image);
  picture.image = nullptr;
}

bool createSharedPicture(Picture& picture, std::uint32_t width, std::uint32_t height) {
  Display* display = connection.display;
  XImage* image = XShmCreateImage(display, output.visual, static_cast<unsigned>(output.depth),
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
  picture.segment.readOnly = True;
  image->data = picture.segment.shmaddr;
  const unsigned long errors = connection.errorCount;
  XShmAttach(display, &picture.segment);
  const bool attached = !failedSince(errors);
  // Gone with the last detach, even when the process dies.
  shmctl(picture.segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(picture.segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  picture.image = image;
  picture.shared = true;
  return true;
}

bool createPicture(Picture& picture, std::uint32_t width, std::uint32_t height, bool shared) {
  if (shared) return createSharedPicture(picture, width, height);
  XImage* image =
      XCreateImage(connection.display, output.visual, static_cast<unsigned>(output.depth), ZPixmap,
                   0, nullptr, width, height, 32, 0);
  if (image == nullptr) return false;
  image->data =
      static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line) * height, 1));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return false;
  }
  picture.image = image;
  picture.shared = false;
  return true;
}

// Puts the picture at its place in the child window.
void put(Picture& picture) {
  Display* display = connection.display;
  const Placement& at = chain.placement;
  const auto width = static_cast<unsigned>(picture.image->width);
  const auto height = static_cast<unsigned>(picture.image->height);
  const int x = static_cast<int>(at.left);
  const int y = static_cast<int>(at.top);
  if (picture.shared) {
    ++picture.inFlight;
    XShmPutImage(display, output.child, output.gc, picture.image, 0, 0, x, y, width, height, True);
  } else {
    // Xlib copies the pixels into its request: nothing to wait for.
    XPutImage(display, output.child, output.gc, picture.image, 0, 0, x, y, width, height);
  }
  XFlush(display);
}

Picture& shownPicture(Buffer& buffer) {
  return chain.placement.scale > 1 ? buffer.scaled : buffer.pixels;
}

void handleEvent(const XEvent& event) {
  if (event.type == connection.shmEventBase + ShmCompletion) {
    const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
    for (Buffer& buffer : chain.buffers) {
      for (Picture* picture : {&buffer.pixels, &buffer.scaled}) {
        if (picture->shared && picture->segment.shmseg == done.shmseg && picture->inFlight > 0) {
          --picture->inFlight;
        }
      }
    }
  } else if (event.type == Expose && event.xexpose.window == output.child &&
             event.xexpose.count == 0) {
    // The server cleared what was hidden to black: show the front again.
    Buffer& front = chain.buffers[1 - chain.back];
    if (front.pixels.image != nullptr) put(shownPicture(front));
  } else if (event.type == ConfigureNotify && output.child != None) {
    placeChild();
  }
}

void handlePendingEvents() {
  Display* display = connection.display;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    handleEvent(event);
  }
}

// Waits until the server has read every put of the picture. A put whose
// window is gone fails, and no ShmCompletion will ever come for it (its
// error has been handled, which clears the count). So when nothing has
// arrived for a while, a round trip tells: the server sends a completion
// while it runs the put, so one not queued after the round trip never comes.
void waitUntilRead(Picture& picture) {
  Display* display = connection.display;
  while (picture.inFlight > 0) {
    if (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      handleEvent(event);
      continue;
    }
    pollfd socket{ConnectionNumber(display), POLLIN, 0};
    if (poll(&socket, 1, 100) == 0) {
      XSync(display, False);
      if (XPending(display) == 0) {
        picture.inFlight = 0;
      }
    }
  }
}

bool createBuffers(bool shared) {
  const std::uint32_t scale = chain.placement.scale;
  bool made = true;
  for (Buffer& buffer : chain.buffers) {
    // At a larger scale the mode-sized buffers stay in this process.
    made = made && createPicture(buffer.pixels, chain.width, chain.height, shared && scale == 1);
    if (scale > 1) {
      made =
          made && createPicture(buffer.scaled, chain.width * scale, chain.height * scale, shared);
    }
  }
  if (!made) {
    for (Buffer& buffer : chain.buffers) {
      releasePicture(buffer.pixels);
      releasePicture(buffer.scaled);
    }
  }
  return made;
}

}  // namespace

bool createFlipChain(std::uint32_t width, std::uint32_t height, const Placement& placement) {
  Display* display = connection.display;
  if (chain.buffers[0].pixels.image != nullptr) return false;  // one chain only
  chain.width = width;
  chain.height = height;
  chain.placement = placement;
  int major = 0, minor = 0;
  Bool pixmaps = False;
  int opcode = 0, eventBase = 0, errorBase = 0;
  chain.useShm = XShmQueryVersion(display, &major, &minor, &pixmaps) &&
                 XQueryExtension(display, "MIT-SHM", &opcode, &eventBase, &errorBase);
  if (chain.useShm) {
    connection.shmEventBase = XShmGetEventBase(display);
    connection.shmOpcode = opcode;
    if (createBuffers(true)) return true;
    // The server cannot reach our shared memory (a remote display): plain puts.
    chain.useShm = false;
  }
  return createBuffers(false);
}

void destroyFlipChain() {
  for (Buffer& buffer : chain.buffers) {
    for (Picture* picture : {&buffer.pixels, &buffer.scaled}) {
      if (picture->image != nullptr) waitUntilRead(*picture);
      releasePicture(*picture);
    }
  }
  chain = Chain{};
}

void forgetPutsInFlight() {
  for (Buffer& buffer : chain.buffers) {
    buffer.pixels.inFlight = 0;
    buffer.scaled.inFlight = 0;
  }
}

}  // namespace x11

bool lockBackBuffer(LockedBuffer& locked) {
  using namespace x11;
  Buffer& buffer = chain.buffers[chain.back];
  // At scale 1 the server reads this very memory: never hand it out while a
  // put of it may still be in progress.
  if (chain.placement.scale == 1) waitUntilRead(buffer.pixels);
  locked.pixels = reinterpret_cast<std::uint8_t*>(buffer.pixels.image->data);
  locked.pitch = buffer.pixels.image->bytes_per_line;
  locked.width = chain.width;
  locked.height = chain.height;
  // Buffers on X are never taken away.
  locked.contentLost = false;
  return true;
}

bool presentFrame() {
  using namespace x11;
  Buffer& buffer = chain.buffers[chain.back];
  const std::uint32_t scale = chain.placement.scale;
  if (scale > 1) {
    // Putting bands of the scaled picture as they are scaled was measured
    // slower on Xvfb than one put of the whole.
    waitUntilRead(buffer.scaled);
    const XImage* from = buffer.pixels.image;
    XImage* to = buffer.scaled.image;
    scalePicture(reinterpret_cast<const std::uint8_t*>(from->data), from->bytes_per_line,
                 reinterpret_cast<std::uint8_t*>(to->data), to->bytes_per_line, chain.width,
                 chain.height, output.bitsPerPixel / 8, scale);
    put(buffer.scaled);
  } else {
    put(buffer.pixels);
  }
  chain.back = 1 - chain.back;
  handlePendingEvents();
  return true;
}

// Nothing was drawn that the server could see: the buffer stays the back one.
void unlockBackBuffer() {}
