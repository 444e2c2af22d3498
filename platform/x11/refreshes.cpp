#include "refreshes.h"

#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <ctime>

namespace x11 {

namespace {

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

double randrRate(Display* display, const Area& area) {
  int eventBase = 0, errorBase = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase)) return 0;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return 0;
  const long midX = area.x + static_cast<long>(area.width / 2);
  const long midY = area.y + static_cast<long>(area.height / 2);
  double hz = 0;
  for (int c = 0; c < resources->ncrtc && hz == 0; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[c]);
    if (crtc == nullptr) continue;
    const bool shows = crtc->mode != None && midX >= crtc->x && midY >= crtc->y &&
                       midX < crtc->x + static_cast<long>(crtc->width) &&
                       midY < crtc->y + static_cast<long>(crtc->height);
    for (int m = 0; shows && m < resources->nmode; ++m) {
      const XRRModeInfo& mode = resources->modes[m];
      if (mode.id != crtc->mode) continue;
      hz = modeRefreshRate(mode.dotClock, mode.hTotal, mode.vTotal,
                           (mode.modeFlags & RR_Interlace) != 0,
                           (mode.modeFlags & RR_DoubleScan) != 0);
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  return hz;
}

double measuredRate(const Refreshes& r) {
  if (r.stored < 2) return 0;
  const Refreshes::Sample& newest = r.samples[r.newest];
  const int oldestIndex = (r.newest + sampleCount - r.stored + 1) % sampleCount;
  const Refreshes::Sample& oldest = r.samples[oldestIndex];
  if (newest.msc < oldest.msc + shortestSpan || newest.ust <= oldest.ust) return 0;
  return static_cast<double>(newest.msc - oldest.msc) * 1e6 /
         static_cast<double>(newest.ust - oldest.ust);
}

void noteCompletion(Refreshes& r, std::uint64_t ust, std::uint64_t msc, bool shown) {
  r.newest = (r.newest + 1) % sampleCount;
  r.samples[r.newest] = Refreshes::Sample{ust, msc};
  if (r.stored < sampleCount) ++r.stored;
  if (shown) {
    r.lastShownMsc = msc;
    r.shownKnown = true;
    noteShownRefresh(r.byRefresh, msc);
    // The server's clock is CLOCK_MONOTONIC, in microseconds.
    r.lastShownNanos = static_cast<std::int64_t>(ust) * 1000;
    frameShownAt(r.late, msc);
  }
}

void framePresented(Refreshes& r, std::uint64_t target) {
  std::uint64_t current = 0;
  const double hz = measuredRate(r);
  if (r.stored > 0 && hz > 0) {
    const Refreshes::Sample& newest = r.samples[r.newest];
    current =
        refreshAt(newest.msc, static_cast<double>(newest.ust), monotonicSeconds() * 1e6, 1e6 / hz);
  }
  frameGiven(r.late, target, current);
}

void framesLost(Refreshes& r) { forgetFramesOnTheirWay(r.late); }

void forgetRefreshes(Refreshes& r) {
  r.stored = 0;
  r.newest = -1;
  r.shownKnown = false;
}

void paceFrames(Refreshes& r, double framesPerSecond, double hz) {
  r.framesPerSecond = framesPerSecond;
  setFramePacing(r.byRefresh, framesPerSecond, hz);
  setClockPacing(r.byClock, framesPerSecond, hz);
}

std::uint64_t nextPresentTarget(Refreshes& r) {
  if (r.byRefresh.refreshesPerFrame <= 1 || !r.shownKnown) return 0;
  return dueRefresh(r.byRefresh, r.lastShownMsc + 1);
}

void waitForFrameTurn(Refreshes& r, const Waits& waits) {
  const double wait = secondsToNextFrame(r.byClock, monotonicSeconds());
  if (wait > 0) pauseSeconds(waits, wait);
  frameShown(r.byClock, monotonicSeconds());
}

void waitForUnshownFrameTurn(Refreshes& r, const Waits& waits) {
  const double hz = measuredRate(r);
  const double rate = r.framesPerSecond > 0 ? r.framesPerSecond : (hz > 0 ? hz : 60);
  if (r.unshown.framesPerSecond != rate) setClockPacing(r.unshown, rate, 0);
  const double wait = secondsToNextFrame(r.unshown, monotonicSeconds());
  if (wait > 0) pauseSeconds(waits, wait);
  frameShown(r.unshown, monotonicSeconds());
}

int longestFrameWaitMs(const Refreshes& r) {
  const double perFrame = r.framesPerSecond > 0 ? 1000 / r.framesPerSecond : 0;
  return static_cast<int>(std::ceil(perFrame));
}

bool latestRefresh(const Refreshes& r, std::uint64_t& msc) {
  if (r.stored == 0) return false;
  msc = r.samples[r.newest].msc;
  return true;
}

}  // namespace x11
