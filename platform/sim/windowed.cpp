// DirectDraw's normal cooperative level over the simulated desktop: the
// desktop as a primary surface, clipped to a window's client area, the
// off-screen pictures, stretching and colour-filling blits.
#include <algorithm>
#include <cstring>
#include <memory>

#include "world.h"

using namespace simworld;

namespace {

// Formats as left,top-right,bottom, e.g. {50, 60, 690, 540} as "50,60-690,540"; a null rectangle
// prints "null".
std::string rectText(const RECT* r) {
  if (r == nullptr) return "null";
  return format("%d,%d-%d,%d", static_cast<int>(r->left), static_cast<int>(r->top),
                static_cast<int>(r->right), static_cast<int>(r->bottom));
}

// A clipper's count starts at 1 for its creator; each SetClipper adds one and the surface's last
// Release drops it. The object stays in the world's list, and liveClippers counts those with refs
// above 0.
class SimClipper final : public IDirectDrawClipper {
 public:
  explicit SimClipper(int id) : id_(id) {}
  int refs = 1;
  HWND window = nullptr;

  std::string name() const { return format("clipper#%d", id_); }

  HRESULT SetHWnd(DWORD flags, HWND target) override {
    // Logged before the scripted answer, so a failed call still shows in the log; a scripted
    // failure comes before the flags check.
    logf("SetHWnd(%s, %s, %s)", name().c_str(), hex(flags).c_str(), windowName(target).c_str());
    const HRESULT result = scripted("SetHWnd");
    if (result != DD_OK) return result;
    if (flags != 0) unsupported("SetHWnd with flags");
    // The window is stored as given; Blt looks it up each time it draws.
    window = target;
    return DD_OK;
  }

  ULONG Release() override {
    logf("Release(%s)", name().c_str());
    // A Release past zero aborts instead of counting below it.
    if (refs <= 0) unsupported("Release of a clipper already released");
    return static_cast<ULONG>(--refs);
  }

 private:
  int id_;
};

// A surface of the normal cooperative level: the desktop (its memory is
// the world's, and outlives the surface) or an off-screen picture.
class PlainSurface final : public SimSurfaceBase {
 public:
  PlainSurface(bool isDesktop, int id) : isDesktop_(isDesktop), id_(id) {}
  Pixels own;  // a picture's memory
  bool lost = false;
  // The desktop's: the mode it was made in, the only one it can be
  // restored in.
  DWORD modeWidth = 0, modeHeight = 0, modeDepth = 0, modeGreenMask = 0;
  bool locked = false;
  SimClipper* clipper = nullptr;
  // The desktop's: the DirectDraw object that made it.
  const IDirectDraw* owner = nullptr;

  std::string name() const { return isDesktop_ ? "desktop" : format("picture#%d", id_); }
  // The desktop is looked up on each call, so a surface always sees the desktop that
  // changeDesktopMode last made.
  Pixels& pixels() { return isDesktop_ ? world().desktop : own; }
  bool isDesktop() const { return isDesktop_; }

  ULONG Release() override {
    logf("Release(%s)", name().c_str());
    if (refs <= 0) unsupported("Release of a surface already released");
    // The clipper loses this surface's reference only when the surface's count reaches 0.
    if (--refs == 0 && clipper != nullptr) --clipper->refs;
    return static_cast<ULONG>(refs);
  }

