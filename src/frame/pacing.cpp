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
    target = earliest;
    pacing.due = earliest;
  }
  pacing.due += pacing.refreshesPerFrame;
  return static_cast<std::uint64_t>(target);
}
