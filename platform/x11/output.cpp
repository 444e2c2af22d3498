#include "output.h"

#include "monitor.h"
#include "window.h"

namespace x11 {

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

// Keeps the child over the monitor whatever the position of the window it
// sits in.
void placeChild(PlatformScreen& screen) {
  Display* display = screen.connection.display;
  Output& output = screen.output;
  int x = 0, y = 0;
  Window unused = None;
  if (XTranslateCoordinates(display, output.content, DefaultRootWindow(display), 0, 0, &x, &y,
                            &unused)) {
    XMoveResizeWindow(display, output.child, output.monitor.x - x, output.monitor.y - y,
                      output.monitor.width, output.monitor.height);
  }
}

}  // namespace

void useScreenVisual(PlatformScreen& screen) {
  Display* display = screen.connection.display;
  const int number = DefaultScreen(display);
  screen.output.visual = DefaultVisual(display, number);
  screen.output.depth = DefaultDepth(display, number);
  screen.output.bitsPerPixel = screenBitsPerPixel(display);
}

Window contentWindow(Display* display, Window window) {
  Window best = window;
  unsigned long bestArea = 0;
  for (Window child : childrenOf(display, window)) {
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

bool createChild(PlatformScreen& screen, std::uint32_t width, std::uint32_t height,
                 bool hideCursor) {
  Display* display = screen.connection.display;
  Output& output = screen.output;
  const Window taken = screen.taken.window;
  const int number = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, number);
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(display, number);
  attributes.event_mask = ExposureMask;
  unsigned long mask = CWBackPixel | CWBorderPixel | CWColormap | CWEventMask;
  if (hideCursor) {
    output.blankCursor = blankCursor(display);
    attributes.cursor = output.blankCursor;
    mask |= CWCursor;
  }
  const unsigned long errors = screen.connection.errorCount;
  output.child = XCreateWindow(display, output.content, 0, 0, width, height, 0, output.depth,
                               InputOutput, output.visual, mask, &attributes);
  output.gc = XCreateGC(display, output.child, 0, nullptr);
  XSelectInput(display, output.content, StructureNotifyMask);
  if (output.content != taken) XSelectInput(display, taken, StructureNotifyMask);
  if (!output.windowed) placeChild(screen);
  XMapRaised(display, output.child);
  return !failedSince(screen.connection, errors);
}

Area followMonitor(PlatformScreen& screen) {
  Display* display = screen.connection.display;
  Output& output = screen.output;
  const Window target = screen.taken.window;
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
  placeChild(screen);
  return output.monitor;
}

Area followClientArea(PlatformScreen& screen) {
  Display* display = screen.connection.display;
  const Output& output = screen.output;
  const Window window = screen.taken.window;
  XWindowAttributes attributes;
  int x = 0, y = 0;
  Window unused = None;
  const unsigned long errors = screen.connection.errorCount;
  // The client area is the window itself; the toolkit's content window may
  // reach beyond it (AWT's spans the frame's insets), so the child sits at
  // the window's corner in the content window's coordinates.
  if (XGetWindowAttributes(display, window, &attributes) == 0 ||
      !XTranslateCoordinates(display, window, output.content, 0, 0, &x, &y, &unused) ||
      failedSince(screen.connection, errors)) {
    return {0, 0, 0, 0};
  }
  XWindowAttributes child;
  if (XGetWindowAttributes(display, output.child, &child) != 0 &&
      (child.x != x || child.y != y || child.width != attributes.width ||
       child.height != attributes.height)) {
    XMoveResizeWindow(display, output.child, x, y, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height));
  }
  return {0, 0, static_cast<std::uint32_t>(attributes.width),
          static_cast<std::uint32_t>(attributes.height)};
}

bool childViewable(PlatformScreen& screen) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(screen.connection.display, screen.output.child, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

void showCursorAgain(PlatformScreen& screen) {
  Display* display = screen.connection.display;
  if (display == nullptr || screen.output.child == None) return;
  XUndefineCursor(display, screen.output.child);
  XFlush(display);
}

void removeChild(PlatformScreen& screen) {
  Display* display = screen.connection.display;
  Output& output = screen.output;
  if (output.child != None) XDestroyWindow(display, output.child);
  if (output.gc != nullptr) XFreeGC(display, output.gc);
  if (output.blankCursor != None) XFreeCursor(display, output.blankCursor);
  // The toolkit paints the area our child covered once it is exposed.
  if (output.windowed && output.content != None) {
    XClearArea(display, output.content, 0, 0, 0, 0, True);
  }
  output.child = None;
  output.gc = nullptr;
  output.blankCursor = None;
}

}  // namespace x11
