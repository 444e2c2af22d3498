#include "rate.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <ctime>

#include "connection.h"
#include "fullscreen.h"
#include "frame/pacing.h"
#include "logic.h"
#include "monitor.h"
#include "platform.h"
#include "present.h"
#include "window.h"

namespace x11 {

namespace {

// Completions kept for measuring the rate: a few seconds' worth is enough
// to average out the server's scheduling, and recent enough to follow a
// change.
constexpr int sampleCount = 64;
// The fewest refreshes the samples must span for a measured rate: with
// microsecond stamps that is well within a hundredth of the rate.
constexpr std::uint64_t shortestSpan = 8;

struct Sample {
  std::uint64_t ust;
  std::uint64_t msc;
};

struct Rates {
  Sample samples[sampleCount]{};
  int stored = 0;
  int newest = -1;
  // The refresh the last frame was shown at.
  std::uint64_t lastShownMsc = 0;
  bool shownKnown = false;
  double framesPerSecond = 0;
  FramePacing byRefresh;
  ClockPacing byClock;
  // Frames that may be on their way when a present returns.
  int latency = 1;
  // When the newest frame was shown, in nanoseconds of CLOCK_MONOTONIC.
  std::int64_t lastShownNanos = -1;
  LateFrames late;
};

Rates rates;

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The rate of the RandR mode of the CRTC that shows the middle of `area`;
// 0 when there is none or it has no timings.
double randrRate(Display* display, const Area& area) {
  int eventBase = 0, errorBase = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase)) return 0;
  XRRScreenResources* resources =
      XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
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

// The rate measured from the completions kept; 0 when they span too few
// refreshes.
double measuredRate() {
  if (rates.stored < 2) return 0;
  const Sample& newest = rates.samples[rates.newest];
  const int oldestIndex = (rates.newest + sampleCount - rates.stored + 1) % sampleCount;
  const Sample& oldest = rates.samples[oldestIndex];
  if (newest.msc < oldest.msc + shortestSpan || newest.ust <= oldest.ust) return 0;
  return static_cast<double>(newest.msc - oldest.msc) * 1e6 /
         static_cast<double>(newest.ust - oldest.ust);
}

void applyFrameRate() {
  const double hz = refreshRate();
  setFramePacing(rates.byRefresh, rates.framesPerSecond, hz);
  setClockPacing(rates.byClock, rates.framesPerSecond, hz);
}

}  // namespace

void noteCompletion(std::uint64_t ust, std::uint64_t msc, bool shown) {
  rates.newest = (rates.newest + 1) % sampleCount;
  rates.samples[rates.newest] = Sample{ust, msc};
  if (rates.stored < sampleCount) ++rates.stored;
  if (shown) {
    rates.lastShownMsc = msc;
    rates.shownKnown = true;
    noteShownRefresh(rates.byRefresh, msc);
    // The server's clock is CLOCK_MONOTONIC, in microseconds.
    rates.lastShownNanos = static_cast<std::int64_t>(ust) * 1000;
    frameShownAt(rates.late, msc);
  }
}

void framePresented(std::uint64_t target) {
  std::uint64_t current = 0;
  const double hz = measuredRate();
  if (rates.stored > 0 && hz > 0) {
    const Sample& newest = rates.samples[rates.newest];
    current = refreshAt(newest.msc, static_cast<double>(newest.ust), monotonicSeconds() * 1e6,
                        1e6 / hz);
  }
  frameGiven(rates.late, target, current);
}

void framesLost() { forgetFramesOnTheirWay(rates.late); }

int frameLatency() { return rates.latency; }

void forgetRefreshes() {
  rates.stored = 0;
  rates.newest = -1;
  rates.shownKnown = false;
}

std::uint64_t nextPresentTarget() {
  if (rates.byRefresh.refreshesPerFrame <= 1 || !rates.shownKnown) return 0;
  return dueRefresh(rates.byRefresh, rates.lastShownMsc + 1);
}

void waitForFrameTurn() {
  const double wait = secondsToNextFrame(rates.byClock, monotonicSeconds());
  if (wait > 0) pauseSeconds(wait);
  frameShown(rates.byClock, monotonicSeconds());
}

int longestFrameWaitMs() {
  const double perFrame = rates.framesPerSecond > 0 ? 1000 / rates.framesPerSecond : 0;
  return static_cast<int>(std::ceil(perFrame));
}

void resetFrameRate() { rates = Rates{}; }

bool latestRefresh(std::uint64_t& msc) {
  if (rates.stored == 0) return false;
  msc = rates.samples[rates.newest].msc;
  return true;
}

void monitorChanged() {
  forgetRefreshes();
  if (rates.framesPerSecond > 0) applyFrameRate();
}

}  // namespace x11

double refreshRate() {
  using namespace x11;
  Display* display = connection.display;
  if (display == nullptr) return 0;
  const double hz = randrRate(display, monitorOf(display, takenWindow()));
  if (hz > 0) return hz;
  if (!pacedByPresent()) return 0;
  double measured = measuredRate();
  if (measured == 0) {
    sampleRefreshes(shortestSpan);
    measured = measuredRate();
  }
  return measured;
}

void setFrameRate(double framesPerSecond) {
  x11::rates.framesPerSecond = framesPerSecond;
  x11::applyFrameRate();
}

void setFrameLatency(int frames) { x11::rates.latency = frames; }

std::int64_t lastShownNanos() { return x11::rates.lastShownNanos; }

std::uint64_t lateFrames() { return x11::rates.late.late; }
