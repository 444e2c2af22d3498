// The window search and the takeover on X: a window is a top-level client
// window of the default screen, its title the 8-bit reading of its name.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

namespace x11 {

// The client windows of the root's children, topmost first (the client
// inside a window manager's frame, not the frame).
std::vector<Window> topLevelWindows();

// Writes a window's title as 8-bit text (the low byte of each UTF-16 code
// unit of _NET_WM_NAME, else of WM_NAME) into `out`, at most capacity - 1
// bytes and a zero byte, and returns the bytes before the zero. A window
// without a title, or gone, reads as the empty title.
std::size_t readTitle(Window window, char* out, std::size_t capacity);

// The taken-over window; None before the takeover.
Window takenWindow();

// Gives the taken-over window back its title and its frame, as they were,
// and forgets it. False when it is gone.
bool restoreWindow();

}  // namespace x11