  HRESULT Lock(RECT* rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override {
    if (isDesktop_) unsupported("Lock of the desktop");
    if (rect != nullptr || event != nullptr || desc == nullptr) {
      unsupported("Lock with a rectangle, an event or no description");
    }
    logf("Lock(%s, null, size=%u, flags=0x%X, 0x%X, null)", name().c_str(),
         static_cast<unsigned>(desc->dwSize), static_cast<unsigned>(desc->dwFlags),
         static_cast<unsigned>(flags));
    // A lost surface answers DDERR_SURFACELOST before any scripted failure or size check.
    if (lost) return DDERR_SURFACELOST;
    const HRESULT result = scripted("Lock");
    if (result != DD_OK) return result;
    if (desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    // A second Lock before Unlock is refused and leaves the first lock in place.
    if (locked) return DDERR_SURFACEBUSY;
    locked = true;
    // Only size, pitch and memory are reported; the pixel format is not filled in.
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE;
    desc->dwWidth = own.width;
    desc->dwHeight = own.height;
    desc->lPitch = own.pitch;
    desc->lpSurface = own.buffer.rows();
    return DD_OK;
  }

  HRESULT Unlock(LPVOID memory) override {
    if (isDesktop_) unsupported("Unlock of the desktop");
    const bool matches = memory == own.buffer.rows();
    logf("Unlock(%s, %s)", name().c_str(),
         memory == nullptr ? "null" : matches ? "locked" : "other");
    // Only the pointer Lock handed out unlocks; null or any other pointer leaves the lock held.
    if (!locked || !matches) return DDERR_INVALIDPARAMS;
    locked = false;
    // The lock is already released when a scripted failure is returned.
    return scripted("Unlock");
  }

  HRESULT Restore() override {
    World& w = world();
    logf("Restore(%s)", name().c_str());
    const HRESULT result = scripted("Restore");
    if (result != DD_OK) return result;
    // A lost desktop surface restores only in the mode it was made in; this is checked before the
    // failing restores, so a wrong mode uses none of them up.
    if (lost && isDesktop_ &&
        (modeWidth != w.desktopWidth || modeHeight != w.desktopHeight ||
         modeDepth != w.desktopDepth || modeGreenMask != w.desktopGreenMask)) {
      return DDERR_WRONGMODE;
    }
    // The count is shared by every surface: after loseSurfaces(2), the first two restores of any
    // lost surface answer restoreAnswer and the third succeeds.
    if (lost && w.failingRestores > 0) {
      --w.failingRestores;
      return w.restoreAnswer;
    }
    if (lost && !isDesktop_) own.fillRows(garbageByte);  // restored memory keeps nothing
    // A surface that was not lost is restored at once with DD_OK, its memory and the count
    // untouched.
    lost = false;
    return DD_OK;
  }

  HRESULT IsLost() override {
    logf("IsLost(%s)", name().c_str());
    return lost ? DDERR_SURFACELOST : DD_OK;
  }

  HRESULT SetClipper(LPDIRECTDRAWCLIPPER attached) override {
    auto* c = static_cast<SimClipper*>(attached);
    logf("SetClipper(%s, %s)", name().c_str(), c == nullptr ? "null" : c->name().c_str());
    const HRESULT result = scripted("SetClipper");
    if (result != DD_OK) return result;
    // Only the desktop takes a clipper, once and non-null; a second clipper aborts rather than
    // replacing the first.
    if (!isDesktop_ || c == nullptr || clipper != nullptr) {
      unsupported("SetClipper other than once, with a clipper, on the desktop");
    }
    clipper = c;
    // The surface holds its own reference on the clipper until its last Release.
    ++c->refs;
    return DD_OK;
  }

  HRESULT Blt(RECT* target, LPDIRECTDRAWSURFACE source, RECT* sourceRect, DWORD flags,
              LPDDBLTFX effects) override;

  HRESULT GetAttachedSurface(LPDDSCAPS, LPDIRECTDRAWSURFACE*) override {
    unsupported("GetAttachedSurface of a surface of the normal cooperative level");
  }
  HRESULT Flip(LPDIRECTDRAWSURFACE, DWORD) override {
    unsupported("Flip of a surface of the normal cooperative level");
  }
  HRESULT GetFlipStatus(DWORD) override {
    unsupported("GetFlipStatus of a surface of the normal cooperative level");
  }

 private:
  bool isDesktop_;
  int id_;
};

// Right and bottom are exclusive: {0, 0, 640, 480} lies inside 640 x 480, {0, 0, 641, 480} does
// not; an empty rectangle never does.
bool insideSurface(const RECT& r, DWORD width, DWORD height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         DWORD(r.right) <= width && DWORD(r.bottom) <= height;
}

HRESULT PlainSurface::Blt(RECT* target, LPDIRECTDRAWSURFACE source, RECT* sourceRect, DWORD flags,
                          LPDDBLTFX effects) {
  // A colour fill takes its colour from effects and has no source; a copy takes a source rectangle
  // and no effects.
  const bool fill = (flags & DDBLT_COLORFILL) != 0;
  auto* from = static_cast<PlainSurface*>(source);
  if (fill) {
    logf("Blt(%s, %s, fill %s, %s)", name().c_str(), rectText(target).c_str(),
         effects == nullptr ? "none" : hex(effects->dwFillColor).c_str(), hex(flags).c_str());
  } else {
    logf("Blt(%s, %s, %s, %s, %s)", name().c_str(), rectText(target).c_str(),
         from == nullptr ? "null" : from->name().c_str(), rectText(sourceRect).c_str(),
         hex(flags).c_str());
  }
  const HRESULT result = scripted("Blt");
  if (result != DD_OK) return result;
  if (target == nullptr) unsupported("Blt to a whole surface");
  if (fill ? (source != nullptr || effects == nullptr)
           : (from == nullptr || from == this || from->isDesktop() || sourceRect == nullptr ||
              effects != nullptr)) {
    unsupported("Blt other than a colour fill or another picture's rectangle stretched");
  }
  // Only DDBLT_COLORFILL and DDBLT_WAIT may be set; DDBLT_WAIT changes nothing here.
  if ((flags & ~(DDBLT_COLORFILL | DDBLT_WAIT)) != 0) unsupported("Blt flags " + hex(flags));
  // The checks run in this order, so a lost surface is reported before a format mismatch, a bad
  // DDBLTFX size or a lock.
  if (lost || (from != nullptr && from->lost)) return DDERR_SURFACELOST;
  if (from != nullptr && from->pixels().depth != pixels().depth) return DDERR_INVALIDPIXELFORMAT;
  if (fill && effects->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
  if (locked || (from != nullptr && from->locked)) return DDERR_SURFACEBUSY;
  Pixels& to = pixels();
  // Rectangles lie inside their surfaces, but for the desktop's target
  // when a clipper cuts it.
  if (target->left >= target->right || target->top >= target->bottom ||
      (from != nullptr && !insideSurface(*sourceRect, from->own.width, from->own.height)) ||
      (!isDesktop_ && !insideSurface(*target, to.width, to.height))) {
    return DDERR_INVALIDRECT;
  }
  // Drawn only where the clipper lets through: its window's client area,
  // when the window shows; and never outside the desktop.
  RECT clip{0, 0, LONG(to.width), LONG(to.height)};
  if (clipper != nullptr && clipper->window != nullptr) {
    const HWND__& window = windowOf(clipper->window, "Blt's clipper");
    // A window that is destroyed, minimised or hidden gets nothing drawn, yet the Blt succeeds and
    // records no frame time.
    if (window.destroyed || window.iconic || (window.style & WS_VISIBLE) == 0) return DD_OK;
    const RECT client = clientArea(window);
    // The clip is the desktop intersected with the client area; with no clipper, or one without a
    // window, it is the whole desktop.
    clip = RECT{std::max(clip.left, client.left), std::max(clip.top, client.top),
                std::min(clip.right, client.right), std::min(clip.bottom, client.bottom)};
  }
  const std::size_t bytes = to.depth / 8;
  const LONG targetWidth = target->right - target->left;
  const LONG targetHeight = target->bottom - target->top;
  // Only the part of the target inside the clip is walked; an empty intersection draws nothing.
  for (LONG y = std::max(target->top, clip.top); y < std::min(target->bottom, clip.bottom); ++y) {
    for (LONG x = std::max(target->left, clip.left); x < std::min(target->right, clip.right);
         ++x) {
      std::uint8_t* pixel = to.at(DWORD(x), DWORD(y));
      if (fill) {
        const DWORD colour = effects->dwFillColor;
        for (std::size_t b = 0; b < bytes; ++b) pixel[b] = std::uint8_t(colour >> (8 * b));
        continue;
      }
      // Nearest neighbour: the source pixel under the target pixel's centre.
      const LONG sourceWidth = sourceRect->right - sourceRect->left;
      const LONG sourceHeight = sourceRect->bottom - sourceRect->top;
      // Offsets run from the target's own corner, not the clipped one, so clipping hides pixels
      // without shifting the picture. Doubling 320 to 640 wide: target columns 0, 1, 2 give
      // 320/1280 = 0, 960/1280 = 0, 1600/1280 = 1. The product is taken in 64 bits.
      const LONG sx = sourceRect->left +
                      LONG((std::int64_t{2 * (x - target->left) + 1} * sourceWidth) / (2 * targetWidth));
      const LONG sy = sourceRect->top +
                      LONG((std::int64_t{2 * (y - target->top) + 1} * sourceHeight) / (2 * targetHeight));
      // The source is never the desktop, so its own memory is read directly.
      std::memcpy(pixel, from->own.at(DWORD(sx), DWORD(sy)), bytes);
    }
  }
  // Each copy onto the desktop counts as a shown frame at the current clock tick; fills do not.
  if (isDesktop_ && !fill) world().flipTicks.push_back(world().clockTicks);
  return DD_OK;
}

std::vector<PlainSurface*> plainSurfaces() {
  std::vector<PlainSurface*> found;
  for (const auto& surface : world().surfaces) {
    // Only this file's surfaces are kept; whatever else the world's list holds is skipped.
    if (auto* plain = dynamic_cast<PlainSurface*>(surface.get())) found.push_back(plain);
  }
  return found;
}

int nextPictureId() {
  int pictures = 0;
  // Released pictures stay in the list, so ids count every picture made since reset: the third is
  // picture#3, and the desktop is always 0.
  for (PlainSurface* surface : plainSurfaces()) pictures += surface->isDesktop() ? 0 : 1;
  return pictures + 1;
}

}  // namespace

namespace simworld {

HRESULT createDesktopSurface(const IDirectDraw* owner, LPDDSURFACEDESC desc,
                             LPDIRECTDRAWSURFACE* surface) {
  World& w = world();
  logf("CreateSurface(size=%u, flags=%s, caps=%s, null): desktop",
       static_cast<unsigned>(desc->dwSize), hex(desc->dwFlags).c_str(),
       hex(desc->ddsCaps.dwCaps).c_str());
  const HRESULT result = scripted("CreateSurface");
  if (result != DD_OK) return result;
  if (desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  for (PlainSurface* other : plainSurfaces()) {
    // One live desktop surface per DirectDraw object; another object may make its own, and a
    // released one no longer counts.
    if (other->isDesktop() && other->refs > 0 && other->owner == owner) {
      return DDERR_PRIMARYSURFACEALREADYEXISTS;
    }
  }
  // Made on demand after reset or desktopMode left it empty; a desktop that already exists keeps
  // what was drawn on it.
  if (w.desktop.buffer.memory.empty()) {
    // What the desktop shows before anything is drawn: a grey of its own.
    w.desktop.make(w.desktopWidth, w.desktopHeight, w.desktopDepth);
    w.desktop.fillRows(0x5A);
  }
  auto desktop = std::make_unique<PlainSurface>(true, 0);
  desktop->owner = owner;
  // Remembered so that Restore can refuse the desktop in another mode.
  desktop->modeWidth = w.desktopWidth;
  desktop->modeHeight = w.desktopHeight;
  desktop->modeDepth = w.desktopDepth;
  desktop->modeGreenMask = w.desktopGreenMask;
  *surface = desktop.get();
  w.surfaces.push_back(std::move(desktop));
  return DD_OK;
}

HRESULT createPictureSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface) {
  World& w = world();
  const int id = nextPictureId();
  logf("CreateSurface(size=%u, flags=%s, caps=%s, %ux%u, null): picture#%d",
       static_cast<unsigned>(desc->dwSize), hex(desc->dwFlags).c_str(),
       hex(desc->ddsCaps.dwCaps).c_str(), static_cast<unsigned>(desc->dwWidth),
       static_cast<unsigned>(desc->dwHeight), id);
  const HRESULT result = scripted("CreateSurface");
  if (result != DD_OK) return result;
  if (desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  const DWORD bySize = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  const bool ownFormat = desc->dwFlags == (bySize | DDSD_PIXELFORMAT);
  // The flags must be exactly caps, width and height, optionally with a pixel format; anything
  // else, or a zero size, aborts.
  if ((desc->dwFlags != bySize && !ownFormat) || desc->dwWidth == 0 || desc->dwHeight == 0) {
    unsupported("CreateSurface of an off-screen surface other than by caps, size and format");
  }
  // The depth of the display mode once one is set, else the desktop's.
  DWORD depth = w.depth != 0 ? w.depth : w.desktopDepth;
  if (ownFormat) {
    const DDPIXELFORMAT& f = desc->ddpfPixelFormat;
    depth = f.dwRGBBitCount;
    // A format of its own must be RGB, of the right struct size and 8, 16, 24 or 32 bits deep.
    const bool known = f.dwSize == sizeof f && (f.dwFlags & DDPF_RGB) != 0 &&
                       (depth == 32 || depth == 24 || depth == 16 || depth == 8);
    if (!known) return DDERR_INVALIDPIXELFORMAT;
  }
  auto picture = std::make_unique<PlainSurface>(false, id);
  // Without a pixel format of its own, a surface takes the display's.
  picture->own.make(desc->dwWidth, desc->dwHeight, depth);
  *surface = picture.get();
  w.surfaces.push_back(std::move(picture));
  return DD_OK;
}

HRESULT createClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
  World& w = world();
  // Only a call with an out pointer and no outer object is simulated.
  if (clipper == nullptr || outer != nullptr) unsupported("CreateClipper with an outer object");
  logf("CreateClipper(%s, out, null)", hex(flags).c_str());
  const HRESULT result = scripted("CreateClipper");
  if (result != DD_OK) return result;
  // Non-zero flags fail only after the scripted answer, so a scripted failure takes precedence.
  if (flags != 0) return DDERR_INVALIDPARAMS;
  // Clipper ids run from 1 in creation order; released clippers stay listed.
  w.clippers.push_back(std::make_unique<SimClipper>(static_cast<int>(w.clippers.size()) + 1));
  *clipper = w.clippers.back().get();
  return DD_OK;
}

int liveClippers() {
  int live = 0;
  for (const auto& clipper : world().clippers) {
    live += static_cast<const SimClipper*>(clipper.get())->refs > 0 ? 1 : 0;
  }
  return live;
}

void loseWindowedSurfaces(bool pictures) {
  for (PlainSurface* surface : plainSurfaces()) {
    // With pictures false only the desktop's surfaces are lost; with true every surface of the
    // normal level is.
    if (surface->isDesktop() || pictures) surface->lost = true;
  }
}

bool windowedGuardsIntact() {
  // The desktop's memory is shared by all desktop surfaces and checked once; each picture checks
  // its own.
  if (!world().desktop.guardsIntact()) return false;
  for (PlainSurface* surface : plainSurfaces()) {
    if (!surface->isDesktop() && !surface->own.guardsIntact()) return false;
  }
  return true;
}

}  // namespace simworld
