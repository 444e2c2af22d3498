// Scaling by the X server: each buffer's pixmap made a Render picture with
// a nearest-neighbour transform to the fit, composited onto our child.
// Where the server has Render, a screen in a window whose picture is
// scaled is shown this way, right after a refresh (present.cpp).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>

#include "connection.h"
#include "screen/placement.h"

namespace x11 {

// The Render pictures of the window and of each buffer's pixmap.
struct RenderPictures {
  Picture window = None;
  Picture buffers[2] = {None, None};
};

// Whether the server offers Render for `visual`.
bool renderOffered(Display* display, Visual* visual);

// Makes the window's picture and one for each pixmap; false, with nothing
// made, when the server refuses.
bool createRenderPictures(Connection& connection, RenderPictures& render, Visual* visual,
                          Window window, const Pixmap pixmaps[2]);

// Scales both buffers' pictures from `width` x `height` to the fit's size.
void fitRenderPictures(Display* display, const RenderPictures& render, std::uint32_t width,
                       std::uint32_t height, const PixelRect& fit);

// Composites buffer `index`'s picture, scaled, onto the window at the fit.
void compositeBuffer(Display* display, const RenderPictures& render, int index,
                     const PixelRect& fit);

void releaseRenderPictures(Display* display, RenderPictures& render);

}  // namespace x11
