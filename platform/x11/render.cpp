#include "render.h"

#include <X11/extensions/Xrender.h>

namespace x11 {

bool renderOffered(Display* display, Visual* visual) {
  int eventBase = 0, errorBase = 0;
  return XRenderQueryExtension(display, &eventBase, &errorBase) &&
         XRenderFindVisualFormat(display, visual) != nullptr;
}

bool createRenderPictures(Connection& connection, RenderPictures& render, Visual* visual,
                          Window window, const Pixmap pixmaps[2]) {
  Display* display = connection.display;
  XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
  if (format == nullptr) return false;
  const unsigned long errors = connection.errorCount;
  render.window = XRenderCreatePicture(display, window, format, 0, nullptr);
  for (int i = 0; i < 2; ++i) {
    render.buffers[i] = XRenderCreatePicture(display, pixmaps[i], format, 0, nullptr);
    // Nearest neighbour: whole multiples are exact copies.
    XRenderSetPictureFilter(display, render.buffers[i], FilterNearest, nullptr, 0);
  }
  if (failedSince(connection, errors)) {
    releaseRenderPictures(display, render);
    return false;
  }
  return true;
}

void fitRenderPictures(Display* display, const RenderPictures& render, std::uint32_t width,
                       std::uint32_t height, const PixelRect& fit) {
  if (fit.width == 0 || fit.height == 0) return;
  // The transform maps the window's pixels back to the picture's.
  XTransform transform{};
  transform.matrix[0][0] = XDoubleToFixed(static_cast<double>(width) / fit.width);
  transform.matrix[1][1] = XDoubleToFixed(static_cast<double>(height) / fit.height);
  transform.matrix[2][2] = XDoubleToFixed(1);
  for (Picture picture : render.buffers) {
    if (picture != None) XRenderSetPictureTransform(display, picture, &transform);
  }
}

void compositeBuffer(Display* display, const RenderPictures& render, int index,
                     const PixelRect& fit) {
  XRenderComposite(display, PictOpSrc, render.buffers[index], None, render.window, 0, 0, 0, 0,
                   fit.left, fit.top, fit.width, fit.height);
}

void releaseRenderPictures(Display* display, RenderPictures& render) {
  for (Picture& picture : render.buffers) {
    if (picture != None) XRenderFreePicture(display, picture);
    picture = None;
  }
  if (render.window != None) XRenderFreePicture(display, render.window);
  render.window = None;
}

}  // namespace x11
