// A screen in a window on X: a child window of ours fills the found
// window's client area (the toolkit's content window) and shows the
// picture fitted to it; nothing of the window itself changes.
#pragma once

#include "logic.h"

namespace x11 {

// Sizes our child to the client area as it is now and returns its size
// (at 0, 0: the child sits in the client area). A client area that is gone
// reads as no pixels.
Area followClientArea();

}  // namespace x11
