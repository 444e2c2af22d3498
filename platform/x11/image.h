// An image of the flip chain as the server sees it: an XImage in this
// process's memory, shared with the server where it can reach it, and a
// pixmap over that shared memory where frames are presented. (Not Render's
// Picture, which render.h makes of such a pixmap.)
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

#include "connection.h"

namespace x11 {

enum class ImageKind {
  plain,         // in this process only: put by copying it into the request
  sharedImage,   // shared memory, put with XShmPutImage
  sharedPixmap,  // shared memory and a pixmap over it, presented
};

struct Image {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  ImageKind kind = ImageKind::plain;
  Pixmap pixmap = None;
  // Puts or presents of this picture the server may still be reading.
  int inFlight = 0;
};

// Where images are shown: a window, at its visual and depth.
struct ImageTarget {
  Window window;
  Visual* visual;
  int depth;
};

// False, with nothing made, when the image cannot be made.
bool createImage(Connection& connection, const ImageTarget& target, Image& picture,
                 std::uint32_t width, std::uint32_t height, ImageKind kind);
void releaseImage(Display* display, Image& picture);

}  // namespace x11
