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
    return next;
  }
  const auto earliest = static_cast<double>(next);
  if (!pacing.started) {
    pacing.started = true;
    pacing.due = earliest;
  }
  double target = std::floor(pacing.due + 0.5);
  if (target < earliest) {
    // Late by less than a frame (a refresh missed): keep the schedule, so
    // that the next frames make the refresh up and the average holds.
    // Later than that (the program stalled): start again from here.
    if (earliest - pacing.due >= pacing.refreshesPerFrame) {
      pacing.due = earliest;
    }
    target = earliest;
  }
  pacing.due += pacing.refreshesPerFrame;
  return static_cast<std::uint64_t>(target);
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
    // The first frame sets the refreshes' phase: it is shown at once.
    pacing.running = true;
    pacing.epoch = now;
    dueRefresh(pacing.frames, 0);
    return 0;
  }
  const double elapsed = (now - pacing.epoch) * pacing.refreshHz;
  const auto next = static_cast<std::uint64_t>(elapsed < 0 ? 0 : std::floor(elapsed)) + 1;
  const std::uint64_t due = dueRefresh(pacing.frames, next);
  const double wait = pacing.epoch + static_cast<double>(due) / pacing.refreshHz - now;
  return wait > 0 ? wait : 0;
}
