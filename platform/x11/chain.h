// The flip chain's state, shared by presenting (present.cpp) and fitting the
// picture to where it is shown (fit.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "logic.h"
#include "picture.h"

namespace x11 {

struct Buffer {
  Picture pixels;  // the picture's size; shown directly when it is not scaled
  Picture scaled;  // a scaled picture only: what reaches the window
};

struct Chain {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Fit fit{};
  // The size of the area the picture is fitted to (monitor or client area).
  std::uint32_t areaWidth = 0;
  std::uint32_t areaHeight = 0;
  // Byte offsets of the source columns, for a scale that is not whole.
  std::vector<std::uint32_t> columns;
  bool presentAllowed = true;
  bool present = false;  // frames are presented, not put
  bool serverScalingAllowed = true;
  // The server scales the picture (Render) onto the window, right after a
  // refresh; the buffers are shared pixmaps of the picture's size.
  bool serverScales = false;
  PictureKind shownKind = PictureKind::plain;
  Buffer buffers[2];
  int back = 1;
  std::uint32_t serial = 0;
  // Presents whose CompleteNotify has not come yet (and refresh notifications
  // a composite waits for), and other refresh notifications asked for and
  // not come.
  int presentsPending = 0;
  int notifiesPending = 0;
  // The serial of the refresh notification the last composite waited for.
  std::uint32_t compositeSerial = 0;
  // The window, its monitor or the screen changed since the last frame.
  bool refit = false;
  // Our child is not viewable (its window unmapped or minimised): frames
  // are dropped, and nothing shown to it is waited for.
  bool hidden = false;
  // The taken-over window was destroyed, and our child with it: frames have
  // nowhere to go.
  bool windowGone = false;
};

extern Chain chain;

// True when the picture reaches the window at its own size.
inline bool shownDirectly() {
  return chain.fit.width == chain.width && chain.fit.height == chain.height;
}

// What of a buffer reaches the window; a picture without an image when the
// fit has no pixels.
inline Picture& shownPicture(Buffer& buffer) {
  return shownDirectly() || chain.serverScales ? buffer.pixels : buffer.scaled;
}

// Whether our child window is viewable: mapped, in a mapped window.
bool childViewable();

// Makes both buffers for the current fit; false, with none made, when that
// fails.
bool createBuffers();
void releaseBuffers();

// Writes a buffer's picture, scaled to the fit, into its scaled picture.
void scaleBuffer(Buffer& buffer);

// Follows the window to its area (monitor or client area) and fits the
// picture to it again: the buffers are made again, with what they hold,
// when the picture's shown size changed.
void refit();

// Handles the server's events until it reads none of the buffers any more
// (present.cpp).
void waitUntilNothingInFlight();

}  // namespace x11
