#include "present.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <cstring>
#include <vector>

#include "connection.h"
#include "fullscreen.h"
#include "monitor.h"
#include "picture.h"
#include "platform.h"
#include "presentlib.h"
#include "rate.h"
#include "window.h"

namespace x11 {

namespace {

struct Buffer {
  Picture pixels;  // the mode's size; shown directly at scale 1
  Picture scaled;  // scale > 1 only: what reaches the window
};

struct Chain {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Placement placement{};
  bool presentAllowed = true;
  bool present = false;  // frames are presented, not put
  PictureKind shownKind = PictureKind::plain;
  Buffer buffers[2];
  int back = 1;
  std::uint32_t serial = 0;
  // Presents whose CompleteNotify has not come yet, and refresh
  // notifications asked for and not come.
  int presentsPending = 0;
  int notifiesPending = 0;
  // The window, its monitor or the screen changed since the last frame.
  bool refit = false;
  // The taken-over window was destroyed, and our child with it: frames have
  // nowhere to go.
  bool windowGone = false;
};

Chain chain;

// How long a wait for the server goes on with nothing arriving before it is
// taken for lost: a put that raised an error is known after a round trip;
// a present completes at a refresh, and an unmapped window's at a slow one.
constexpr int lostPutMs = 100;
constexpr int lostPresentMs = 2000;

Picture& shownPicture(Buffer& buffer) {
  return chain.placement.scale > 1 ? buffer.scaled : buffer.pixels;
}

// Puts the picture at its place in the child window.
void put(Picture& picture) {
  Display* display = connection.display;
  const auto width = static_cast<unsigned>(picture.image->width);
  const auto height = static_cast<unsigned>(picture.image->height);
  const int x = chain.placement.left;
  const int y = chain.placement.top;
  if (picture.kind == PictureKind::sharedImage) {
    ++picture.inFlight;
    XShmPutImage(display, output.child, output.gc, picture.image, 0, 0, x, y, width, height, True);
  } else if (picture.kind == PictureKind::sharedPixmap) {
    XCopyArea(display, picture.pixmap, output.child, output.gc, 0, 0, width, height, x, y);
  } else {
    // Xlib copies the pixels into its request: nothing to wait for.
    XPutImage(display, output.child, output.gc, picture.image, 0, 0, x, y, width, height);
  }
  XFlush(display);
}

void onPresentEvent(XEvent& event) {
  XGenericEventCookie& cookie = event.xcookie;
  if (!XGetEventData(connection.display, &cookie)) return;
  if (cookie.evtype == PresentIdleNotify) {
    const auto* idle = static_cast<XPresentIdleNotifyEvent*>(cookie.data);
    for (Buffer& buffer : chain.buffers) {
      for (Picture* picture : {&buffer.pixels, &buffer.scaled}) {
        if (picture->pixmap == idle->pixmap && picture->inFlight > 0) --picture->inFlight;
      }
    }
  } else if (cookie.evtype == PresentCompleteNotify) {
    const auto* complete = static_cast<XPresentCompleteNotifyEvent*>(cookie.data);
    const bool shown = complete->kind == PresentCompleteKindPixmap;
    noteCompletion(complete->ust, complete->msc, shown);
    if (shown && chain.presentsPending > 0) --chain.presentsPending;
    if (!shown && chain.notifiesPending > 0) --chain.notifiesPending;
  }
  XFreeEventData(connection.display, &cookie);
}

void handleEvent(XEvent& event) {
  if (event.type == GenericEvent && event.xcookie.extension == connection.presentOpcode) {
    onPresentEvent(event);
  } else if (event.type == connection.shmEventBase + ShmCompletion) {
    const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
    for (Buffer& buffer : chain.buffers) {
      for (Picture* picture : {&buffer.pixels, &buffer.scaled}) {
        if (picture->kind == PictureKind::sharedImage && picture->segment.shmseg == done.shmseg &&
            picture->inFlight > 0) {
          --picture->inFlight;
        }
      }
    }
  } else if (event.type == Expose && event.xexpose.window == output.child &&
             event.xexpose.count == 0) {
    // The server cleared what was hidden to black: show the front again.
    Buffer& front = chain.buffers[1 - chain.back];
    if (front.pixels.image != nullptr) put(shownPicture(front));
  } else if (event.type == DestroyNotify && (event.xdestroywindow.window == output.content ||
                                             event.xdestroywindow.window == takenWindow())) {
    chain.windowGone = true;
    forgetPutsInFlight();
  } else if (isMonitorChange(event) || event.type == ConfigureNotify) {
    chain.refit = true;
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

// Handles events until `done` holds. Whenever the connection has been quiet
// for a while, a round trip brings any error (whose handling forgets what is
// in flight); once the quiet spells add up to the limit and still nothing
// comes, what is waited for is taken for lost.
template <typename Done>
void waitUntil(Done done) {
  Display* display = connection.display;
  const int lostMs = chain.present ? lostPresentMs + longestFrameWaitMs() : lostPutMs;
  int quietMs = 0;
  while (!done()) {
    if (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      handleEvent(event);
      continue;
    }
    pollfd socket{ConnectionNumber(display), POLLIN, 0};
    if (poll(&socket, 1, lostPutMs) == 0) {
      quietMs += lostPutMs;
      XSync(display, False);
      if (XPending(display) == 0 && quietMs >= lostMs) forgetPutsInFlight();
    }
  }
}

// True when the server reads none of the buffers any more.
bool nothingInFlight() {
  if (chain.presentsPending > 0) return false;
  for (Buffer& buffer : chain.buffers) {
    if (buffer.pixels.inFlight > 0 || buffer.scaled.inFlight > 0) return false;
  }
  return true;
}

void releaseBuffers() {
  for (Buffer& buffer : chain.buffers) {
    releasePicture(buffer.pixels);
    releasePicture(buffer.scaled);
  }
}

bool createBuffers() {
  const std::uint32_t scale = chain.placement.scale;
  bool made = true;
  for (Buffer& buffer : chain.buffers) {
    // At a larger scale the mode-sized buffers stay in this process.
    made = made && createPicture(buffer.pixels, chain.width, chain.height,
                                 scale == 1 ? chain.shownKind : PictureKind::plain);
    if (scale > 1) {
      made = made && createPicture(buffer.scaled, chain.width * scale, chain.height * scale,
                                   chain.shownKind);
    }
  }
  if (!made) releaseBuffers();
  return made;
}

// Follows the window to its monitor and the picture to the monitor's size:
// the buffers are made again, with what they hold, when the scale changed.
void refit() {
  chain.refit = false;
  const Area before = output.monitor;
  const Area monitor = followMonitor();
  if (monitor.x != before.x || monitor.y != before.y || monitor.width != before.width ||
      monitor.height != before.height) {
    monitorChanged();
  }
  const Placement placement =
      followPicture(chain.width, chain.height, monitor.width, monitor.height);
  if (placement.scale != chain.placement.scale) {
    waitUntil(nothingInFlight);
    // The mode-sized buffers are kept row by row: a shared and a plain
    // image of the same size may pad their rows differently.
    const std::size_t rowBytes = std::size_t{chain.width} * output.bitsPerPixel / 8;
    std::vector<char> kept[2];
    for (int i = 0; i < 2; ++i) {
      const XImage* image = chain.buffers[i].pixels.image;
      for (std::uint32_t y = 0; y < chain.height; ++y) {
        const char* row = image->data + std::size_t{y} * image->bytes_per_line;
        kept[i].insert(kept[i].end(), row, row + rowBytes);
      }
    }
    releaseBuffers();
    chain.placement = placement;
    if (!createBuffers()) {
      // Shared memory ran out: plain pictures need none.
      chain.shownKind = PictureKind::plain;
      chain.present = false;
      if (!createBuffers()) endWithReport("Error (Corvane): out of memory\n", "Corvane Native");
    }
    for (int i = 0; i < 2; ++i) {
      const XImage* image = chain.buffers[i].pixels.image;
      for (std::uint32_t y = 0; y < chain.height; ++y) {
        std::memcpy(image->data + std::size_t{y} * image->bytes_per_line,
                    kept[i].data() + y * rowBytes, rowBytes);
      }
    }
  }
  chain.placement = placement;
  // What was shown elsewhere in the window goes.
  XClearWindow(connection.display, output.child);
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
  const bool shm = XShmQueryVersion(display, &major, &minor, &pixmaps) &&
                   XQueryExtension(display, "MIT-SHM", &opcode, &eventBase, &errorBase);
  if (shm) {
    connection.shmEventBase = XShmGetEventBase(display);
    connection.shmOpcode = opcode;
  }
  int presentOpcode = 0;
  const PresentLibrary* library = presentLibrary();
  const bool present = shm && pixmaps && chain.presentAllowed && library != nullptr &&
                       library->queryExtension(display, &presentOpcode, &eventBase, &errorBase);
  watchMonitors(display);
  forgetRefreshes();
  if (present) {
    connection.presentOpcode = presentOpcode;
    chain.shownKind = PictureKind::sharedPixmap;
    chain.present = true;
    if (createBuffers()) {
      library->selectInput(display, output.child,
                           PresentCompleteNotifyMask | PresentIdleNotifyMask);
      return true;
    }
  }
  chain.present = false;
  if (shm) {
    chain.shownKind = PictureKind::sharedImage;
    if (createBuffers()) return true;
  }
  // The server cannot reach our shared memory (a remote display): plain puts.
  chain.shownKind = PictureKind::plain;
  return createBuffers();
}

void destroyFlipChain() {
  waitUntil(nothingInFlight);
  releaseBuffers();
  // The choice of the backend's tests outlives the chain.
  const bool presentAllowed = chain.presentAllowed;
  chain = Chain{};
  chain.presentAllowed = presentAllowed;
  resetFrameRate();
}

void forgetPutsInFlight() {
  for (Buffer& buffer : chain.buffers) {
    buffer.pixels.inFlight = 0;
    buffer.scaled.inFlight = 0;
  }
  chain.presentsPending = 0;
  chain.notifiesPending = 0;
}

void sampleRefreshes(std::uint32_t span) {
  Display* display = connection.display;
  const PresentLibrary* library = presentLibrary();
  if (!chain.present || chain.windowGone || library == nullptr) return;
  // A refresh a frame of the slowest usual display takes, and some: an
  // unmapped window's refreshes come far slower, and are not worth waiting for.
  const int limitMs = 60 + static_cast<int>(span) * 25;
  for (int request = 0; request < 2; ++request) {
    std::uint64_t target = 0;
    if (request == 1) {
      if (!latestRefresh(target)) return;
      target += span;
    }
    ++chain.notifiesPending;
    library->notifyMsc(display, output.child, ++chain.serial, target, 0, 0);
    XFlush(display);
    int waitedMs = 0;
    while (chain.notifiesPending > 0 && waitedMs < limitMs) {
      if (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handleEvent(event);
        continue;
      }
      pollfd socket{ConnectionNumber(display), POLLIN, 0};
      if (poll(&socket, 1, 10) == 0) waitedMs += 10;
    }
    if (chain.notifiesPending > 0) {
      // Its answer may still come; it is counted as a sample when it does.
      chain.notifiesPending = 0;
      return;
    }
  }
}

void usePresentWhereOffered(bool allowed) { chain.presentAllowed = allowed; }

bool pacedByPresent() { return chain.present; }

Placement currentPlacement() { return chain.placement; }

}  // namespace x11

bool lockBackBuffer(LockedBuffer& locked) {
  using namespace x11;
  Buffer& buffer = chain.buffers[chain.back];
  // At scale 1 the server reads this very memory: never hand it out while a
  // put or present of it may still be read.
  if (chain.placement.scale == 1) waitUntil([&] { return buffer.pixels.inFlight == 0; });
  locked.pixels = reinterpret_cast<std::uint8_t*>(buffer.pixels.image->data);
  locked.pitch = buffer.pixels.image->bytes_per_line;
  locked.width = chain.width;
  locked.height = chain.height;
  // Buffers on X are never taken away; a new scale keeps what they hold.
  locked.contentLost = false;
  return true;
}

bool presentFrame() {
  using namespace x11;
  // The window's events since the last frame (a size change, an exposure, a
  // completed present) are handled once a frame, before it is shown.
  handlePendingEvents();
  if (chain.windowGone) {
    chain.back = 1 - chain.back;
    return true;
  }
  if (chain.refit) refit();
  Buffer& buffer = chain.buffers[chain.back];
  const std::uint32_t scale = chain.placement.scale;
  x11::Picture& shown = shownPicture(buffer);
  if (scale > 1) {
    // Putting bands of the scaled picture as they are scaled was measured
    // slower on Xvfb than one put of the whole.
    waitUntil([&] { return shown.inFlight == 0; });
    const XImage* from = buffer.pixels.image;
    XImage* to = shown.image;
    scalePicture(reinterpret_cast<const std::uint8_t*>(from->data), from->bytes_per_line,
                 reinterpret_cast<std::uint8_t*>(to->data), to->bytes_per_line, chain.width,
                 chain.height, output.bitsPerPixel / 8, scale);
  }
  if (chain.present) {
    // A flip waits for the one before it to reach the screen: one frame a
    // refresh, each shown whole at a refresh.
    waitUntil([] { return chain.presentsPending == 0; });
    ++shown.inFlight;
    ++chain.presentsPending;
    presentLibrary()->pixmap(connection.display, output.child, shown.pixmap, ++chain.serial, None,
                             None, chain.placement.left, chain.placement.top, None, None, None,
                             PresentOptionNone, nextPresentTarget(), 0, 0, nullptr, 0);
    XFlush(connection.display);
  } else {
    waitForFrameTurn();
    put(shown);
  }
  chain.back = 1 - chain.back;
  return true;
}

// Nothing was drawn that the server could see: the buffer stays the back one.
void unlockBackBuffer() {}
