#include "frame/delay.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t millisecond = 1'000'000;
constexpr double nanosPerSecond = 1e9;

// Room left before the refresh beyond the render: the wake's and the
// server's jitter.
std::int64_t marginNanos(std::int64_t limit) { return 3 * millisecond / 2 + limit / 20; }

void learn(FrameDelay& delay, std::int64_t limit) {
  if (!delay.automatic) {
    // A limit that shrank since the delay was set (another rate, another
    // display) keeps the frames in time.
    delay.nanos = limit > 0 && delay.setNanos >= limit
                      ? std::max<std::int64_t>(limit - marginNanos(limit), 0)
                      : delay.setNanos;
    return;
  }
  if (limit <= 0 || delay.renderNanos < 0) {
    delay.nanos = 0;
    return;
  }
  const std::int64_t room = limit - delay.renderNanos - delay.missRoomNanos - marginNanos(limit);
  delay.nanos = std::max<std::int64_t>(room, 0);
}

}  // namespace

bool delayActive(const FrameDelay& delay) { return delay.automatic || delay.setNanos > 0; }

std::int64_t delayLimitNanos(std::int64_t refreshNanos, double framesPerSecond) {
  if (refreshNanos <= 0) return 0;
  const double refreshHz = nanosPerSecond / static_cast<double>(refreshNanos);
  if (framesPerSecond > 0 && framesPerSecond < refreshHz) {
    return std::llround(nanosPerSecond / framesPerSecond);
  }
  return refreshNanos;
}

void setFixedDelay(FrameDelay& delay, std::int64_t nanos) {
  delay = FrameDelay{};
  delay.setNanos = nanos;
  delay.nanos = nanos;
}

void setAutomaticDelay(FrameDelay& delay) {
  delay = FrameDelay{};
  delay.automatic = true;
}

void delayFrameGiven(FrameDelay& delay, std::int64_t given) {
  if (!delay.automatic || delay.returnedAt < 0) return;
  const std::int64_t render = std::max<std::int64_t>(given - delay.returnedAt, 0);
  if (delay.renderNanos < 0 || render > delay.renderNanos) {
    // A longer render is allowed for at once.
    delay.renderNanos = render;
  } else {
    // A shorter one slowly: a render time is a peak, not an average.
    delay.renderNanos -= (delay.renderNanos - render) / 16;
  }
}

std::int64_t delayedReturnAt(FrameDelay& delay, std::int64_t shownNanos, std::uint64_t late,
                             std::int64_t limitNanos) {
  if (delay.automatic) {
    if (delay.returnedAt >= 0 && late > delay.lateSeen) {
      // The frame missed its refresh: start earlier at once.
      delay.missRoomNanos += std::max(millisecond, limitNanos / 8);
    } else {
      // In time: the room a miss asked for is given back slowly.
      delay.missRoomNanos -= delay.missRoomNanos / 128;
    }
    delay.missRoomNanos = std::min(delay.missRoomNanos, std::max<std::int64_t>(limitNanos, 0));
  }
  delay.lateSeen = late;
  learn(delay, limitNanos);
  return shownNanos + delay.nanos;
}

void delayReturned(FrameDelay& delay, std::int64_t now) { delay.returnedAt = now; }
