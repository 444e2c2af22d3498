// A frame delay: how long after the refresh that showed its frame a call
// returns, so that the program's next frame starts as late as it can and
// still makes the next refresh, and what it read before drawing reaches the
// screen a render's time later instead of a refresh later. Set by the
// program, or learnt from its render times (from a call's return to its
// next call) and from the frames that missed their refresh. Pure logic.
#pragma once

#include <cstdint>

struct FrameDelay {
  // Learnt rather than set.
  bool automatic = false;
  // The program's delay (0: none), in nanoseconds.
  std::int64_t setNanos = 0;
  // The delay in force.
  std::int64_t nanos = 0;
  // Learning: the render time allowed for (-1: none seen yet), the extra
  // room that frames which missed their refresh asked for, when the last
  // delayed call returned (-1: none since the delay was set) and the late
  // frames counted by then.
  std::int64_t renderNanos = -1;
  std::int64_t missRoomNanos = 0;
  std::int64_t returnedAt = -1;
  std::uint64_t lateSeen = 0;
};

// Whether calls are delayed (a delay set, or learnt).
bool delayActive(const FrameDelay& delay);

// The longest delay a frame may have, exclusive: the time from one frame's
// refresh to the next frame's, a refresh (`refreshNanos`) or, at a program
// rate below the refresh rate, a frame's turn. 0 when the refresh is not
// known.
std::int64_t delayLimitNanos(std::int64_t refreshNanos, double framesPerSecond);

// The program's own delay (0: none), checked against the limit by the caller.
void setFixedDelay(FrameDelay& delay, std::int64_t nanos);
// A delay learnt from here on, starting from none.
void setAutomaticDelay(FrameDelay& delay);

// A frame was given at `given`: its render ran from the last delayed
// return. Learns the render time.
void delayFrameGiven(FrameDelay& delay, std::int64_t given);

// The frame given last is on the screen since `shownNanos`, with `late`
// frames counted late so far, and `limitNanos` the delay's limit (0:
// unknown). Learns from a miss and answers the instant the call returns at.
std::int64_t delayedReturnAt(FrameDelay& delay, std::int64_t shownNanos, std::uint64_t late,
                             std::int64_t limitNanos);

// The call returned at `now`: the next render starts.
void delayReturned(FrameDelay& delay, std::int64_t now);
