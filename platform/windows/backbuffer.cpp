// Locking, restoring, unlocking and presenting the buffer the core draws
// into: the back buffer of the full-screen flip chain, or the picture
// surface of a screen in a window whose turn it is.
#include "windows_screen.h"

bool displayHeldElsewhere(HRESULT restoreResult) {
  return restoreResult == DDERR_WRONGMODE || restoreResult == DDERR_SURFACELOST ||
         restoreResult == DDERR_NOEXCLUSIVEMODE || restoreResult == DDERR_EXCLUSIVEMODEALREADYSET;
}

namespace {

// The surface the core draws into now.
LPDIRECTDRAWSURFACE drawnSurface(const WindowsScreen& screen) {
  return screen.windowed ? screen.pictures[screen.nextPicture] : screen.backBuffer;
}

}  // namespace

bool lockBackBuffer(LockedBuffer& locked) {
  WindowsScreen& screen = windowsScreen;
  const LPDIRECTDRAWSURFACE surface = drawnSurface(screen);
  // The back buffer was created implicitly with the flip chain: DirectDraw
  // refuses to restore it alone, and restores it with the primary surface.
  // A picture surface of a window is restored by itself.
  const LPDIRECTDRAWSURFACE restorable = screen.windowed ? surface : screen.primarySurface;
  screen.surfaceDesc.dwSize = sizeof(DDSURFACEDESC);
  screen.surfaceDesc.dwFlags = DDSD_PITCH;
  HRESULT result = surface->Lock(nullptr, &screen.surfaceDesc, DDLOCK_WAIT, nullptr);
  bool restoring = false;
  while (result != DD_OK) {
    if (result != DDERR_SURFACELOST) {
      return false;
    }
    if (restoring) {
      Sleep(lostSurfacePauseMs);
    }
    const HRESULT restored = restorable->Restore();
    if (restored != DD_OK && !displayHeldElsewhere(restored)) {
      return false;
    }
    restoring = true;
    result = surface->Lock(nullptr, &screen.surfaceDesc, DDLOCK_WAIT, nullptr);
  }
  locked.pixels = static_cast<std::uint8_t*>(screen.surfaceDesc.lpSurface);
  locked.pitch = screen.surfaceDesc.lPitch;
  locked.width = screen.surfaceDesc.dwWidth;
  locked.height = screen.surfaceDesc.dwHeight;
  // Restored memory holds garbage.
  locked.contentLost = restoring || screen.picturesLost;
  screen.picturesLost = false;
  return true;
}

bool presentFrame() {
  WindowsScreen& screen = windowsScreen;
  if (screen.windowed) {
    return presentInWindow();
  }
  screen.backBuffer->Unlock(screen.surfaceDesc.lpSurface);
  waitForFrameTurn();
  const bool flipped = screen.primarySurface->Flip(nullptr, DDFLIP_WAIT) == DD_OK;
  frameFlipped();
  return flipped;
}

void unlockBackBuffer() {
  const WindowsScreen& screen = windowsScreen;
  drawnSurface(screen)->Unlock(screen.surfaceDesc.lpSurface);
}
