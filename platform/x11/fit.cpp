// The flip chain made and freed, and the picture fitted to where it is
// shown: the buffers at the shown size, the scaling into them, and
// following the window's area.
#include <X11/Xlib.h>

#include <cstring>
#include <vector>

#include "chain.h"
#include "connection.h"
#include "fullscreen.h"
#include "monitor.h"
#include "platform.h"
#include "present.h"
#include "presentlib.h"
#include "rate.h"
#include "render.h"
#include "window.h"
#include "windowed.h"

namespace x11 {

Chain chain;

namespace {

// The whole number the picture is scaled by; 0 when the scale is not one.
std::uint32_t wholeScale() {
  if (chain.width == 0 || chain.height == 0) return 0;
  const std::uint32_t scale = chain.fit.width / chain.width;
  return scale >= 1 && chain.fit.width == scale * chain.width &&
                 chain.fit.height == scale * chain.height
             ? scale
             : 0;
}

}  // namespace

bool childViewable() {
  XWindowAttributes attributes;
  return XGetWindowAttributes(connection.display, output.child, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

void releaseBuffers() {
  for (Buffer& buffer : chain.buffers) {
    releasePicture(buffer.pixels);
    releasePicture(buffer.scaled);
  }
}

bool createBuffers() {
  const bool direct = shownDirectly() || chain.serverScales;
  const bool scaled = !direct && chain.fit.width > 0 && chain.fit.height > 0;
  bool made = true;
  for (Buffer& buffer : chain.buffers) {
    // Where the library scales, the picture's buffers stay in this process.
    made = made && createPicture(buffer.pixels, chain.width, chain.height,
                                 direct ? chain.shownKind : PictureKind::plain);
    if (scaled) {
      made =
          made && createPicture(buffer.scaled, chain.fit.width, chain.fit.height, chain.shownKind);
    }
  }
  if (!made) releaseBuffers();
  chain.columns.clear();
  if (made && scaled && wholeScale() == 0) {
    chain.columns.resize(chain.fit.width);
    nearestColumns(chain.width, chain.fit.width, output.bitsPerPixel / 8, chain.columns.data());
  }
  return made;
}

void scaleBuffer(Buffer& buffer) {
  const XImage* from = buffer.pixels.image;
  XImage* to = buffer.scaled.image;
  if (shownDirectly() || chain.serverScales || to == nullptr) return;
  const auto* source = reinterpret_cast<const std::uint8_t*>(from->data);
  auto* target = reinterpret_cast<std::uint8_t*>(to->data);
  const std::uint32_t scale = wholeScale();
  if (scale > 1) {
    scalePicture(source, from->bytes_per_line, target, to->bytes_per_line, chain.width,
                 chain.height, output.bitsPerPixel / 8, scale);
  } else {
    resamplePicture(source, from->bytes_per_line, chain.height, target, to->bytes_per_line,
                    chain.fit.width, chain.fit.height, output.bitsPerPixel / 8,
                    chain.columns.data());
  }
}

void refit() {
  chain.refit = false;
  Area area{};
  Fit fit{};
  const Area monitorBefore = output.monitor;
  if (output.windowed) {
    area = followClientArea();
    fit = fitPicture(chain.width, chain.height, area.width, area.height, output.scaling);
    output.monitor = monitorOf(connection.display, takenWindow());
  } else {
    area = followMonitor();
    fit = fitOfPlacement(followPicture(chain.width, chain.height, area.width, area.height),
                         chain.width, chain.height);
  }
  const Area& monitor = output.monitor;
  if (monitor.x != monitorBefore.x || monitor.y != monitorBefore.y ||
      monitor.width != monitorBefore.width || monitor.height != monitorBefore.height) {
    // The refresh rate is measured and frames paced for the new monitor.
    monitorChanged();
  }
  chain.hidden = !childViewable();
  const bool resized = fit.width != chain.fit.width || fit.height != chain.fit.height;
  const bool moved = resized || fit.left != chain.fit.left || fit.top != chain.fit.top ||
                     area.width != chain.areaWidth || area.height != chain.areaHeight;
  chain.areaWidth = area.width;
  chain.areaHeight = area.height;
  if (resized && chain.serverScales) {
    // The server scales to the new size; the buffers stay.
    fitRenderPictures(chain.width, chain.height, fit);
  } else if (resized) {
    waitUntilNothingInFlight();
    // The picture-sized buffers are kept row by row: a shared and a plain
    // image of the same size may pad their rows differently.
    const std::size_t rowBytes = std::size_t{chain.width} * output.bitsPerPixel / 8;
    std::vector<char> kept[2];
    for (int i = 0; i < 2; ++i) {
      const XImage* image = chain.buffers[i].pixels.image;
      for (std::uint32_t y = 0; y < chain.height; ++y) {
        const char* row = image->data + std::size_t{y} * image->bytes_per_line;
        kept[i].insert(kept[i].end(), row, row + rowBytes);
      }
    }
    releaseBuffers();
    chain.fit = fit;
    if (!createBuffers()) {
      // Shared memory ran out: plain pictures need none.
      chain.shownKind = PictureKind::plain;
      chain.present = false;
      if (!createBuffers()) endWithReport("Error (Corvane): out of memory\n", "Corvane Native");
    }
    for (int i = 0; i < 2; ++i) {
      const XImage* image = chain.buffers[i].pixels.image;
      for (std::uint32_t y = 0; y < chain.height; ++y) {
        std::memcpy(image->data + std::size_t{y} * image->bytes_per_line,
                    kept[i].data() + y * rowBytes, rowBytes);
      }
    }
    // The front is shown again when the window is exposed: at the new size.
    scaleBuffer(chain.buffers[1 - chain.back]);
  }
  chain.fit = fit;
  // What was shown elsewhere in the window goes.
  if (moved) XClearWindow(connection.display, output.child);
}

bool createFlipChain(std::uint32_t width, std::uint32_t height, const Fit& fit, const Area& area) {
  Display* display = connection.display;
  if (chain.buffers[0].pixels.image != nullptr) return false;  // one chain only
  chain.width = width;
  chain.height = height;
  chain.fit = fit;
  chain.areaWidth = area.width;
  chain.areaHeight = area.height;
  int major = 0, minor = 0;
  Bool pixmaps = False;
  int opcode = 0, eventBase = 0, errorBase = 0;
  const bool shm = XShmQueryVersion(display, &major, &minor, &pixmaps) &&
                   XQueryExtension(display, "MIT-SHM", &opcode, &eventBase, &errorBase);
  if (shm) {
    connection.shmEventBase = XShmGetEventBase(display);
    connection.shmOpcode = opcode;
  }
  int presentOpcode = 0;
  const PresentLibrary* library = presentLibrary();
  const bool present = shm && pixmaps && chain.presentAllowed && library != nullptr &&
                       library->queryExtension(display, &presentOpcode, &eventBase, &errorBase);
  watchMonitors(display);
  forgetRefreshes();
  if (present) {
    connection.presentOpcode = presentOpcode;
    chain.shownKind = PictureKind::sharedPixmap;
    chain.present = true;
    // The server scales the picture where it can, in a window and in full
    // screen: measured cheaper than scaling here and presenting the scaled
    // picture.
    chain.serverScales = chain.serverScalingAllowed && renderOffered(display);
    if (chain.serverScales && createBuffers()) {
      const Pixmap shared[2] = {chain.buffers[0].pixels.pixmap, chain.buffers[1].pixels.pixmap};
      if (createRenderPictures(output.child, shared)) {
        fitRenderPictures(width, height, fit);
      } else {
        releaseBuffers();
        chain.serverScales = false;
      }
    } else {
      chain.serverScales = false;
    }
    if (chain.serverScales || createBuffers()) {
      library->selectInput(display, output.child,
                           PresentCompleteNotifyMask | PresentIdleNotifyMask);
      return true;
    }
  }
  chain.present = false;
  if (shm) {
    chain.shownKind = PictureKind::sharedImage;
    if (createBuffers()) return true;
  }
  // The server cannot reach our shared memory (a remote display): plain puts.
  chain.shownKind = PictureKind::plain;
  return createBuffers();
}

void destroyFlipChain() {
  waitUntilNothingInFlight();
  releaseRenderPictures();
  releaseBuffers();
  // The choices of the backend's tests and benchmarks outlive the chain.
  const bool presentAllowed = chain.presentAllowed;
  const bool serverScalingAllowed = chain.serverScalingAllowed;
  chain = Chain{};
  chain.presentAllowed = presentAllowed;
  chain.serverScalingAllowed = serverScalingAllowed;
  resetFrameRate();
}

}  // namespace x11
