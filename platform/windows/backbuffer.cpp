// Locking, restoring, unlocking and presenting the buffer the core draws
// into: the back buffer of the full-screen flip chain, or the picture
// surface of a screen in a window whose turn it is; when a full-screen
// flip reached the screen.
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

// A flip shows at the first vertical blank after it was asked for; one that
// a few blanks have not shown is left to the waits of DirectDraw's own Lock
// and Flip, so that a display that never reports it done cannot hold a
// frame for long.
constexpr int mostBlanksWaited = 4;

}  // namespace

void settleFlip(bool wait) {
  WindowsScreen& screen = windowsScreen;
  if (!screen.flipPending) return;
  HRESULT status = screen.primarySurface->GetFlipStatus(DDGFS_ISFLIPDONE);
  bool waited = false;
  for (int blanks = 0; wait && status == DDERR_WASSTILLDRAWING && blanks < mostBlanksWaited;
       ++blanks) {
    if (screen.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr) != DD_OK) break;
    waited = true;
    status = screen.primarySurface->GetFlipStatus(DDGFS_ISFLIPDONE);
  }
  if (status == DDERR_WASSTILLDRAWING) return;
  screen.flipPending = false;
  // Lost on its way: whether and when it showed is unknown.
  if (status != DD_OK) return;
  // Seen done after a blank it was still waiting for: it showed at that one.
  const std::int64_t now = nanosNow();
  noteFrameShown(
      screen.flipDue,
      waited ? now : flipShownAt(screen.shown.last, screen.refreshNanos, screen.flipAsked, now));
}

bool lockBackBuffer(LockedBuffer& locked) {
  WindowsScreen& screen = windowsScreen;
  // The back buffer is the front one until a flip on its way is done: the
  // wait that Lock would make is made here, where it tells when.
  settleFlip(true);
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
  const std::int64_t given = nanosNow();
  screen.backBuffer->Unlock(screen.surfaceDesc.lpSurface);
  screen.flipDue = waitForFrameTurn(given);
  screen.flipAsked = nanosNow();
  if (screen.primarySurface->Flip(nullptr, DDFLIP_WAIT) != DD_OK) return false;
  // At latency 1 the frame is waited for until it is on the screen; at 2 it
  // is on its way when presentFrame returns (where DirectDraw already
  // reports it done, its time is noted now), and the next lock waits for it.
  screen.flipPending = true;
  settleFlip(screen.frameLatency == 1);
  return true;
}

void unlockBackBuffer() {
  const WindowsScreen& screen = windowsScreen;
  drawnSurface(screen)->Unlock(screen.surfaceDesc.lpSurface);
}
