// Full screen on X: no video mode changes. The taken-over window is made to
// cover the monitor that holds it, and a child window of ours inside it,
// covering that monitor too, shows the picture of the chosen mode scaled by
// a whole number and centred on black.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "logic.h"

namespace x11 {

struct Output {
  Window child = None;    // ours: covers the monitor, shows the frames
  Window content = None;  // the toolkit's window inside the taken-over one
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  Area monitor{};  // the monitor the picture is shown on
  // The screen's bits per pixel when its pixels are laid out as the library
  // writes them; 0 when they are not.
  std::uint32_t bitsPerPixel = 0;
  Cursor blankCursor = None;
  // How the window went full screen (a window manager keeps it so, or we
  // do), and where it was before.
  bool byManager = false;
  bool wasFullScreen = false;
  bool placeKnown = false;
  Area place{};
  // A screen in a window: the child fills the window's client area, the
  // picture is fitted to it by `scaling`, and nothing of the window changes.
  bool windowed = false;
  Scaling scaling = Scaling::aspect;
};

extern Output output;

// Takes the screen's default visual and depth for our child window, and the
// bits per pixel frames are written at.
void useScreenVisual(Display* display);

// The toolkit's window inside a top-level one that receives its input: the
// largest mapped child that can be drawn into, else the window itself.
Window contentWindow(Display* display, Window window);

// Keeps the child window over the monitor whatever the position of the
// window it sits in.
void placeChild();

// Finds the monitor that holds the taken-over window now, makes the window
// cover it again where no window manager does, puts the child over it and
// returns it.
Area followMonitor();

// Makes the mouse cursor visible over the child again.
void showCursorAgain();

// Takes our child window out and gives the taken-over window back its place
// (or its window manager's state) as before. False when that failed.
bool leaveFullScreen();

}  // namespace x11
