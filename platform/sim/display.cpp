// DirectDraw over the simulated display: a flip chain of two buffers with
// guard bytes around them, lost and restored, locked and flipped as scripted.
// A flip swaps the buffers at once and shows at the next refresh: until
// then it is on its way, and a lock of the back buffer (the front one
// until the flip shows) or another flip waits for it.
#include <algorithm>
#include <cstring>
#include <memory>

#include "world.h"

using namespace simworld;

namespace {

// One class plays both surfaces of the flip chain; isBack_ picks the role, and refs comes from
// SimSurfaceBase.
class SimSurface final : public SimSurfaceBase {
 public:
  explicit SimSurface(bool isBack) : isBack_(isBack) {}

  // References: the primary surface's own; the back buffer's from the
  // chain (given up with the primary surface) and from GetAttachedSurface.

  ULONG Release() override {
    log(isBack_ ? "Release(back buffer)" : "Release(primary)");
    // Releasing once more than was referenced is unsupported.
    if (refs <= 0) unsupported("Release of a surface already released");
    --refs;
    // When the primary reaches zero it gives up the chain's reference on the back buffer: a back
    // buffer also fetched once with GetAttachedSurface is then left holding only the caller's
    // reference, which the caller's own Release drops.
    if (!isBack_ && refs == 0 && back_ != nullptr) --back_->refs;
    // The count returned is what remains; the object is not deleted, since the world owns it.
    return static_cast<ULONG>(refs);
  }

  HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* attached) override {
    if (isBack_ || caps == nullptr || attached == nullptr) {
      unsupported("GetAttachedSurface other than on the primary surface with caps");
    }
    logf("GetAttachedSurface(caps=%s)", hex(caps->dwCaps).c_str());
    // The scripted answer is taken before the caps are checked, so a scripted failure is returned
    // whatever back-buffer caps were asked for.
    const HRESULT result = scripted("GetAttachedSurface");
    if (result != DD_OK) return result;
    if (caps->dwCaps != DDSCAPS_BACKBUFFER)
      unsupported("GetAttachedSurface for other than the back buffer");
    // Each successful call adds a reference that the caller must Release.
    ++back_->refs;
    *attached = back_;
    return DD_OK;
  }

