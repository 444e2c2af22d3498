#include "monitor.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace x11 {

namespace {

bool randrHasMonitors(Display* display) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  return XRRQueryExtension(display, &eventBase, &errorBase) &&
         XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
}

}  // namespace

std::size_t monitorHolding(const Area* monitors, std::size_t count, const Area& window) {
  const std::int64_t centreX = window.x + static_cast<std::int64_t>(window.width / 2);
  const std::int64_t centreY = window.y + static_cast<std::int64_t>(window.height / 2);
  std::size_t best = 0;
  std::int64_t bestOverlap = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Area& m = monitors[i];
    const std::int64_t right = m.x + static_cast<std::int64_t>(m.width);
    const std::int64_t bottom = m.y + static_cast<std::int64_t>(m.height);
    if (centreX >= m.x && centreX < right && centreY >= m.y && centreY < bottom) return i;
    const std::int64_t across =
        std::min<std::int64_t>(right, window.x + static_cast<std::int64_t>(window.width)) -
        std::max<std::int64_t>(m.x, window.x);
    const std::int64_t down =
        std::min<std::int64_t>(bottom, window.y + static_cast<std::int64_t>(window.height)) -
        std::max<std::int64_t>(m.y, window.y);
    if (across > 0 && down > 0 && across * down > bestOverlap) {
      best = i;
      bestOverlap = across * down;
    }
  }
  return best;
}

std::vector<Area> listMonitors(Display* display) {
  std::vector<Area> monitors;
  if (randrHasMonitors(display)) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; i < count; ++i) {
      if (info[i].width > 0 && info[i].height > 0) {
        monitors.push_back({info[i].x, info[i].y, static_cast<std::uint32_t>(info[i].width),
                            static_cast<std::uint32_t>(info[i].height)});
      }
    }
    if (info != nullptr) XRRFreeMonitors(info);
  }
  if (monitors.empty()) {
    int eventBase = 0, errorBase = 0;
    if (XineramaQueryExtension(display, &eventBase, &errorBase) && XineramaIsActive(display)) {
      int count = 0;
      XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
      for (int i = 0; i < count; ++i) {
        if (heads[i].width > 0 && heads[i].height > 0) {
          monitors.push_back({heads[i].x_org, heads[i].y_org,
                              static_cast<std::uint32_t>(heads[i].width),
                              static_cast<std::uint32_t>(heads[i].height)});
        }
      }
      if (heads != nullptr) XFree(heads);
    }
  }
  if (monitors.empty()) {
    const int screen = DefaultScreen(display);
    monitors.push_back({0, 0, static_cast<std::uint32_t>(DisplayWidth(display, screen)),
                        static_cast<std::uint32_t>(DisplayHeight(display, screen))});
  }
  return monitors;
}

bool windowArea(Display* display, Window window, Area& out) {
  Window root = None, unused = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
      !XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &unused)) {
    return false;
  }
  out = {x, y, width, height};
  return true;
}

Area monitorOf(Display* display, Window window) {
  const std::vector<Area> monitors = listMonitors(display);
  Area area{0, 0, 0, 0};
  if (!windowArea(display, window, area)) return monitors.front();
  return monitors[monitorHolding(monitors.data(), monitors.size(), area)];
}

void watchMonitors(Display* display, MonitorWatch& watch) {
  int errorBase = 0;
  watch.randr = XRRQueryExtension(display, &watch.randrEventBase, &errorBase);
  if (watch.randr) {
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
  // The root's own ConfigureNotify: the screen's size changed.
  XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
}

bool isMonitorChange(const MonitorWatch& watch, XEvent& event) {
  if (event.type == ConfigureNotify &&
      event.xconfigure.window == DefaultRootWindow(event.xany.display)) {
    XRRUpdateConfiguration(&event);
    return true;
  }
  if (!watch.randr) return false;
  if (event.type == watch.randrEventBase + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&event);
    return true;
  }
  return event.type == watch.randrEventBase + RRNotify;
}

}  // namespace x11
