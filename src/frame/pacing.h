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
  // The refresh the last frame was due at (for clock pacing, counted from
  // its epoch).
  std::uint64_t lastDue = 0;
  bool started = false;
};

// Sets the pacing for `framesPerSecond` (0: every refresh) on a display
// refreshing `refreshHz` times a second. A rate at or above the refresh
// rate, or an unknown refresh rate (0), shows every frame at the next
// refresh. The schedule starts again at the next frame.
void setFramePacing(FramePacing& pacing, double framesPerSecond, double refreshHz);

// The refresh to show the next frame at, when `next` is the first refresh
// it could be shown at. Frames are spaced as evenly as whole refreshes
// allow (60 frames a second at 144 Hz: 2, 3, 2, 3, 2 refreshes apart). A
// frame that comes later than its due refresh is shown at `next`; when it
// is late by less than a frame's refreshes the schedule stays, so the
// frame after it makes the lost refreshes up and the average rate holds,
// and when later than that (a stall) the schedule starts again from it
// rather than hurrying through the frames it missed.
std::uint64_t dueRefresh(FramePacing& pacing, std::uint64_t next);

// The last frame was shown at refresh `shown`, learnt after the fact (a
// presentation extension's completion). When that was a whole frame or more
// after its due refresh, the schedule starts again from it: the next frame
// is due a frame's refreshes after it. Without this, a frame that was
// presented late only shows as late at the frame after it, which would then
// follow it at the very next refresh.
void noteShownRefresh(FramePacing& pacing, std::uint64_t shown);

// Frames at the program's rate where the refreshes cannot be counted, only
// timed: they are taken to fall every 1 / refreshHz seconds from the first
// frame on (every 1 / framesPerSecond seconds when the refresh rate is not
// known). Times are seconds of a monotonic clock.
struct ClockPacing {
  FramePacing frames;
  double framesPerSecond = 0;
  double refreshHz = 0;
  double epoch = 0;
  bool running = false;
};

void setClockPacing(ClockPacing& pacing, double framesPerSecond, double refreshHz);

// The seconds from `now` until the refresh the next frame is due at; 0 to
// show it at once (no rate set, the first frame, or the frame is late).
double secondsToNextFrame(ClockPacing& pacing, double now);

// A frame was shown at `now`. The first one since the rate was set puts
// the refreshes' phase there.
void frameShown(ClockPacing& pacing, double now);

// Frames shown late. A frame is due at a refresh: its turn at the program's
// rate, else the first refresh after the one in progress when it was
// given, and never before the refresh after the previous frame's (a frame
// may wait behind one still on its way). It is late when it reaches the
// screen a refresh or more after that.
struct LateFrames {
  // The refresh each frame on its way is due at, oldest first; 0 where
  // that is unknown.
  std::uint64_t dues[4]{};
  int onTheirWay = 0;
  std::uint64_t lastDue = 0;
  std::uint64_t late = 0;
};

// The refresh in progress at `nowUs`, estimated from a known refresh
// (`knownMsc`, at `knownUs`) and the refresh period: the refreshes since
// then, rounded to the nearest, so that the clocks' jitter around a refresh
// errs towards the later one.
std::uint64_t refreshAt(std::uint64_t knownMsc, double knownUs, double nowUs, double periodUs);

// A frame was given to be shown at refresh `target` (0: the next one),
// while refresh `current` is in progress (0: unknown).
void frameGiven(LateFrames& frames, std::uint64_t target, std::uint64_t current);

// The oldest frame on its way reached the screen at refresh `shown`.
void frameShownAt(LateFrames& frames, std::uint64_t shown);

// Nothing on its way will be reported shown (the window was unmapped, the
// chain made anew); the count stays.
void forgetFramesOnTheirWay(LateFrames& frames);
