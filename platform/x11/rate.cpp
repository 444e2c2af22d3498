// The refresh rate of a screen's display, the pause for a frame's turn, and
// what was learnt of the frames' way, as platform.h asks for them (the clock
// is the waits', waits.cpp).
#include "present.h"
#include "refreshes.h"
#include "screen.h"

double refreshRate(PlatformScreen& screen) { return x11::displayRate(screen); }

std::uint64_t refreshInProgress(PlatformScreen& screen) { return x11::refreshNow(screen.refreshes); }

void takeFrameNews(PlatformScreen& screen, FrameNews& news) {
  news = screen.refreshes.news;
  screen.refreshes.news.count = 0;
}

void pauseNanos(PlatformScreen& screen, std::int64_t nanos) {
  if (nanos > 0) x11::pauseSeconds(screen.waits, static_cast<double>(nanos) * 1e-9);
}
