// A picture of the flip chain as the server sees it: an image in this
// process's memory, shared with the server where it can reach it, and a
// pixmap over that shared memory where frames are presented.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

#include "connection.h"

namespace x11 {

enum class PictureKind {
  plain,         // in this process only: put by copying it into the request
  sharedImage,   // shared memory, put with XShmPutImage
  sharedPixmap,  // shared memory and a pixmap over it, presented
};

struct Picture {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  PictureKind kind = PictureKind::plain;
  Pixmap pixmap = None;
  // Puts or presents of this picture the server may still be reading.
  int inFlight = 0;
};

// Where pictures are shown: a window, at its visual and depth.
struct PictureTarget {
  Window window;
  Visual* visual;
  int depth;
};

// False, with nothing made, when the picture cannot be made.
bool createPicture(Connection& connection, const PictureTarget& target, Picture& picture,
                   std::uint32_t width, std::uint32_t height, PictureKind kind);
void releasePicture(Display* display, Picture& picture);

}  // namespace x11
