// A screen in a window on X: a child window of ours, inside the toolkit's
// content window (where the toolkit takes its input), covers the found
// window's client area and shows the picture fitted to it; nothing of the
// window itself changes.
#pragma once

#include "logic.h"

namespace x11 {

// Puts our child over the client area as it is now and returns the area's
// size (at 0, 0: the picture's place is in the child's coordinates). A
// window that is gone reads as no pixels.
Area followClientArea();

}  // namespace x11