  HRESULT Lock(RECT* rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override {
    if (!isBack_) unsupported("Lock of the primary surface");
    if (rect != nullptr || event != nullptr || desc == nullptr) {
      unsupported("Lock with a rectangle, an event or no description");
    }
    World& w = world();
    // Formatted by logf alone: with the log off, a frame builds no strings.
    logf("Lock(null, size=%u, flags=0x%X, 0x%X, null)", static_cast<unsigned>(desc->dwSize),
         static_cast<unsigned>(desc->dwFlags), static_cast<unsigned>(flags));
    // A lost display answers DDERR_SURFACELOST before any scripted answer is consulted.
    if (w.lost) return DDERR_SURFACELOST;
    const HRESULT result = scripted("Lock");
    if (result != DD_OK) return result;
    if (desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    // Only one lock may be held at a time.
    if (w.locked) return DDERR_SURFACEBUSY;
    // The back buffer is the old front one until the pending flip shows; with DDLOCK_WAIT the
    // simulated clock jumps to that refresh instead of waiting.
    if (flipPending()) {
      if ((flags & DDLOCK_WAIT) == 0) return DDERR_WASSTILLDRAWING;
      w.clockTicks = w.chainFlip;
    }
    w.locked = true;
    delayed("Lock");  // holding the lock
    // Only these four fields are filled; the pixel format is left as the caller gave it.
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE;
    desc->dwWidth = w.width;
    desc->dwHeight = w.height;
    desc->lPitch = w.pitch;
    // The back buffer is whichever of the two is not at frontIndex, so it alternates with every
    // Flip.
    desc->lpSurface = w.buffers[1 - w.frontIndex].rows();
    return DD_OK;
  }

  HRESULT Restore() override {
    World& w = world();
    log(isBack_ ? "Restore(back buffer)" : "Restore(primary)");
    const HRESULT result = scripted("Restore");
    if (result != DD_OK) return result;
    // The back buffer cannot be restored on its own: after any scripted answer it returns
    // DDERR_IMPLICITLYCREATED.
    if (isBack_) return DDERR_IMPLICITLYCREATED;
    // Each failing restore uses up one count while the display stays lost: with failingRestores 2,
    // the first two calls return restoreAnswer and the third restores.
    if (w.lost && w.failingRestores > 0) {
      --w.failingRestores;
      return w.restoreAnswer;  // the display is still held elsewhere
    }
    if (w.lost) {
      // Restored memory keeps nothing of what it held.
      w.lost = false;
      // Only width times bytes per pixel of each row is overwritten, so row padding and guard
      // bytes keep guardByte: 640 pixels at 16 bits fill 1280 bytes per row.
      const std::size_t rowBytes = std::size_t{w.width} * (w.depth / 8);
      for (Buffer& buffer : w.buffers) {
        for (DWORD row = 0; row < w.height; ++row) {
          std::memset(buffer.rows() + std::size_t(w.pitch) * row, garbageByte, rowBytes);
        }
      }
    }
    return DD_OK;
  }

  HRESULT Unlock(LPVOID pixels) override {
    if (!isBack_) unsupported("Unlock of the primary surface");
    World& w = world();
    // Unlock must be given the exact pointer the Lock returned for the current back buffer.
    const bool matches = pixels == w.buffers[1 - w.frontIndex].rows();
    logf("Unlock(%s)", pixels == nullptr ? "null" : matches ? "locked" : "other");
    // A wrong pointer or a missing lock leaves the lock state as it was.
    if (!w.locked || !matches) return DDERR_INVALIDPARAMS;
    // A scripted failure is reported after the lock is given up, as a
    // surface lost while locked would be.
    w.locked = false;
    return scripted("Unlock");
  }

  HRESULT Flip(LPDIRECTDRAWSURFACE override, DWORD flags) override {
    if (isBack_ || override != nullptr) unsupported("Flip other than on the primary surface");
    World& w = world();
    logf("Flip(null, 0x%X)", static_cast<unsigned>(flags));
    delayed("Flip");
    // The delay and stall hooks run before the scripted answer, so they apply even to a flip
    // scripted to fail.
    stalled("Flip");
    const HRESULT result = scripted("Flip");
    if (result != DD_OK) return result;
    // A locked back buffer cannot be flipped.
    if (w.locked) return DDERR_SURFACEBUSY;
    if (flipPending()) {
      if ((flags & DDFLIP_WAIT) == 0) return DDERR_WASSTILLDRAWING;
      // With DDFLIP_WAIT the simulated clock jumps to when the previous flip shows, and then this
      // flip proceeds.
      w.clockTicks = w.chainFlip;
    }
    // The buffers swap at once; frontIndex alternates between 0 and 1.
    w.frontIndex = 1 - w.frontIndex;
    ++w.flips;
    // chainFlip is the refresh at which this flip shows, and flipTicks keeps every such time for
    // the tests.
    w.chainFlip = flipRefresh();
    w.flipTicks.push_back(w.chainFlip);
    // The swap and count happen even when flipAfterSwap is a failure code, so a test can report
    // failure for a flip that did take place.
    return w.flipAfterSwap;
  }

  HRESULT GetFlipStatus(DWORD flags) override {
    if (isBack_ || flags != DDGFS_ISFLIPDONE) {
      unsupported("GetFlipStatus other than whether the primary surface's flip is done");
    }
    logf("GetFlipStatus(0x%X)", static_cast<unsigned>(flags));
    const HRESULT result = scripted("GetFlipStatus");
    if (result != DD_OK) return result;
    // Loss is checked only after the scripted answer, so a scripted answer takes precedence.
    if (world().lost) return DDERR_SURFACELOST;
    return flipPending() ? DDERR_WASSTILLDRAWING : DD_OK;
  }

  HRESULT Blt(RECT*, LPDIRECTDRAWSURFACE, RECT*, DWORD, LPDDBLTFX) override {
    unsupported("Blt of a surface of the flip chain");
  }
  HRESULT SetClipper(LPDIRECTDRAWCLIPPER) override {
    unsupported("SetClipper of a surface of the flip chain");
  }
  HRESULT IsLost() override { unsupported("IsLost of a surface of the flip chain"); }

  // CreateSurface calls this once, before the primary is handed out.
  void attach(SimSurface* back) { back_ = back; }

 private:
  bool isBack_;
  SimSurface* back_ = nullptr;
};

class SimDirectDraw final : public IDirectDraw {
 public:
  // Set by the first Release; a second one is unsupported.
  bool released = false;

  ULONG Release() override {
    log("Release(directDraw)");
    if (released) unsupported("Release of a DirectDraw object already released");
    released = true;
    // Releasing the exclusive holder frees exclusive mode for another object.
    if (world().exclusiveHolder == this) world().exclusiveHolder = nullptr;
    // directDrawObjects counts the objects not yet released; the return value is 0 regardless.
    --world().directDrawObjects;
    return 0;
  }

  HRESULT GetMonitorFrequency(DWORD* frequency) override {
    log("GetMonitorFrequency(out)");
    const HRESULT result = scripted("GetMonitorFrequency");
    if (result != DD_OK) return result;
    // A null out-parameter is checked only after the scripted answer.
    if (frequency == nullptr) return DDERR_INVALIDPARAMS;
    *frequency = world().monitorFrequency;
    return DD_OK;
  }

  HRESULT RestoreDisplayMode() override {
    log("RestoreDisplayMode()");
    const HRESULT result = scripted("RestoreDisplayMode");
    if (result != DD_OK) return result;
    World& w = world();
    // Depth 0 means no mode is set: CreateSurface then fails with DDERR_NOEXCLUSIVEMODE and
    // GetDisplayMode reports the desktop.
    w.width = w.height = w.depth = 0;  // the desktop's mode again
    return DD_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    logf("SetCooperativeLevel(%s, %s)", windowName(window).c_str(), hex(flags).c_str());
    const HRESULT result = scripted("SetCooperativeLevel");
    if (result != DD_OK) return result;
    // Exclusive mode is one object's at a time.
    World& w = world();
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // Another object holding exclusive mode blocks this one, while the holder may set it again.
    if (exclusive && w.exclusiveHolder != nullptr && w.exclusiveHolder != this) {
      return DDERR_EXCLUSIVEMODEALREADYSET;
    }
    if (exclusive) {
      w.exclusiveHolder = this;
    } else if (w.exclusiveHolder == this) {
      w.exclusiveHolder = nullptr;
    }
    return DD_OK;
  }

  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp) override {
    logf("SetDisplayMode(%u, %u, %u)", static_cast<unsigned>(width), static_cast<unsigned>(height),
         static_cast<unsigned>(bpp));
    const HRESULT result = scripted("SetDisplayMode");
    if (result != DD_OK) return result;
    World& w = world();
    // Only the depth is checked against the accepted list; any width and height are taken as
    // given.
    if (std::find(w.acceptedDepths.begin(), w.acceptedDepths.end(), bpp) ==
        w.acceptedDepths.end()) {
      return DDERR_INVALIDMODE;
    }
    w.width = width;
    w.height = height;
    w.depth = bpp;
    return DD_OK;
  }

  HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                        IUnknown* outer) override {
    if (desc == nullptr || surface == nullptr || outer != nullptr) {
      unsupported("CreateSurface without a description or with an outer object");
    }
    // A description with only caps for the primary surface goes to the desktop surface, not the
    // flip chain.
    if (desc->dwFlags == DDSD_CAPS && desc->ddsCaps.dwCaps == DDSCAPS_PRIMARYSURFACE) {
      return createDesktopSurface(this, desc, surface);
    }
    // Off-screen surfaces are simulated only in system memory.
    if ((desc->ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN) != 0) {
      if (desc->ddsCaps.dwCaps != (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY)) {
        unsupported("CreateSurface of an off-screen surface other than in system memory");
      }
      return createPictureSurface(desc, surface);
    }
    logf("CreateSurface(size=%u, flags=%s, caps=%s, backBuffers=%u, null)",
         static_cast<unsigned>(desc->dwSize), hex(desc->dwFlags).c_str(),
         hex(desc->ddsCaps.dwCaps).c_str(), static_cast<unsigned>(desc->dwBackBufferCount));
    const HRESULT result = scripted("CreateSurface");
    if (result != DD_OK) return result;
    if (desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    if (desc->dwFlags != (DDSD_CAPS | DDSD_BACKBUFFERCOUNT) ||
        desc->ddsCaps.dwCaps != (DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX) ||
        desc->dwBackBufferCount != 1) {
      unsupported("CreateSurface other than a primary flip chain with one back buffer");
    }
    World& w = world();
    // The flip chain needs a display mode set first.
    if (w.depth == 0) return DDERR_NOEXCLUSIVEMODE;
    // The pitch adds rowPadding to the pixel bytes: 640 pixels at 32 bits give 2560 + rowPadding.
    w.pitch = static_cast<LONG>(w.width * (w.depth / 8)) + rowPadding;
    const std::size_t rowBytes = std::size_t{w.width} * (w.depth / 8);
    for (Buffer& buffer : w.buffers) {
      // Each buffer is filled with guardByte, with guardBytes of it before and after the rows, and
      // then each row's pixel bytes get garbageByte, so any stray write outside the pixels shows
      // up as a changed guard byte.
      buffer.memory.assign(guardBytes * 2 + std::size_t(w.pitch) * w.height, guardByte);
      for (DWORD row = 0; row < w.height; ++row) {
        std::memset(buffer.rows() + std::size_t(w.pitch) * row, garbageByte, rowBytes);
      }
    }
    // Buffer 0 starts as the front, so the first Lock hands out buffer 1.
    w.frontIndex = 0;
    auto front = std::make_unique<SimSurface>(false);
    auto back = std::make_unique<SimSurface>(true);
    front->attach(back.get());
    *surface = front.get();
    // The world owns both surfaces, and Release only counts references, so the pointers stay valid
    // after release.
    w.surfaces.push_back(std::move(front));
    w.surfaces.push_back(std::move(back));
    return DD_OK;
  }

  HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override {
    return createClipper(flags, clipper, outer);
  }

  HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override { return getDisplayMode(desc); }

  HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override {
    logf("WaitForVerticalBlank(%s, %s)", hex(flags).c_str(), event == nullptr ? "null" : "event");
    if (flags != DDWAITVB_BLOCKBEGIN || event != nullptr) {
      unsupported("WaitForVerticalBlank other than for the blank's beginning");
    }
    ++world().verticalBlankWaits;
    stalled("WaitForVerticalBlank");
    const HRESULT result = scripted("WaitForVerticalBlank");
    // The wait is counted even when the scripted answer fails, but only a successful one waits for
    // the blank.
    if (result == DD_OK) waitForBlank();
    return result;
  }
};

}  // namespace

