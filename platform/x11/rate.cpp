// The refresh rate of a screen's display, and the program's frame rate and
// latency, as platform.h asks for them.
#include "present.h"
#include "refreshes.h"
#include "screen.h"

double refreshRate(PlatformScreen& screen) { return x11::displayRate(screen); }

void setFrameRate(PlatformScreen& screen, double framesPerSecond) {
  x11::paceFrames(screen.refreshes, framesPerSecond, x11::displayRate(screen));
}

void setFrameLatency(PlatformScreen& screen, int frames) { screen.refreshes.latency = frames; }

std::int64_t lastShownNanos(PlatformScreen& screen) { return screen.refreshes.lastShownNanos; }

std::uint64_t lateFrames(PlatformScreen& screen) { return screen.refreshes.late.late; }
