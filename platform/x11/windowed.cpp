#include "windowed.h"

#include <X11/Xlib.h>

#include "chain.h"
#include "connection.h"
#include "fullscreen.h"
#include "platform.h"
#include "present.h"
#include "window.h"

namespace x11 {

namespace {

// Our child over the client area: it selects exposures only, so every key,
// click and motion goes on to the toolkit's window, and defines no cursor,
// so the toolkit's shows over it.
bool createChild(Display* display, Window content, const Area& area) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(display, DefaultScreen(display));
  attributes.event_mask = ExposureMask;
  const unsigned long errors = connection.errorCount;
  output.child = XCreateWindow(display, content, 0, 0, area.width, area.height, 0, output.depth,
                               InputOutput, output.visual,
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
  XWindowAttributes attributes;
  const unsigned long errors = connection.errorCount;
  if (XGetWindowAttributes(display, output.content, &attributes) == 0 || failedSince(errors)) {
    return {0, 0, 0, 0};
  }
  const auto width = static_cast<std::uint32_t>(attributes.width);
  const auto height = static_cast<std::uint32_t>(attributes.height);
  XWindowAttributes child;
  if (XGetWindowAttributes(display, output.child, &child) != 0 &&
      (child.x != 0 || child.y != 0 || child.width != attributes.width ||
       child.height != attributes.height)) {
    XMoveResizeWindow(display, output.child, 0, 0, width, height);
  }
  return {0, 0, width, height};
}

}  // namespace x11

InWindow initWindowed(std::uint32_t width, std::uint32_t height, Scaling scaling,
                      const std::uint32_t* depths) {
  using namespace x11;
  Display* display = connection.display;
  if (display == nullptr) return {WindowStep::open, 0};
  const int screen = DefaultScreen(display);
  output.visual = DefaultVisual(display, screen);
  output.depth = DefaultDepth(display, screen);
  output.bitsPerPixel = screenBitsPerPixel(display);
  std::size_t depth = 0;
  while (depths[depth] != 0 && depths[depth] != output.bitsPerPixel) ++depth;
  if (depths[depth] == 0) return {WindowStep::depth, depth};

  output.windowed = true;
  output.scaling = scaling;
  output.content = contentWindow(display, takenWindow());
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, output.content, &attributes) == 0) {
    return {WindowStep::surfaces, depth};
  }
  const Area area{0, 0, static_cast<std::uint32_t>(attributes.width),
                  static_cast<std::uint32_t>(attributes.height)};
  if (!createChild(display, output.content, area)) return {WindowStep::surfaces, depth};
  const Fit fit = fitPicture(width, height, area.width, area.height, scaling);
  if (!createFlipChain(width, height, fit, area)) return {WindowStep::surfaces, depth};
  // The first frame looks whether the window is shown at all.
  chain.refit = true;
  return {WindowStep::done, depth};
}
