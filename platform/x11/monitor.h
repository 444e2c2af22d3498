// The monitors of the X screen, as the server reports them: RandR 1.5
// monitors where the server has them, else Xinerama's heads, else the whole
// screen as one monitor. Also the server's news that they changed.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace x11 {

// A rectangle on the screen, in the root window's coordinates.
struct Area {
  std::int32_t x;
  std::int32_t y;
  std::uint32_t width;
  std::uint32_t height;
};

// Of `count` monitors (at least one), the index of the one that holds a
// window at `window`: the one its centre lies on, else the one it overlaps
// most, else the first.
std::size_t monitorHolding(const Area* monitors, std::size_t count, const Area& window);

// The monitors now; never empty.
std::vector<Area> listMonitors(Display* display);

// Where a window is, in the root's coordinates; false when it is gone.
bool windowArea(Display* display, Window window, Area& out);

// The monitor that holds the window (the first one when it is gone).
Area monitorOf(Display* display, Window window);

// What a connection asked to hear of the monitors' changes.
struct MonitorWatch {
  bool randr = false;
  int randrEventBase = 0;
};

// Asks the server to report changes of the screen's size and its monitors;
// isMonitorChange then tells such events apart (and brings Xlib's idea of
// the screen's size up to date).
void watchMonitors(Display* display, MonitorWatch& watch);
bool isMonitorChange(const MonitorWatch& watch, XEvent& event);

}  // namespace x11
