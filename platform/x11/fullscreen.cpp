#include "fullscreen.h"

#include <X11/Xatom.h>

#include "connection.h"
#include "logic.h"
#include "monitor.h"
#include "platform.h"
#include "present.h"
#include "window.h"

namespace x11 {

Output output;

namespace {

constexpr int fullScreenWaitMs = 2000;

void fullScreenByManager(Display* display, Window window, bool on) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = connection.atoms[atomNetWmState];
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
  event.xclient.data.l[1] = static_cast<long>(connection.atoms[atomNetWmStateFullscreen]);
  event.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// True when a window manager that understands _NET_WM_STATE_FULLSCREEN runs.
bool managerDoesFullScreen(Display* display) {
  const Window root = DefaultRootWindow(display);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, root, connection.atoms[atomNetSupportingWmCheck], 0, 1, False,
                         XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
      data != nullptr && items == 1) {
    const Window check = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    XFree(data);
    data = nullptr;
    // A stale check window (its manager gone) fails here.
    const unsigned long errors = connection.errorCount;
    XWindowAttributes attributes;
    found = XGetWindowAttributes(display, check, &attributes) != 0 && !failedSince(errors) &&
            listsAtom(root, connection.atoms[atomNetSupported],
                      connection.atoms[atomNetWmStateFullscreen]);
  }
  if (data != nullptr) XFree(data);
  return found;
}

// True when the window covers the monitor that holds it.
bool coversMonitor(Display* display, Window window) {
  Area area{};
  if (!windowArea(display, window, area)) return false;
  const Area monitor = monitorOf(display, window);
  return area.x == monitor.x && area.y == monitor.y && area.width == monitor.width &&
         area.height == monitor.height;
}

}  // namespace

Window contentWindow(Display* display, Window window) {
  Window best = window;
  unsigned long bestArea = 0;
  for (Window child : childrenOf(window)) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, child, &attributes) == 0) continue;
    const unsigned long area = static_cast<unsigned long>(attributes.width) *
                               static_cast<unsigned long>(attributes.height);
    if (attributes.c_class == InputOutput && attributes.map_state != IsUnmapped &&
        area > bestArea) {
      best = child;
      bestArea = area;
    }
  }
  return best;
}

namespace {

Cursor blankCursor(Display* display) {
  const Pixmap empty = XCreatePixmap(display, DefaultRootWindow(display), 1, 1, 1);
  const GC gc = XCreateGC(display, empty, 0, nullptr);
  XSetForeground(display, gc, 0);
  XFillRectangle(display, empty, gc, 0, 0, 1, 1);
  XFreeGC(display, gc);
  XColor black{};
  const Cursor cursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display, empty);
  return cursor;
}

// The depth a frame is written at: the screen's bits per pixel, when its
// pixels are laid out as the library writes them (B, G, R in memory order
// at 32 and 24; 5:6:5 at 16); 0 otherwise.
std::uint32_t screenBitsPerPixel(Display* display) {
  const int screen = DefaultScreen(display);
  const Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  if (ImageByteOrder(display) != LSBFirst || visual->c_class != TrueColor) return 0;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  if (formats != nullptr) XFree(formats);
  const bool rgb888 =
      visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
  const bool rgb565 =
      visual->red_mask == 0xF800 && visual->green_mask == 0x7E0 && visual->blue_mask == 0x1F;
  if ((bits == 32 || bits == 24) && depth == 24 && rgb888) return static_cast<std::uint32_t>(bits);
  if (bits == 16 && depth == 16 && rgb565) return 16;
  return 0;
}

}  // namespace

void useScreenVisual(Display* display) {
  const int screen = DefaultScreen(display);
  output.visual = DefaultVisual(display, screen);
  output.depth = DefaultDepth(display, screen);
  output.bitsPerPixel = screenBitsPerPixel(display);
}

