// The display's refreshes as a screen sees them, and frames at a rate of
// the program's choosing: by the target refresh of each present where
// frames are presented, else by a clock.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "frame/pacing.h"
#include "logic.h"
#include "waits.h"

namespace x11 {

// Completions kept for measuring the rate: a few seconds' worth is enough
// to average out the server's scheduling, and recent enough to follow a
// change.
constexpr int sampleCount = 64;
// The fewest refreshes the samples must span for a measured rate: with
// microsecond stamps that is well within a hundredth of the rate.
constexpr std::uint64_t shortestSpan = 8;

struct Refreshes {
  struct Sample {
    std::uint64_t ust;
    std::uint64_t msc;
  };
  Sample samples[sampleCount]{};
  int stored = 0;
  int newest = -1;
  // The refresh the last frame was shown at.
  std::uint64_t lastShownMsc = 0;
  bool shownKnown = false;
  double framesPerSecond = 0;
  FramePacing byRefresh;
  ClockPacing byClock;
  // Frames with nowhere to be shown (the window hidden, being reparented by
  // a window manager that starts, or gone) are dropped at the pace frames
  // would be shown at, not at once.
  ClockPacing unshown;
  // Frames that may be on their way when a present returns: 1 or 2.
  int latency = 1;
  // When the newest frame was shown, in nanoseconds of CLOCK_MONOTONIC.
  std::int64_t lastShownNanos = -1;
  LateFrames late;
};

// A present or refresh notification completed at refresh `msc`, at `ust`
// microseconds of the server's clock. `shown` when it was a frame's.
void noteCompletion(Refreshes& refreshes, std::uint64_t ust, std::uint64_t msc, bool shown);

// A frame is presented for refresh `target` (0: the next one): it is due
// there, and late if shown after it.
void framePresented(Refreshes& refreshes, std::uint64_t target);

// No frame on its way will be reported shown.
void framesLost(Refreshes& refreshes);

// The refreshes seen so far no longer tell the rate (the window went to
// another monitor, the chain was made anew).
void forgetRefreshes(Refreshes& refreshes);

// Paces frames at `framesPerSecond` (0: every refresh) on a display of
// `hz` (0: not known).
void paceFrames(Refreshes& refreshes, double framesPerSecond, double hz);

// The refresh to present the next frame at; 0 for the next one.
std::uint64_t nextPresentTarget(Refreshes& refreshes);

// Where frames are not presented: waits, sleeping, until the next frame's
// turn by the clock (at once once the waits are interrupted).
void waitForFrameTurn(Refreshes& refreshes, const Waits& waits);

// Waits, sleeping, until the turn of a frame that will not be shown: at the
// program's rate, else at the measured refresh rate, else at 60 a second
// (at once once the waits are interrupted).
void waitForUnshownFrameTurn(Refreshes& refreshes, const Waits& waits);

// The longest a paced present may wait for its refresh, in milliseconds.
int longestFrameWaitMs(const Refreshes& refreshes);

// The refresh of the newest completion; false when none is kept.
bool latestRefresh(const Refreshes& refreshes, std::uint64_t& msc);

// The rate measured from the completions kept; 0 when they span too few
// refreshes.
double measuredRate(const Refreshes& refreshes);

// The rate of the RandR mode of the CRTC that shows the middle of `area`;
// 0 when there is none or it has no timings.
double randrRate(Display* display, const Area& area);

}  // namespace x11
