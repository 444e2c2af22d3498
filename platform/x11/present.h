// Presenting on X: a frame shown in our child window, presented for the
// display's next refresh where the server has Present, else put at once;
// the server's events about the window and the frames; following the
// window's area from frame to frame.
#pragma once

#include "screen.h"

namespace x11 {

// Handles the server's events until it reads none of the buffers any more
// (at once once the screen's waits are interrupted).
void waitUntilNothingInFlight(PlatformScreen& screen);

// The refresh rate of the display the screen shows on: its RandR mode's,
// else measured from the frames presented (asking the server for a few
// refreshes when too few were seen), else 0.
double displayRate(PlatformScreen& screen);

}  // namespace x11
