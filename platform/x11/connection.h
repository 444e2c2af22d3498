// A screen's own connection to the X display, its protocol errors counted
// here instead of reaching the process-wide handler (the toolkit's). Each
// screen has its own, so that screens on different threads never share one.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

enum AtomIndex {
  atomWmState,
  atomNetWmName,
  atomUtf8String,
  atomCompoundText,
  atomMotifHints,
  atomNetWmState,
  atomNetWmStateFullscreen,
  atomNetSupported,
  atomNetSupportingWmCheck,
  atomCount
};

struct Connection {
  Display* display = nullptr;
  bool openTried = false;
  Atom atoms[atomCount]{};
  // Protocol errors on this connection so far.
  unsigned long errorCount = 0;
  // Of them, puts and presents the server refused (their window gone):
  // those will never complete.
  unsigned long refusedShows = 0;
  // MIT-SHM's first event and its major opcode; -1 without MIT-SHM.
  int shmEventBase = -1;
  int shmOpcode = -1;
  // The Present extension's major opcode; -1 while frames are not presented.
  int presentOpcode = -1;
};

// The connection, opened on the first call; null when no display can be
// opened (then for good). The Connection must stay where it is while open:
// the display's error routing finds it there.
Display* openConnection(Connection& connection);

// Closes the connection; the next openConnection opens a new one.
void closeConnection(Connection& connection);

// Makes the server run every request sent so far and tells whether any of
// them failed since the error count was `errorsBefore`.
bool failedSince(Connection& connection, unsigned long errorsBefore);

}  // namespace x11
