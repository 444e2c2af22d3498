// The refresh rate of a screen's display, the clock, and what was learnt of
// the frames' way, as platform.h asks for them.
#include <ctime>

#include "present.h"
#include "refreshes.h"
#include "screen.h"

double refreshRate(PlatformScreen& screen) { return x11::displayRate(screen); }

std::uint64_t refreshInProgress(PlatformScreen& screen) { return x11::refreshNow(screen.refreshes); }

void takeFrameNews(PlatformScreen& screen, FrameNews& news) {
  news = screen.refreshes.news;
  screen.refreshes.news.count = 0;
}

std::int64_t clockNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void pauseNanos(PlatformScreen& screen, std::int64_t nanos) {
  if (nanos > 0) x11::pauseSeconds(screen.waits, static_cast<double>(nanos) * 1e-9);
}
