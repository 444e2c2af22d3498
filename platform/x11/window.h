// Windows of the display and their properties: the search for a top-level
// window by its title (the 8-bit reading of its name, text.h) and the choice
// among those of the title (plain functions, testable alone), and the
// takeover's changes to a window, kept so that they can be given back.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "connection.h"
#include "waits.h"

namespace x11 {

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
bool readProperty(Display* display, Window window, Atom name, Property& out);
bool hasProperty(Display* display, Window window, Atom name);
// Whether the window's list of atoms `name` holds `wanted`.
bool listsAtom(Display* display, Window window, Atom name, Atom wanted);

// The children of a window, bottom to top; empty when it has none or is gone.
std::vector<Window> childrenOf(Display* display, Window window);

// Sets a window's title (WM_NAME and _NET_WM_NAME) from 8-bit text.
void setTitle(Display* display, Window window, const char* latin1);

// The client windows of the root's children, topmost first (the client
// inside a window manager's frame, not the frame).
std::vector<Window> topLevelWindows(const Connection& connection);

// What the window search sees of a top-level client window whose title is
// the one sought.
struct TitledWindow {
  bool inputOnly;
  bool viewable;  // mapped, and so is every window above it
  // WM_STATE's state (0 withdrawn, 1 normal, 3 iconic); -1 without WM_STATE.
  long managedState;
  std::uint32_t width;
  std::uint32_t height;
};

// Whether a titled window is one the program shows.
enum class Showing {
  shown,    // viewable, or a window manager shows it (normal) or minimised it (iconic)
  pending,  // unmapped and unmanaged, but it may be a frame on its way to the
            // screen: a window manager maps a frame only after the program asked
  never,    // an InputOnly window, or an unmapped 1x1 one (a toolkit's hidden
            // group leader, a window manager's own): never a program's picture
};
Showing showingOf(const TitledWindow& window);

// Of `count` titled windows listed topmost first: the index of the topmost
// shown one, or `count` when none is shown; `pending` tells whether one of
// them may still be shown soon.
struct TitledChoice {
  std::size_t index;
  bool pending;
};
TitledChoice chooseTitledWindow(const TitledWindow* windows, std::size_t count);

// Writes a window's title as 8-bit text (the low byte of each UTF-16 code
// unit of _NET_WM_NAME, else of WM_NAME) into `out`, at most capacity - 1
// bytes and a zero byte, and returns the bytes before the zero. A window
// without a title, or gone, reads as the empty title.
std::size_t readTitle(const Connection& connection, Window window, char* out, std::size_t capacity);

// The window the program means by `title` (chooseTitledWindow):
// the topmost shown one, waiting a while for one on its way to the screen
// (the wait ends early when `waits` are interrupted); None when there is none.
Window windowTitled(const Connection& connection, const Waits& waits, const char* title);

// A property as it was before the takeover changed it.
struct SavedProperty {
  bool present = false;
  Atom type = None;
  int format = 0;
  std::vector<unsigned char> data;  // format 32: longs, as Xlib hands them
  int items = 0;
};

// The window a screen shows in, and what the takeover changed of it.
struct TakenWindow {
  Window window = None;
  // Found for a screen in it, not taken over: nothing of it was changed,
  // so nothing is given back.
  bool onlyFound = false;
  SavedProperty name;     // WM_NAME
  SavedProperty netName;  // _NET_WM_NAME
  SavedProperty hints;    // _MOTIF_WM_HINTS
};

// Takes `window` over: its title becomes "Found Window!", it loses its
// decorations and its background becomes black; what it had is kept.
void takeOver(const Connection& connection, TakenWindow& taken, Window window);

// Gives the window back its title and its frame as they were and forgets
// it. False when that failed (the window is gone); true for a window only
// found, of which nothing was changed.
bool giveBack(Connection& connection, TakenWindow& taken);

}  // namespace x11
