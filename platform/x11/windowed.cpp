#include "windowed.h"

#include <X11/Xlib.h>

#include "chain.h"
#include "connection.h"
#include "fullscreen.h"
#include "monitor.h"
#include "platform.h"
#include "present.h"
#include "window.h"

namespace x11 {

namespace {

// Our child over the client area: it selects exposures only, so every key,
// click and motion goes on to the toolkit's window, and defines no cursor,
// so the toolkit's shows over it.
bool createChild(Display* display, Window content) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(display, DefaultScreen(display));
  attributes.event_mask = ExposureMask;
  const unsigned long errors = connection.errorCount;
  output.child =
      XCreateWindow(display, content, 0, 0, 1, 1, 0, output.depth, InputOutput, output.visual,
                    CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  output.gc = XCreateGC(display, output.child, 0, nullptr);
  // Size changes, moves, unmapping and destruction of the window.
  XSelectInput(display, content, StructureNotifyMask);
  if (content != takenWindow()) XSelectInput(display, takenWindow(), StructureNotifyMask);
  XMapRaised(display, output.child);
  return !failedSince(errors);
}

}  // namespace

Area followClientArea() {
  Display* display = connection.display;
  const Window window = takenWindow();
  XWindowAttributes attributes;
  int x = 0, y = 0;
  Window unused = None;
  const unsigned long errors = connection.errorCount;
  // The client area is the window itself; the toolkit's content window may
  // reach beyond it (AWT's spans the frame's insets), so the child sits at
  // the window's corner in the content window's coordinates.
  if (XGetWindowAttributes(display, window, &attributes) == 0 ||
      !XTranslateCoordinates(display, window, output.content, 0, 0, &x, &y, &unused) ||
      failedSince(errors)) {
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

}  // namespace x11

InWindow initWindowed(std::uint32_t width, std::uint32_t height, Scaling scaling,
                      const std::uint32_t* depths) {
  using namespace x11;
  Display* display = connection.display;
  if (display == nullptr) return {WindowStep::open, 0};
  useScreenVisual(display);
  std::size_t depth = 0;
  while (depths[depth] != 0 && depths[depth] != output.bitsPerPixel) ++depth;
  if (depths[depth] == 0) return {WindowStep::depth, depth};

  output.windowed = true;
  output.scaling = scaling;
  output.content = contentWindow(display, takenWindow());
  if (!createChild(display, output.content)) return {WindowStep::surfaces, depth};
  const Area area = followClientArea();
  output.monitor = monitorOf(display, takenWindow());
  const Fit fit = fitPicture(width, height, area.width, area.height, scaling);
  if (!createFlipChain(width, height, fit, area)) return {WindowStep::surfaces, depth};
  // The first frame looks whether the window is shown at all.
  chain.refit = true;
  return {WindowStep::done, depth};
}
