// The library's own connection to the X display: opened once, its protocol
// errors counted here instead of reaching the process-wide handler (the
// toolkit's), and the few property and tree helpers the platform shares.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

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
  // MIT-SHM's first event and its major opcode; -1 without MIT-SHM.
  int shmEventBase = -1;
  int shmOpcode = -1;
  // The Present extension's major opcode; -1 while frames are not presented.
  int presentOpcode = -1;
};

extern Connection connection;

// The connection, opened on the first call; null when no display can be
// opened (then for good).
Display* openConnection();

// Closes the connection; the next openConnection opens a new one.
void closeConnection();

// Makes the server run every request sent so far and tells whether any of
// them failed since the error count was `errorsBefore`.
bool failedSince(unsigned long errorsBefore);

// A window property of 8-bit items, at most 4096 bytes of it.
struct Property {
  unsigned char* data = nullptr;
  unsigned long length = 0;
  Atom type = None;
  Property() = default;
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
  ~Property();
};
bool readProperty(Window window, Atom name, Property& out);
bool hasProperty(Window window, Atom name);
// Whether the window's list of atoms `name` holds `wanted`.
bool listsAtom(Window window, Atom name, Atom wanted);

// The children of a window, bottom to top; empty when it has none or is gone.
std::vector<Window> childrenOf(Window window);

// Sets a window's title (WM_NAME and _NET_WM_NAME) from 8-bit text.
void setTitle(Display* display, Window window, const char* latin1);

// Sleeps for `seconds`, resumed after signals.
void pauseSeconds(double seconds);

}  // namespace x11
