#include "render.h"

#include <X11/extensions/Xrender.h>

#include "connection.h"
#include "fullscreen.h"

namespace x11 {

namespace {

struct RenderState {
  ::Picture window = None;
  ::Picture buffers[2] = {None, None};
};

RenderState render;

}  // namespace

bool renderOffered(Display* display) {
  int eventBase = 0, errorBase = 0;
  return XRenderQueryExtension(display, &eventBase, &errorBase) &&
         XRenderFindVisualFormat(display, output.visual) != nullptr;
}

bool createRenderPictures(Window window, const Pixmap pixmaps[2]) {
  Display* display = connection.display;
  XRenderPictFormat* format = XRenderFindVisualFormat(display, output.visual);
  if (format == nullptr) return false;
  const unsigned long errors = connection.errorCount;
  render.window = XRenderCreatePicture(display, window, format, 0, nullptr);
  for (int i = 0; i < 2; ++i) {
    render.buffers[i] = XRenderCreatePicture(display, pixmaps[i], format, 0, nullptr);
    // Nearest neighbour: whole multiples are exact copies.
    XRenderSetPictureFilter(display, render.buffers[i], FilterNearest, nullptr, 0);
  }
  if (failedSince(errors)) {
    releaseRenderPictures();
    return false;
  }
  return true;
}

void fitRenderPictures(std::uint32_t width, std::uint32_t height, const Fit& fit) {
  if (fit.width == 0 || fit.height == 0) return;
  // The transform maps the window's pixels back to the picture's.
  XTransform transform{};
  transform.matrix[0][0] = XDoubleToFixed(static_cast<double>(width) / fit.width);
  transform.matrix[1][1] = XDoubleToFixed(static_cast<double>(height) / fit.height);
  transform.matrix[2][2] = XDoubleToFixed(1);
  for (::Picture picture : render.buffers) {
    if (picture != None) XRenderSetPictureTransform(connection.display, picture, &transform);
  }
}

void compositeBuffer(int index, const Fit& fit) {
  XRenderComposite(connection.display, PictOpSrc, render.buffers[index], None, render.window, 0, 0,
                   0, 0, fit.left, fit.top, fit.width, fit.height);
}

void releaseRenderPictures() {
  for (::Picture& picture : render.buffers) {
    if (picture != None) XRenderFreePicture(connection.display, picture);
    picture = None;
  }
  if (render.window != None) XRenderFreePicture(connection.display, render.window);
  render.window = None;
}

}  // namespace x11
