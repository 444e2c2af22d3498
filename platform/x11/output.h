// Our child window, through which a screen shows its frames in the window
// it found or took over: made inside the toolkit's content window (where
// the toolkit takes its input), kept over its area (the monitor in full
// screen, the client area in a window) and taken out again.
#pragma once

#include <X11/Xlib.h>

#include "monitor.h"
#include "screen.h"

namespace x11 {

// Takes the screen's default visual and depth for our child window, and the
// bits per pixel frames are written at.
void useScreenVisual(PlatformScreen& screen);

// The toolkit's window inside a top-level one that receives its input: the
// largest mapped child that can be drawn into, else the window itself.
Window contentWindow(Display* display, Window window);

// Makes our child of `width` x `height` inside output.content and maps it:
// it selects exposures only, so every key, click and motion goes on to the
// toolkit's window, and the cursor is hidden over it with `hideCursor`
// (else the toolkit's shows). The content and the taken-over window report
// their size changes, moves, unmapping and destruction. False when the
// server refused.
bool createChild(PlatformScreen& screen, std::uint32_t width, std::uint32_t height,
                 bool hideCursor);

// Full screen: finds the monitor that holds the taken-over window now,
// makes the window cover it again where no window manager does, puts the
// child over it and returns it.
Area followMonitor(PlatformScreen& screen);

// In a window: puts our child over the client area as it is now and
// returns the area's size (at 0, 0: the picture's place is in the child's
// coordinates). A window that is gone reads as no pixels.
Area followClientArea(PlatformScreen& screen);

// Whether our child window is viewable: mapped, in a mapped window.
bool childViewable(PlatformScreen& screen);

// Makes the mouse cursor visible over the child again.
void showCursorAgain(PlatformScreen& screen);

// Takes our child out (in a window, the toolkit paints the area again).
void removeChild(PlatformScreen& screen);

}  // namespace x11
