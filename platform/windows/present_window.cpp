// Showing a picture in a window: the picture stretched into a surface of
// the client area's size with black bars around it, which is then copied
// onto the client area on the desktop in one blit; lost surfaces restored.
//
// One blit onto the desktop a frame, bars included: the window's own paint
// (its background, after it was uncovered, say) cannot linger over the
// bars, and nothing tells when it happens without changing the window.
// Measured under Wine, a colour fill of a bar on the desktop costs as much
// as the picture's blit, and stretching onto the desktop far more than
// stretching between surfaces in system memory and copying the result.
#include "screen/placement.h"
#include "windows_screen.h"

namespace {

RECT rectOf(const PixelRect& area) {
  return RECT{area.left, area.top, area.left + static_cast<LONG>(area.width),
              area.top + static_cast<LONG>(area.height)};
}

void releaseCanvas(WindowsScreen& screen) {
  if (screen.canvas != nullptr) screen.canvas->Release();
  screen.canvas = nullptr;
  screen.canvasWidth = screen.canvasHeight = 0;
}

// A canvas of the client area's size, black around the picture's place in
// it. Made anew when the size changed. False when it cannot be made.
bool canvasFor(WindowsScreen& screen, DWORD width, DWORD height) {
  if (screen.canvas != nullptr && screen.canvasWidth == width && screen.canvasHeight == height) {
    return true;
  }
  releaseCanvas(screen);
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  if (screen.directDraw->CreateSurface(&desc, &screen.canvas, nullptr) != DD_OK) {
    screen.canvas = nullptr;
    return false;
  }
  screen.canvasWidth = width;
  screen.canvasHeight = height;
  const PicturePlacement placed = placeInClientArea(screen.pictureWidth, screen.pictureHeight,
                                                    width, height, screen.scaling);
  screen.canvasTarget = rectOf(placed.target);
  screen.canvasSource = rectOf(placed.source);
  DDBLTFX black{};
  black.dwSize = sizeof black;
  black.dwFillColor = 0;
  PixelRect bars[4];
  const std::size_t count = barsAround(placed.target, width, height, bars);
  for (std::size_t i = 0; i < count; ++i) {
    RECT bar = rectOf(bars[i]);
    if (screen.canvas->Blt(&bar, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &black) != DD_OK) {
      releaseCanvas(screen);
      return false;
    }
  }
  return true;
}

// Stretches the picture into the canvas, waits for the frame's turn at the
// program's rate and for the vertical blank, and copies the canvas onto the
// client area whose top-left is at `origin` on the desktop; the first
// failing blit's result, or DD_OK.
HRESULT drawInClientArea(WindowsScreen& screen, LPDIRECTDRAWSURFACE picture, const POINT& origin) {
  if (screen.canvasTarget.right > screen.canvasTarget.left) {
    const HRESULT drawn = screen.canvas->Blt(&screen.canvasTarget, picture, &screen.canvasSource,
                                             DDBLT_WAIT, nullptr);
    if (drawn != DD_OK) return drawn;
  }
  waitForFrameTurn();
  screen.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  RECT whole{0, 0, static_cast<LONG>(screen.canvasWidth), static_cast<LONG>(screen.canvasHeight)};
  RECT onDesktop{origin.x, origin.y, origin.x + whole.right, origin.y + whole.bottom};
  const HRESULT shown =
      screen.primarySurface->Blt(&onDesktop, screen.canvas, &whole, DDBLT_WAIT, nullptr);
  frameFlipped();
  return shown;
}

// After the desktop's mode changed to another size, its old surface
// cannot be restored: one is made for the new mode, clipped to the window
// as before. At the same mode the display is held elsewhere, and at another
// pixel format the core's rows could not write the pictures: then the
// restore's answer stands, and frames are dropped. DD_OK when the new
// surface is in place.
HRESULT remakeDesktopSurface(WindowsScreen& screen, HRESULT restoreAnswer) {
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof mode;
  if (screen.directDraw->GetDisplayMode(&mode) != DD_OK) return restoreAnswer;
  const DDSURFACEDESC& before = screen.desktopMode;
  const DDPIXELFORMAT& format = mode.ddpfPixelFormat;
  const DDPIXELFORMAT& pictures = before.ddpfPixelFormat;
  const bool sameFormat = format.dwRGBBitCount == pictures.dwRGBBitCount &&
                          format.dwRBitMask == pictures.dwRBitMask &&
                          format.dwGBitMask == pictures.dwGBitMask &&
                          format.dwBBitMask == pictures.dwBBitMask;
  const bool sameSize = mode.dwWidth == before.dwWidth && mode.dwHeight == before.dwHeight;
  if (!sameFormat || sameSize) return restoreAnswer;
  DDSURFACEDESC primary{};
  primary.dwSize = sizeof primary;
  primary.dwFlags = DDSD_CAPS;
  primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE desktop = nullptr;
  const HRESULT made = screen.directDraw->CreateSurface(&primary, &desktop, nullptr);
  if (made != DD_OK) return made;
  const HRESULT clipped = desktop->SetClipper(screen.clipper);
  if (clipped != DD_OK) {
    desktop->Release();
    return clipped;
  }
  screen.primarySurface->Release();
  screen.primarySurface = desktop;
  screen.desktopMode = mode;
  return DD_OK;
}

// Restores what a blit found lost; a lost canvas goes, to be made anew.
// True when the picture survived and the desktop is back, so that drawing
// again shows the frame.
bool restoreAfterBlt(WindowsScreen& screen, LPDIRECTDRAWSURFACE picture) {
  bool pictureKept = true;
  for (LPDIRECTDRAWSURFACE surface : screen.pictures) {
    if (surface->IsLost() == DDERR_SURFACELOST) {
      surface->Restore();
      screen.picturesLost = true;
      pictureKept = pictureKept && surface != picture;
    }
  }
  if (screen.canvas->IsLost() == DDERR_SURFACELOST) {
    releaseCanvas(screen);
  }
  if (screen.primarySurface->IsLost() == DDERR_SURFACELOST) {
    HRESULT restored = screen.primarySurface->Restore();
    if (restored == DDERR_WRONGMODE) restored = remakeDesktopSurface(screen, restored);
    if (restored != DD_OK) {
      // Held elsewhere: this frame is dropped, and the pause keeps a
      // program that presents in a loop from spinning.
      if (displayHeldElsewhere(restored)) Sleep(lostSurfacePauseMs);
      return false;
    }
  }
  return pictureKept;
}

}  // namespace

bool presentInWindow() {
  WindowsScreen& screen = windowsScreen;
  const LPDIRECTDRAWSURFACE picture = screen.pictures[screen.nextPicture];
  picture->Unlock(screen.surfaceDesc.lpSurface);
  screen.nextPicture ^= 1;

  // A hidden, minimised or destroyed window shows nothing: drop the frame.
  const HWND window = screen.targetWindow;
  if (!IsWindowVisible(window) || IsIconic(window)) return true;
  RECT client{};
  POINT origin{0, 0};
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0 ||
      !ClientToScreen(window, &origin)) {
    return true;
  }
  const auto width = static_cast<DWORD>(client.right);
  const auto height = static_cast<DWORD>(client.bottom);
  if (canvasFor(screen, width, height) &&
      drawInClientArea(screen, picture, origin) == DDERR_SURFACELOST &&
      restoreAfterBlt(screen, picture) && canvasFor(screen, width, height)) {
    drawInClientArea(screen, picture, origin);
  }
  return true;
}
