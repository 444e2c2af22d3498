// Full screen on X, of a window taken over: no video mode changes. The
// window is made to cover the monitor that holds it, and our child window
// inside it, covering that monitor too, shows the picture of the chosen
// mode scaled by a whole number and centred on black.
#pragma once

#include "screen.h"

namespace x11 {

// Asks for the taken-over window's place (or its window manager's state)
// as before full screen.
void leaveFullScreen(PlatformScreen& screen);

}  // namespace x11