// Both SimDirectDraw::GetDisplayMode and any caller of this function get the same answer.
HRESULT simworld::getDisplayMode(LPDDSURFACEDESC desc) {
  World& w = world();
  if (desc == nullptr) unsupported("GetDisplayMode without a description");
  logf("GetDisplayMode(size=%u)", static_cast<unsigned>(desc->dwSize));
  const HRESULT result = scripted("GetDisplayMode");
  if (result != DD_OK) return result;
  if (desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  // Here exclusive means a display mode has been set, not which cooperative level is held.
  const bool exclusive = w.depth != 0;
  const DWORD depth = exclusive ? w.depth : w.desktopDepth;
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = exclusive ? w.width : w.desktopWidth;
  desc->dwHeight = exclusive ? w.height : w.desktopHeight;
  // This pitch has no row padding, unlike the flip chain's: a 1920-pixel desktop at 32 bits gives
  // 7680.
  desc->lPitch = static_cast<LONG>(desc->dwWidth * (depth / 8));
  DDPIXELFORMAT& format = desc->ddpfPixelFormat;
  format = DDPIXELFORMAT{};
  format.dwSize = sizeof format;
  format.dwFlags = DDPF_RGB;
  format.dwRGBBitCount = depth;
  // At 24 bits or more the masks are 8-8-8; at 16 bits, a green mask of 0x7E0 gives 5-6-5 with red
  // 0xF800, and any other green mask gets red 0x7C00. Other depths keep the zero masks from the
  // clear above.
  if (depth >= 24) {
    format.dwRBitMask = 0xFF0000;
    format.dwGBitMask = 0xFF00;
    format.dwBBitMask = 0xFF;
  } else if (depth == 16) {
    const bool fiveSixFive = w.desktopGreenMask == 0x7E0;
    format.dwRBitMask = fiveSixFive ? 0xF800 : 0x7C00;
    format.dwGBitMask = w.desktopGreenMask;
    format.dwBBitMask = 0x1F;
  }
  return DD_OK;
}

int simworld::surfaceRefs(const IDirectDrawSurface* surface) {
  // The cast holds only for surfaces the simulator itself created.
  return static_cast<const SimSurfaceBase*>(surface)->refs;
}

HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* directDraw, IUnknown* outer) {
  // A null out-parameter or any outer object is unsupported.
  if (directDraw == nullptr || outer != nullptr)
    unsupported("DirectDrawCreate with an outer object");
  logf("DirectDrawCreate(%s, out, null)", driver == nullptr ? "null" : "guid");
  const HRESULT result = scripted("DirectDrawCreate");
  if (result != DD_OK) return result;
  // A named driver is rejected only after the scripted answer, so a scripted failure returns
  // first.
  if (driver != nullptr) unsupported("DirectDrawCreate for a named driver");
  World& w = world();
  // The world owns each object; Release only marks it released, so the pointer stays valid.
  w.directDraws.push_back(std::make_unique<SimDirectDraw>());
  ++w.directDrawObjects;
  *directDraw = w.directDraws.back().get();
  return DD_OK;
}