namespace {

// Makes the taken-over window cover the monitor that holds it and puts our
// child window, with the cursor hidden over it, into its content. False
// when the window is gone.
bool coverMonitor(Display* display, Window target) {
  const int screen = DefaultScreen(display);
  // The probe for a window manager may itself raise errors (a stale check
  // window): they must not count against the window.
  output.byManager = managerDoesFullScreen(display);
  const unsigned long errors = connection.errorCount;
  output.wasFullScreen = output.byManager && listsAtom(target, connection.atoms[atomNetWmState],
                                                       connection.atoms[atomNetWmStateFullscreen]);
  output.placeKnown = windowArea(display, target, output.place);
  if (output.byManager) {
    // The manager fills the monitor the window is on.
    fullScreenByManager(display, target, true);
  } else {
    const Area monitor = monitorOf(display, target);
    XMoveResizeWindow(display, target, monitor.x, monitor.y, monitor.width, monitor.height);
  }
  XRaiseWindow(display, target);
  if (failedSince(errors)) return false;  // not a window (any more)
  for (int waited = 0; waited < fullScreenWaitMs && !coversMonitor(display, target); waited += 10) {
    pauseSeconds(0.010);
  }
  output.monitor = monitorOf(display, target);

  output.content = contentWindow(display, target);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(display, screen);
  // Exposure only: every input event goes on to the toolkit's window.
  attributes.event_mask = ExposureMask;
  output.blankCursor = blankCursor(display);
  attributes.cursor = output.blankCursor;
  output.child =
      XCreateWindow(display, output.content, 0, 0, output.monitor.width, output.monitor.height, 0,
                    output.depth, InputOutput, output.visual,
                    CWBackPixel | CWBorderPixel | CWColormap | CWEventMask | CWCursor, &attributes);
  output.gc = XCreateGC(display, output.child, 0, nullptr);
  XSelectInput(display, output.content, StructureNotifyMask);
  if (output.content != target) XSelectInput(display, target, StructureNotifyMask);
  placeChild();
  XMapRaised(display, output.child);
  return !failedSince(errors);
}

}  // namespace

void placeChild() {
  Display* display = connection.display;
  int x = 0, y = 0;
  Window unused = None;
  if (XTranslateCoordinates(display, output.content, DefaultRootWindow(display), 0, 0, &x, &y,
                            &unused)) {
    XMoveResizeWindow(display, output.child, output.monitor.x - x, output.monitor.y - y,
                      output.monitor.width, output.monitor.height);
  }
}

Area followMonitor() {
  Display* display = connection.display;
  const Window target = takenWindow();
  output.monitor = monitorOf(display, target);
  if (!output.byManager) {
    Area area{};
    if (windowArea(display, target, area) &&
        (area.x != output.monitor.x || area.y != output.monitor.y ||
         area.width != output.monitor.width || area.height != output.monitor.height)) {
      XMoveResizeWindow(display, target, output.monitor.x, output.monitor.y, output.monitor.width,
                        output.monitor.height);
    }
  }
  placeChild();
  return output.monitor;
}

void showCursorAgain() {
  if (connection.display == nullptr || output.child == None) return;
  XUndefineCursor(connection.display, output.child);
  XFlush(connection.display);
}

bool leaveFullScreen() {
  Display* display = connection.display;
  const Window window = takenWindow();
  const unsigned long errors = connection.errorCount;
  if (output.child != None) XDestroyWindow(display, output.child);
  if (output.gc != nullptr) XFreeGC(display, output.gc);
  if (output.blankCursor != None) XFreeCursor(display, output.blankCursor);
  if (output.windowed) {
    // The toolkit paints the area our child covered once it is exposed.
    if (output.content != None) XClearArea(display, output.content, 0, 0, 0, 0, True);
  } else if (output.byManager) {
    if (!output.wasFullScreen) fullScreenByManager(display, window, false);
  } else if (output.placeKnown) {
    // A top-level window without a manager: its position is in the root.
    XMoveResizeWindow(display, window, output.place.x, output.place.y, output.place.width,
                      output.place.height);
  }
  output = Output{};
  return !failedSince(errors);
}

}  // namespace x11

FullScreen initFullScreen(std::uint32_t width, std::uint32_t height, const std::uint32_t* depths,
                          std::size_t first) {
  using namespace x11;
  Display* display = connection.display;
  if (display == nullptr) {
    return {FullScreenStep::open, first};
  }
  useScreenVisual(display);
  if (!coverMonitor(display, takenWindow())) {
    return {FullScreenStep::cooperativeLevel, first};
  }

  // The screen has one depth: the mode shows when it is among those asked
  // for and the picture fits the monitor at scale 1 or more.
  std::size_t depth = first;
  while (depths[depth] != 0 && depths[depth] != output.bitsPerPixel) ++depth;
  const Placement placement =
      placePicture(width, height, output.monitor.width, output.monitor.height);
  if (depths[depth] == 0 || placement.scale == 0) {
    return {FullScreenStep::displayMode, depth};
  }
  if (!createFlipChain(width, height, fitOfPlacement(placement, width, height), output.monitor)) {
    return {FullScreenStep::primarySurface, depth};
  }
  return {FullScreenStep::done, depth};
}
