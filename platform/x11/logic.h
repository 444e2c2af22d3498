// The X11 platform's plain logic: window titles as 8-bit text, where the
// picture goes on the screen, and the nearest-neighbour widening of rows.
// No X calls here, so all of it is testable alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform.h"

namespace x11 {

// Writes a window title given as UTF-8 as 8-bit text, the way the library
// reads Java titles: the low byte of each UTF-16 code unit, so a character
// beyond U+FFFF gives the low bytes of its surrogate pair. A malformed
// sequence reads as U+FFFD. Stops at a zero character or after capacity - 1
// bytes, always ends `out` with a zero byte, and returns the bytes written
// before it. `capacity` must be at least 1.
std::size_t lowBytesOfUtf8(const unsigned char* text, std::size_t length, char* out,
                           std::size_t capacity);

// Writes 8-bit (ISO 8859-1) text as UTF-8, stopping at its zero byte or when
// `out` is full, ends `out` with a zero byte and returns the bytes before it.
std::size_t latin1ToUtf8(const char* text, char* out, std::size_t capacity);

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

// Where a picture of the mode's size is shown on a monitor: scaled by the
// largest whole `scale` with scale * mode <= monitor in both directions,
// centred (the margins rounded down on the left and at the top). `scale`
// is 0 when the mode is larger than the monitor.
struct Placement {
  std::uint32_t scale;
  std::int32_t left;
  std::int32_t top;
};
Placement placePicture(std::uint32_t modeWidth, std::uint32_t modeHeight, std::uint32_t screenWidth,
                       std::uint32_t screenHeight);

// The same once frames are shown, on a monitor that may have shrunk since:
// a mode larger than the monitor is shown at scale 1, centred, so that it
// is cut equally on both sides (the odd pixel on the right or at the bottom).
Placement followPicture(std::uint32_t modeWidth, std::uint32_t modeHeight,
                        std::uint32_t screenWidth, std::uint32_t screenHeight);

// Where a picture lands in an area (a monitor, a window's client area): its
// top left corner, in the area's coordinates, and the size it is scaled to.
// The area clips whatever of it lies outside.
struct Fit {
  std::int32_t left;
  std::int32_t top;
  std::uint32_t width;
  std::uint32_t height;
};

// The fit of a full-screen placement: the picture `scale` times its size.
Fit fitOfPlacement(const Placement& placement, std::uint32_t width, std::uint32_t height);

// How a picture of `width` x `height` fills an area by `scaling`: aspect,
// the largest size of the picture's aspect ratio that fits (the other side
// rounded to the nearest pixel), centred; integer, the picture at the
// largest whole scale that fits, centred, or at scale 1 showing its centre
// when the area is smaller (followPicture); stretch, the whole area. Centred
// means the margins rounded down on the left and at the top. An area of
// no pixels, or an aspect fit whose short side rounds to none, gets a fit
// of no pixels. The placement in the client area that every platform
// shares (screen/placement.h), as X wants it: a cut picture's whole size
// at scale 1, reaching outside the area.
Fit fitPicture(std::uint32_t width, std::uint32_t height, std::uint32_t areaWidth,
               std::uint32_t areaHeight, Scaling scaling);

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

// The refresh rate in Hz of a video mode: its dot clock over its total
// width times its total height, doubled for an interlaced mode (two fields
// a frame) and halved for a double-scanned one. 0 for a mode without
// timings (a virtual server's).
double modeRefreshRate(unsigned long dotClock, unsigned totalWidth, unsigned totalHeight,
                       bool interlaced, bool doubleScan);

}  // namespace x11
