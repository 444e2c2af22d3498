// One screen's frame schedule: the program's rate and latency, which
// refresh or instant each frame is due at, when the newest frame reached
// the screen and how many came late. Pure logic over the pacing rules of
// pacing.h, fed with what the platform reports; the core's frame steps
// (present.cpp) drive it.
#pragma once

#include <cstdint>

#include "delay.h"
#include "pacing.h"

struct FrameSchedule {
  // The program's rate (0: every refresh).
  double framesPerSecond = 0;
  // Frames that may be on their way when a frame's call returns: 1 or 2.
  int latency = 1;
  // Frames presented at counted refreshes, and frames shown by the clock.
  FramePacing byRefresh;
  ClockPacing byClock;
  // Frames with nowhere to be shown, dropped at the pace frames are shown.
  ClockPacing unshown;
  LateFrames late;
  // The newest frame on the screen: its instant (-1: none known yet) and,
  // where the display counts refreshes, its refresh (0: none known).
  std::int64_t lastShownNanos = -1;
  std::uint64_t lastShownRefresh = 0;
  // Where refreshes are timed, not counted: a refresh whose instant is
  // known (-1: none), numbered `gridRefresh`, from which instants are
  // turned into refresh numbers for LateFrames.
  std::int64_t gridAt = -1;
  std::uint64_t gridRefresh = 0;
  // The instant the frame last shown by the clock was given, or its turn
  // came: it is due at the first refresh after it.
  std::int64_t clockDue = 0;
  // The length of a refresh as the platform last knew it (0: unknown).
  std::int64_t refreshNanos = 0;
  // How long after its frame's refresh a call returns.
  FrameDelay delay;
  // Where refreshes are counted: a refresh whose beginning is known
  // (`begunRefresh`, 0: none), at `begunNanos`, from which the beginnings
  // of the others are told by the refresh length. A frame's completion at
  // its refresh puts it there; one carried out at once (before its refresh,
  // or late) does not, nor does one far from where the beginnings were taken
  // to be unless several in a row say they are elsewhere.
  std::uint64_t begunRefresh = 0;
  std::int64_t begunNanos = 0;
  int begunMisfits = 0;
};

// The instant counted refresh `refresh` began, by the refresh known to
// have begun and the refresh length; -1 when that is not known.
std::int64_t refreshBegan(const FrameSchedule& schedule, std::uint64_t refresh);

// Paces frames at `framesPerSecond` (0: every refresh) on a display of
// `refreshHz` (0: unknown), from the next frame on.
void setScheduleRate(FrameSchedule& schedule, double framesPerSecond, double refreshHz);

// The display's refreshes are counted anew (another monitor or mode): the
// newest shown refresh no longer tells the next one.
void forgetShownRefresh(FrameSchedule& schedule);

// The refresh of the display's count to present the next frame at, given
// at `now`; 0 for the next one. With a frame delay at every refresh, the
// next refresh by the newest one shown and the refresh length (a frame
// given late in a refresh must not be taken for one of the next, as a
// server that reports the nearest refresh as the current one would).
std::uint64_t refreshTarget(FrameSchedule& schedule, std::int64_t now);

// A frame was given to be shown at counted refresh `target` (0: the next
// one) while refresh `current` was in progress (0: unknown).
void frameGivenAt(FrameSchedule& schedule, std::uint64_t target, std::uint64_t current);

// A frame reached the screen at counted refresh `refresh`, at `nanos`:
// when the refresh began (`atRefresh`), or a moment before it (a frame the
// display carried out at once).
void frameShownAtRefresh(FrameSchedule& schedule, std::uint64_t refresh, std::int64_t nanos,
                         bool atRefresh = true);

// Nanoseconds from `now` until the turn of the next frame shown by the
// clock (0: at once), given at `given`. The frame is due at the first
// refresh after its turn, or after `given` when it has no turn to wait
// for. With `waitsForRefresh` (showing waits for the refresh itself) the
// pause ends half a refresh early, so that a clock running a little apart
// from the display's still lands on the refresh the frame is due at.
std::int64_t clockTurnIn(FrameSchedule& schedule, std::int64_t given, std::int64_t now,
                         bool waitsForRefresh);

// The frame shown by the clock reached the screen at `nanos`: it is the
// newest one, counted when late (in refreshes of `refreshNanos`; none is
// while that is unknown), and the first one at a new rate puts the
// refreshes' phase there.
void frameShownAtInstant(FrameSchedule& schedule, std::int64_t nanos);

// A frame shown by the clock whose refresh is never reported: the first one
// at a new rate puts the refreshes' phase at `now`.
void frameShownUnseen(FrameSchedule& schedule, std::int64_t now);

// Nanoseconds from `now` until the turn of a frame that will not be shown:
// at the program's rate, else the display's (the schedule's `refreshNanos`),
// else 60 a second.
std::int64_t unshownTurnIn(FrameSchedule& schedule, std::int64_t now);

// A frame that will not be shown was dropped at `now`, its turn.
void unshownFrameDropped(FrameSchedule& schedule, std::int64_t now);

// The longest, in milliseconds, that a frame may wait for its turn.
int longestTurnMs(const FrameSchedule& schedule);
