// Frames at a rate of the program's choosing on a display that shows them
// at its refreshes: which refresh each frame is shown at. Pure logic, used
// by every platform whatever it counts refreshes with (a presentation
// extension's counter, a clock between vertical blanks).
#pragma once

#include <cstdint>

struct FramePacing {
  // Refreshes from one frame to the next; 1 or less shows every frame at
  // the next refresh.
  double refreshesPerFrame = 0;
  // The refresh, counted as the platform counts them, that the next frame
  // is due at; meaningful once `started`.
  double due = 0;
  bool started = false;
};

// Sets the pacing for `framesPerSecond` (0: every refresh) on a display
// refreshing `refreshHz` times a second. A rate at or above the refresh
// rate, or an unknown refresh rate (0), shows every frame at the next
// refresh. The schedule starts again at the next frame.
void setFramePacing(FramePacing& pacing, double framesPerSecond, double refreshHz);

// The refresh to show the next frame at, when `next` is the first refresh
// it could be shown at. Frames are spaced as evenly as whole refreshes
// allow (60 frames a second at 144 Hz: 2, 3, 2, 3, 2 refreshes apart); a
// frame that comes later than its due refresh is shown at `next`, and the
// schedule goes on from there rather than hurrying to catch up.
std::uint64_t dueRefresh(FramePacing& pacing, std::uint64_t next);
