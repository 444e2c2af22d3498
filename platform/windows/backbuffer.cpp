// Locking, restoring, unlocking and flipping the flip chain.
#include "windows_screen.h"

namespace {

// Pause between restores while the flip chain stays lost (while another
// program holds the display), so that waiting costs next to no processor time.
constexpr DWORD lostSurfacePauseMs = 10;

// Restore answers that mean the display is still held by someone else (a
// mode of another program's, its exclusive mode, our window inactive):
// wait and try again. Any other failure will not go away by waiting.
bool displayHeldElsewhere(HRESULT restoreResult) {
  return restoreResult == DDERR_WRONGMODE || restoreResult == DDERR_SURFACELOST ||
         restoreResult == DDERR_NOEXCLUSIVEMODE || restoreResult == DDERR_EXCLUSIVEMODEALREADYSET;
}

}  // namespace

bool lockBackBuffer(LockedBuffer& locked) {
  WindowsScreen& screen = windowsScreen;
  screen.surfaceDesc.dwSize = sizeof(DDSURFACEDESC);
  screen.surfaceDesc.dwFlags = DDSD_PITCH;
  HRESULT result = screen.backBuffer->Lock(nullptr, &screen.surfaceDesc, DDLOCK_WAIT, nullptr);
  bool restoring = false;
  while (result != DD_OK) {
    if (result != DDERR_SURFACELOST) {
      return false;
    }
    if (restoring) {
      Sleep(lostSurfacePauseMs);
    }
    // The back buffer was created implicitly with the flip chain: DirectDraw
    // refuses to restore it alone, and restores it with the primary surface.
    const HRESULT restored = screen.primarySurface->Restore();
    if (restored != DD_OK && !displayHeldElsewhere(restored)) {
      return false;
    }
    restoring = true;
    result = screen.backBuffer->Lock(nullptr, &screen.surfaceDesc, DDLOCK_WAIT, nullptr);
  }
  locked.pixels = static_cast<std::uint8_t*>(screen.surfaceDesc.lpSurface);
  locked.pitch = screen.surfaceDesc.lPitch;
  locked.width = screen.surfaceDesc.dwWidth;
  locked.height = screen.surfaceDesc.dwHeight;
  // Restored memory holds garbage.
  locked.contentLost = restoring;
  return true;
}

bool presentFrame() {
  WindowsScreen& screen = windowsScreen;
  screen.backBuffer->Unlock(screen.surfaceDesc.lpSurface);
  waitForFrameTurn();
  const bool flipped = screen.primarySurface->Flip(nullptr, DDFLIP_WAIT) == DD_OK;
  frameFlipped();
  return flipped;
}

void unlockBackBuffer() { windowsScreen.backBuffer->Unlock(windowsScreen.surfaceDesc.lpSurface); }
