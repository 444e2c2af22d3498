#include "present.h"

#include <X11/Xlib.h>
#include <poll.h>

#include "chain.h"
#include "connection.h"
#include "fullscreen.h"
#include "monitor.h"
#include "picture.h"
#include "platform.h"
#include "presentlib.h"
#include "rate.h"
#include "render.h"
#include "window.h"

namespace x11 {

namespace {

// How long a wait for the server goes on with nothing arriving before it is
// taken for lost: a put that raised an error is known after a round trip;
// a present completes at a refresh, and an unmapped window's at a slow one.
constexpr int lostPutMs = 100;
constexpr int lostPresentMs = 2000;

// Puts the picture at its place in the child window.
void put(Picture& picture) {
  Display* display = connection.display;
  const auto width = static_cast<unsigned>(picture.image->width);
  const auto height = static_cast<unsigned>(picture.image->height);
  const int x = chain.fit.left;
  const int y = chain.fit.top;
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
    // A frame reached the screen: presented, or composited at the refresh
    // asked for. Other notifications are samples of the refresh counter.
    const bool shown =
        complete->kind == PresentCompleteKindPixmap ||
        (chain.compositeSerial != 0 && complete->serial_number == chain.compositeSerial);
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
    Picture& front = shownPicture(chain.buffers[1 - chain.back]);
    const bool showable = !chain.hidden && front.image != nullptr;
    if (showable && chain.serverScales && !shownDirectly()) {
      compositeBuffer(1 - chain.back, chain.fit);
      XFlush(connection.display);
    } else if (showable) {
      put(front);
    }
  } else if (event.type == DestroyNotify && (event.xdestroywindow.window == output.content ||
                                             event.xdestroywindow.window == takenWindow())) {
    chain.windowGone = true;
    forgetPutsInFlight();
  } else if (event.type == UnmapNotify &&
             (event.xunmap.window == output.content || event.xunmap.window == takenWindow())) {
    // Unmapped or minimised: what is presented to it may complete late or
    // never, so nothing shown to it is waited for.
    chain.hidden = true;
    forgetPutsInFlight();
  } else if (isMonitorChange(event) || event.type == ConfigureNotify || event.type == MapNotify) {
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

// Shows the back buffer at the display's next refresh. A flip waits for the
// one before it to reach the screen: one frame a refresh, each shown whole
// at a refresh; at a latency of one frame it also waits for itself. The server presents the picture itself, or, where it
// scales it, is told to say when the refresh has come, and the scaled
// composite follows at once.
void showAtNextRefresh(Picture& shown) {
  Display* display = connection.display;
  waitUntil([] { return chain.presentsPending == 0; });
  // After the wait: the previous frame's refresh is known by now.
  const std::uint64_t target = nextPresentTarget();  // 0: the next refresh
  framePresented(target);
  ++chain.presentsPending;
  if (chain.serverScales && !shownDirectly()) {
    // Without a rate of the program's, the refresh after the newest one
    // seen: a frame that comes late for it is shown at once rather than a
    // refresh later.
    std::uint64_t refresh = target;
    if (refresh == 0 && latestRefresh(refresh)) ++refresh;
    chain.compositeSerial = ++chain.serial;
    presentLibrary()->notifyMsc(display, output.child, chain.serial, refresh, refresh == 0 ? 1 : 0,
                                0);
    XFlush(display);
    waitUntil([] { return chain.presentsPending == 0; });
    // Requests run in order: the composite has read the buffer before any
    // later notification arrives, so the buffer is never waited for.
    compositeBuffer(chain.back, chain.fit);
  } else {
    ++shown.inFlight;
    presentLibrary()->pixmap(display, output.child, shown.pixmap, ++chain.serial, None, None,
                             chain.fit.left, chain.fit.top, None, None, None, PresentOptionNone,
                             target, 0, 0, nullptr, 0);
  }
  XFlush(display);
  // With a latency of one frame, the frame is on the screen before the
  // program draws the next.
  if (frameLatency() == 1) waitUntil([] { return chain.presentsPending == 0; });
}

}  // namespace

void waitUntilNothingInFlight() { waitUntil(nothingInFlight); }

void forgetPutsInFlight() {
  for (Buffer& buffer : chain.buffers) {
    buffer.pixels.inFlight = 0;
    buffer.scaled.inFlight = 0;
  }
  chain.presentsPending = 0;
  chain.notifiesPending = 0;
  framesLost();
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

void useServerScalingWhereOffered(bool allowed) { chain.serverScalingAllowed = allowed; }

bool scaledByServer() { return chain.serverScales; }

bool pacedByPresent() { return chain.present; }

}  // namespace x11

bool lockBackBuffer(LockedBuffer& locked) {
  using namespace x11;
  Buffer& buffer = chain.buffers[chain.back];
  // At scale 1 the server reads this very memory: never hand it out while a
  // put or present of it may still be read.
  if (shownDirectly()) waitUntil([&] { return buffer.pixels.inFlight == 0; });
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
  if (chain.hidden && !chain.refit) {
    // Shown again once it is viewable: looked at once a frame, as the
    // window manager may map its frame after the window.
    chain.refit = childViewable();
  }
  if (chain.refit) refit();
  Buffer& buffer = chain.buffers[chain.back];
  x11::Picture& shown = shownPicture(buffer);
  if (chain.hidden || shown.image == nullptr || chain.fit.width == 0 || chain.fit.height == 0) {
    // Nowhere to show it: dropped at once, and the frame is the front one.
    chain.back = 1 - chain.back;
    return true;
  }
  if (!shownDirectly() && !chain.serverScales) {
    // Putting bands of the scaled picture as they are scaled was measured
    // slower on Xvfb than one put of the whole.
    waitUntil([&] { return shown.inFlight == 0; });
    scaleBuffer(buffer);
  }
  if (chain.present) {
    showAtNextRefresh(shown);
  } else {
    waitForFrameTurn();
    put(shown);
  }
  chain.back = 1 - chain.back;
  return true;
}

// Nothing was drawn that the server could see: the buffer stays the back one.
void unlockBackBuffer() {}
