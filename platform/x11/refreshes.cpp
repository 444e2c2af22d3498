#include "refreshes.h"

#include <X11/extensions/Xrandr.h>

#include <cmath>

#include "frame/pacing.h"

namespace x11 {

double modeRefreshRate(unsigned long dotClock, unsigned totalWidth, unsigned totalHeight,
                       bool interlaced, bool doubleScan) {
  if (dotClock == 0 || totalWidth == 0 || totalHeight == 0) return 0;
  double rate = static_cast<double>(dotClock) /
                (static_cast<double>(totalWidth) * static_cast<double>(totalHeight));
  if (interlaced) rate *= 2;
  if (doubleScan) rate /= 2;
  return rate;
}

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

void noteCompletion(Refreshes& r, std::uint64_t ust, std::uint64_t msc, bool shown,
                    bool atRefresh) {
  if (atRefresh) {
    r.newest = (r.newest + 1) % sampleCount;
    r.samples[r.newest] = Refreshes::Sample{ust, msc};
    if (r.stored < sampleCount) ++r.stored;
  }
  // The server's clock is CLOCK_MONOTONIC, in microseconds. A count of 0
  // would read as "not counted": the refresh after it stands in.
  if (shown) {
    r.news.add(FrameNews::Kind::shown, msc == 0 ? 1 : msc, static_cast<std::int64_t>(ust) * 1000,
               atRefresh);
  }
}

std::uint64_t refreshNow(const Refreshes& r) {
  const double hz = measuredRate(r);
  if (r.stored == 0 || hz <= 0) return 0;
  const Refreshes::Sample& newest = r.samples[r.newest];
  // The server's clock is CLOCK_MONOTONIC, in microseconds.
  return refreshAt(newest.msc, static_cast<double>(newest.ust),
                   static_cast<double>(clockNanos()) / 1e3, 1e6 / hz);
}

void framesLost(Refreshes& r) { r.news.add(FrameNews::Kind::lost, 0, -1); }

void forgetRefreshes(Refreshes& r) {
  r.stored = 0;
  r.newest = -1;
  r.news.add(FrameNews::Kind::displayChanged, 0, -1);
}

std::int64_t refreshNanos(const Refreshes& r) {
  const double hz = measuredRate(r);
  return hz > 0 ? std::llround(1e9 / hz) : 0;
}

bool latestRefresh(const Refreshes& r, std::uint64_t& msc) {
  if (r.stored == 0) return false;
  msc = r.samples[r.newest].msc;
  return true;
}

}  // namespace x11
