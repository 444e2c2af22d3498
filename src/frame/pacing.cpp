#include "pacing.h"

#include <cmath>

void setFramePacing(FramePacing& pacing, double framesPerSecond, double refreshHz) {
  pacing = FramePacing{};
  if (framesPerSecond > 0 && refreshHz > 0 && std::isfinite(framesPerSecond)) {
    pacing.refreshesPerFrame = refreshHz / framesPerSecond;
  }
}

std::uint64_t dueRefresh(FramePacing& pacing, std::uint64_t next) {
  if (pacing.refreshesPerFrame <= 1) {
    pacing.lastDue = next;
    return next;
  }
  const auto earliest = static_cast<double>(next);
  if (!pacing.started) {
    pacing.started = true;
    pacing.due = earliest;
  }
  double target = std::floor(pacing.due + 0.5);
  if (target < earliest) {
    // Late by less than a frame (a refresh missed while the machine was
    // busy): keep the schedule, so that the next frame makes the refresh up
    // and the average holds, never more than a frame ahead of the rate in
    // any stretch. Later than that (the program stalled): start again from
    // here rather than hurry through the frames it missed.
    if (earliest - pacing.due >= pacing.refreshesPerFrame) {
      pacing.due = earliest;
    }
    target = earliest;
  }
  pacing.due += pacing.refreshesPerFrame;
  pacing.lastDue = static_cast<std::uint64_t>(target);
  return pacing.lastDue;
}

void noteShownRefresh(FramePacing& pacing, std::uint64_t shown) {
  if (pacing.refreshesPerFrame <= 1 || !pacing.started || shown <= pacing.lastDue) {
    return;
  }
  if (static_cast<double>(shown - pacing.lastDue) >= pacing.refreshesPerFrame) {
    pacing.due = static_cast<double>(shown) + pacing.refreshesPerFrame;
  }
}

void setClockPacing(ClockPacing& pacing, double framesPerSecond, double refreshHz) {
  pacing = ClockPacing{};
  if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond)) {
    return;
  }
  pacing.framesPerSecond = framesPerSecond;
  pacing.refreshHz = refreshHz > 0 ? refreshHz : framesPerSecond;
  setFramePacing(pacing.frames, framesPerSecond, pacing.refreshHz);
}

double secondsToNextFrame(ClockPacing& pacing, double now) {
  if (pacing.framesPerSecond <= 0) {
    return 0;
  }
  if (!pacing.running) {
    return 0;  // the first frame is shown at once, and sets the refreshes' phase
  }
  const double elapsed = (now - pacing.epoch) * pacing.refreshHz;
  auto next = static_cast<std::uint64_t>(elapsed < 0 ? 0 : std::floor(elapsed)) + 1;
  // A wait that ended a little early still used up its refresh.
  if (next <= pacing.frames.lastDue) next = pacing.frames.lastDue + 1;
  const std::uint64_t due = dueRefresh(pacing.frames, next);
  const double wait = pacing.epoch + static_cast<double>(due) / pacing.refreshHz - now;
  return wait > 0 ? wait : 0;
}

void frameShown(ClockPacing& pacing, double now) {
  if (pacing.framesPerSecond <= 0 || pacing.running) {
    return;
  }
  pacing.running = true;
  pacing.epoch = now;
  dueRefresh(pacing.frames, 0);
}

std::uint64_t refreshAt(std::uint64_t knownMsc, double knownUs, double nowUs, double periodUs) {
  if (!(periodUs > 0) || !(nowUs > knownUs)) {
    return knownMsc;
  }
  return knownMsc + static_cast<std::uint64_t>(std::llround((nowUs - knownUs) / periodUs));
}

void frameGiven(LateFrames& frames, std::uint64_t target, std::uint64_t current) {
  std::uint64_t due = target;
  if (due == 0 && current != 0) {
    due = current + 1;
  }
  if (due != 0 && frames.lastDue != 0 && due <= frames.lastDue) {
    due = frames.lastDue + 1;
  }
  if (due != 0) {
    frames.lastDue = due;
  }
  constexpr int capacity = sizeof frames.dues / sizeof frames.dues[0];
  if (frames.onTheirWay == capacity) {
    // More on their way than are ever waited for: the oldest was lost.
    for (int i = 1; i < capacity; ++i) frames.dues[i - 1] = frames.dues[i];
    --frames.onTheirWay;
  }
  frames.dues[frames.onTheirWay++] = due;
}

void frameShownAt(LateFrames& frames, std::uint64_t shown) {
  if (frames.onTheirWay == 0) {
    return;
  }
  const std::uint64_t due = frames.dues[0];
  for (int i = 1; i < frames.onTheirWay; ++i) frames.dues[i - 1] = frames.dues[i];
  --frames.onTheirWay;
  if (due != 0 && shown > due) {
    ++frames.late;
  }
}

void forgetFramesOnTheirWay(LateFrames& frames) {
  frames.onTheirWay = 0;
  frames.lastDue = 0;
}
