// The display's refreshes as a screen sees them: the completions of its
// presents and refresh notifications, which tell the refresh rate and when
// each frame reached the screen.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "monitor.h"
#include "platform.h"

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
  // What was learnt of the frames' way since the core last took it.
  FrameNews news{};
};

// A present or refresh notification completed at refresh `msc`, at `ust`
// microseconds of the server's clock. `shown` when it was a frame's;
// `atRefresh` when it came at that refresh (a sample of the refreshes), not
// possibly before it.
void noteCompletion(Refreshes& refreshes, std::uint64_t ust, std::uint64_t msc, bool shown,
                    bool atRefresh);

// No frame on its way will be reported shown.
void framesLost(Refreshes& refreshes);

// The refreshes seen so far no longer tell the rate or the count (the
// window went to another monitor, the chain was made anew).
void forgetRefreshes(Refreshes& refreshes);

// The refresh in progress now, estimated from the newest completion and the
// measured rate; 0 when they are not known.
std::uint64_t refreshNow(const Refreshes& refreshes);

// The length of a refresh by the measured rate, in nanoseconds; 0 when it
// is not known.
std::int64_t refreshNanos(const Refreshes& refreshes);

// The refresh of the newest completion; false when none is kept.
bool latestRefresh(const Refreshes& refreshes, std::uint64_t& msc);

// The rate measured from the completions kept; 0 when they span too few
// refreshes.
double measuredRate(const Refreshes& refreshes);

// The refresh rate in Hz of a video mode: its dot clock over its total
// width times its total height, doubled for an interlaced mode (two fields
// a frame) and halved for a double-scanned one. 0 for a mode without
// timings (a virtual server's).
double modeRefreshRate(unsigned long dotClock, unsigned totalWidth, unsigned totalHeight,
                       bool interlaced, bool doubleScan);

// The rate of the RandR mode of the CRTC that shows the middle of `area`;
// 0 when there is none or it has no timings.
double randrRate(Display* display, const Area& area);

}  // namespace x11
