// Scaling by the X server: each buffer's pixmap made a Render picture with
// a nearest-neighbour transform to the fit, composited onto our child.
// Where the server has Render, a screen in a window whose picture is
// scaled is shown this way, right after a refresh (present.cpp).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "logic.h"

namespace x11 {

// Whether the server offers Render for the screen's visual (looked at
// once per connection).
bool renderOffered(Display* display);

// Makes the window's picture and one for each pixmap; false, with nothing
// made, when the server refuses.
bool createRenderPictures(Window window, const Pixmap pixmaps[2]);

// Scales both buffers' pictures from `width` x `height` to the fit's size.
void fitRenderPictures(std::uint32_t width, std::uint32_t height, const Fit& fit);

// Composites buffer `index`'s picture, scaled, onto the window at the fit.
void compositeBuffer(int index, const Fit& fit);

void releaseRenderPictures();

}  // namespace x11
