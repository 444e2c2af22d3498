// Showing a picture in a window: the picture surface stretched onto the
// window's client area on the desktop, black bars around it, lost surfaces
// restored.
#include "screen/placement.h"
#include "windows_screen.h"

namespace {

RECT onScreen(const PixelRect& area, const POINT& origin) {
  const LONG left = origin.x + area.left;
  const LONG top = origin.y + area.top;
  return RECT{left, top, left + static_cast<LONG>(area.width), top + static_cast<LONG>(area.height)};
}

// Draws the picture and the bars into the client area whose top-left is at
// `origin` on the desktop; the first failing Blt's result, or DD_OK.
HRESULT drawInClientArea(const WindowsScreen& screen, LPDIRECTDRAWSURFACE picture,
                         const POINT& origin, const RECT& client) {
  const auto clientWidth = static_cast<std::uint32_t>(client.right);
  const auto clientHeight = static_cast<std::uint32_t>(client.bottom);
  const PicturePlacement placed = placeInClientArea(screen.pictureWidth, screen.pictureHeight,
                                                    clientWidth, clientHeight, screen.scaling);
  // The bars are painted at every frame: nothing tells a window's paint
  // (which draws its own background over them) without changing the
  // window, and filling them costs little beside the picture.
  PixelRect bars[4];
  const std::size_t count = barsAround(placed.target, clientWidth, clientHeight, bars);
  DDBLTFX black{};
  black.dwSize = sizeof black;
  black.dwFillColor = 0;
  for (std::size_t i = 0; i < count; ++i) {
    RECT bar = onScreen(bars[i], origin);
    const HRESULT result =
        screen.primarySurface->Blt(&bar, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &black);
    if (result != DD_OK) return result;
  }
  if (placed.target.width == 0) return DD_OK;
  RECT target = onScreen(placed.target, origin);
  RECT source = onScreen(placed.source, POINT{0, 0});
  return screen.primarySurface->Blt(&target, picture, &source, DDBLT_WAIT, nullptr);
}

// Restores what a Blt found lost. True when the picture survived and the
// desktop is back, so that drawing again shows the frame.
bool restoreAfterBlt(WindowsScreen& screen, LPDIRECTDRAWSURFACE picture) {
  bool pictureKept = true;
  for (LPDIRECTDRAWSURFACE surface : screen.pictures) {
    if (surface->IsLost() == DDERR_SURFACELOST) {
      surface->Restore();
      screen.picturesLost = true;
      pictureKept = pictureKept && surface != picture;
    }
  }
  if (screen.primarySurface->IsLost() == DDERR_SURFACELOST) {
    const HRESULT restored = screen.primarySurface->Restore();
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
  screen.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  if (drawInClientArea(screen, picture, origin, client) == DDERR_SURFACELOST &&
      restoreAfterBlt(screen, picture)) {
    drawInClientArea(screen, picture, origin, client);
  }
  return true;
}
