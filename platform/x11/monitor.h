// The monitors of the X screen, as the server reports them: RandR 1.5
// monitors where the server has them, else Xinerama's heads, else the whole
// screen as one monitor. Also the server's news that they changed.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "logic.h"

namespace x11 {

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
