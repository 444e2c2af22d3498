// The control side of the simulated platform: what the tests set up,
// script and inspect (simulator.h).
#include <algorithm>
#include <cstring>

#include "world.h"

using namespace simworld;

// --- the control side ------------------------------------------------------------

namespace sim {

void reset() {
  World& w = world();
  // The windows are destroyed: each procedure gets its window's last message.
  for (const auto& window : w.windows) {
    // Windows already destroyed, or without a procedure, get nothing, so destroyWindow's
    // WM_NCDESTROY is never sent twice from here.
    if (!window->destroyed && window->procedure != nullptr) {
      window->procedure(window.get(), WM_NCDESTROY, 0, 0);
    }
  }
  // Comes after the loop: the procedures were handed pointers into w.windows, which this
  // assignment frees along with the surfaces and clippers the world holds.
  w = World();
}

HWND addWindow(const std::string& title, WNDPROC procedure, int windowClass) {
  World& w = world();
  auto window = std::make_unique<HWND__>();
  // Windows are never removed from the list, so ids run 1, 2, 3 over every window added since
  // reset, destroyed ones included.
  window->id = static_cast<int>(w.windows.size()) + 1;
  window->title = title;
  window->style = 0x10CF0000;  // an ordinary visible overlapped window
  window->windowClass = windowClass;
  window->procedure = procedure;
  // Outer size 660 x 520 at 40, 30; less the frame of 10 left, right and below and 30 above, that
  // gives the 640 x 480 client area at 50, 60.
  window->rect = RECT{40, 30, 40 + 660, 30 + 520};
  window->destroyed = false;
  window->iconic = false;
  // emplace keeps a class's existing background; only a class seen for the first time starts at 0.
  w.classBackgrounds.emplace(windowClass, 0);
  w.windows.push_back(std::move(window));
  return w.windows.back().get();
}

std::string windowTitle(HWND window) { return windowOf(window, "windowTitle").title; }
LONG_PTR windowStyle(HWND window) { return windowOf(window, "windowStyle").style; }
LONG_PTR classBackground(HWND window) {
  // The class is always present, since addWindow entered it for every window.
  return world().classBackgrounds[windowOf(window, "classBackground").windowClass];
}
WNDPROC windowProcedure(HWND window) { return windowOf(window, "windowProcedure").procedure; }
RECT windowRect(HWND window) { return windowOf(window, "windowRect").rect; }
void destroyWindow(HWND window) {
  HWND__& w = windowOf(window, "destroyWindow");
  // The procedure hears of the end before the window is marked destroyed.
  if (w.procedure != nullptr) w.procedure(window, WM_NCDESTROY, 0, 0);
  w.destroyed = true;
}
RECT clientRect(HWND window) { return clientArea(windowOf(window, "clientRect")); }
void moveWindow(HWND window, int x, int y, int width, int height) {
  windowOf(window, "moveWindow").rect = RECT{x, y, x + width, y + height};
}
void minimiseWindow(HWND window, bool minimised) {
  windowOf(window, "minimiseWindow").iconic = minimised;
}
void showWindow(HWND window, bool shown) {
  LONG_PTR& style = windowOf(window, "showWindow").style;
  // Only WS_VISIBLE changes; every other style bit stays as it was.
  style = shown ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE);
}
void replaceProcedure(HWND window, WNDPROC procedure) {
  windowOf(window, "replaceProcedure").procedure = procedure;
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND__& w = windowOf(window, "sendMessage");
  if (w.procedure == nullptr) unsupported("sendMessage to a window without a procedure");
  return w.procedure(window, message, wParam, lParam);
}

void sendDuringSubclass(UINT message) {
  world().sendDuringSubclass = true;
  world().subclassMessage = message;
}

int cursorShowCount() { return world().cursorShowCount; }
HWND focusWindow() { return world().focus; }

// The object number indexes stockObjects directly and the handle is the entry's address, so each
// object gets a distinct handle.
HGDIOBJ stockObject(int object) { return reinterpret_cast<HGDIOBJ>(&stockObjects[object]); }

std::string handleName(const void* handle) {
  for (const StockObject& o : stockObjects) {
    // Names by address: the entry whose object is 4 prints "stock#4"; null prints "null", any
    // other pointer "handle".
    if (handle == &o) return format("stock#%d", o.object);
  }
  return handle == nullptr ? "null" : "handle";
}

void acceptDepths(const std::vector<DWORD>& depths) { world().acceptedDepths = depths; }
void failCall(const std::string& name, HRESULT result) { world().failures[name] = result; }
void loseSurfaces(int failingRestores, HRESULT answer) {
  world().lost = true;
  // Among the surfaces of a screen in a window, only the desktop's are lost here; pictures keep
  // their memory.
  loseWindowedSurfaces(false);
  world().failingRestores = failingRestores;
  world().restoreAnswer = answer;
}
int failingRestores() { return world().failingRestores; }
void deliverSetText(bool on) { world().deliverSetText = on; }
void losePictures() { loseWindowedSurfaces(true); }
void desktopMode(DWORD width, DWORD height, DWORD depth, DWORD greenMask) {
  World& w = world();
  w.desktopWidth = width;
  w.desktopHeight = height;
  w.desktopDepth = depth;
  w.desktopGreenMask = greenMask;
  w.desktop = Pixels{};  // made anew, at this mode, with the next primary surface
}
void changeDesktopMode(DWORD width, DWORD height, DWORD depth, DWORD greenMask) {
  desktopMode(width, height, depth, greenMask);
  World& w = world();
  // Unlike desktopMode, the desktop is made at once, so a desktop surface's Restore now meets the
  // new mode and refuses unless it matches the surface's own.
  w.desktop.make(width, height, depth);
  w.desktop.fillRows(0x5A);
  loseWindowedSurfaces(false);
}
std::uint32_t desktopPixel(int x, int y) {
  Pixels& d = world().desktop;
  // Also refused before the desktop exists, while its buffer is empty.
  if (d.buffer.memory.empty() || x < 0 || y < 0 || DWORD(x) >= d.width || DWORD(y) >= d.height) {
    unsupported(format("desktopPixel(%d, %d) outside the desktop", x, y));
  }
  const std::uint8_t* p = d.at(DWORD(x), DWORD(y));
  switch (d.depth) {
    case 32:
      // Bytes are read low first: 0x10 0x20 0x30 0x40 at 32 bits give 0x40302010; the top byte is
      // widened before its shift. Any depth but 32 and 24 reads two bytes.
      return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
    case 24:
      return p[0] | p[1] << 8 | p[2] << 16;
    default:
      return p[0] | p[1] << 8;
  }
}
void paintClientArea(HWND window, std::uint32_t value) {
  Pixels& d = world().desktop;
  const RECT client = clientArea(windowOf(window, "paintClientArea"));
  // The client area is clamped to the desktop, so its parts off the desktop's edges are skipped
  // rather than written.
  for (LONG y = std::max(client.top, LONG{0}); y < std::min(client.bottom, LONG(d.height)); ++y) {
    for (LONG x = std::max(client.left, LONG{0}); x < std::min(client.right, LONG(d.width)); ++x) {
      std::uint8_t* p = d.at(DWORD(x), DWORD(y));
      // The value's low bytes go first, depth / 8 of them: 0x00FF8000 at 16 bits writes 0x00, then
      // 0x80.
      for (DWORD b = 0; b < d.depth / 8; ++b) p[b] = std::uint8_t(value >> (8 * b));
    }
  }
}
int liveClippers() { return simworld::liveClippers(); }
int verticalBlankWaits() { return world().verticalBlankWaits; }
void failFlipAfterSwap(HRESULT result) { world().flipAfterSwap = result; }
void sleepForReal(bool on) { world().sleepForReal = on; }
void delayCall(const std::string& name, int milliseconds) { world().delays[name] = milliseconds; }

Screen screen() {
  World& w = world();
  Screen s;
  s.width = w.width;
  s.height = w.height;
  s.depth = w.depth;
  s.pitch = w.pitch;
  // Front and back stay null until the flip chain has memory; the back buffer is the other of the
  // two, so frontIndex is 0 or 1.
  if (!w.buffers[0].memory.empty()) {
    s.front = w.buffers[w.frontIndex].rows();
    s.back = w.buffers[1 - w.frontIndex].rows();
  }
  return s;
}

std::uint32_t pixel(int x, int y, bool back) {
  const Screen s = screen();
  if (s.front == nullptr || x < 0 || y < 0 || DWORD(x) >= s.width || DWORD(y) >= s.height) {
    unsupported(format("pixel(%d, %d) outside the screen", x, y));
  }
  const std::uint8_t* p =
      (back ? s.back : s.front) + std::ptrdiff_t(y) * s.pitch + std::ptrdiff_t(x) * (s.depth / 8);
  switch (s.depth) {
    case 32:
      return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
    case 24:
      return p[0] | p[1] << 8 | p[2] << 16;
    default:
      return p[0] | p[1] << 8;
  }
}

bool guardsIntact() {
  World& w = world();
  // The desktop's and pictures' guards are checked first, even with no mode in force.
  if (!windowedGuardsIntact()) return false;
  // The flip chain's buffers, while a mode is in force.
  if (w.buffers[0].memory.empty() || w.depth == 0) return true;
  const std::size_t rowBytes = std::size_t{w.width} * (w.depth / 8);
  for (Buffer& buffer : w.buffers) {
    const std::uint8_t* rows = buffer.rows();
    // In each buffer, guardBytes bytes before the first row and guardBytes bytes after pitch *
    // height bytes of rows.
    for (std::size_t i = 0; i < guardBytes; ++i) {
      if (buffer.memory[i] != guardByte || rows[std::size_t(w.pitch) * w.height + i] != guardByte) {
        return false;
      }
    }
    for (DWORD row = 0; row < w.height; ++row) {
      // Each row's rowPadding bytes past its width * depth / 8 bytes of pixels must be untouched.
      const std::uint8_t* padding = rows + std::size_t(w.pitch) * row + rowBytes;
      for (LONG i = 0; i < rowPadding; ++i) {
        if (padding[i] != guardByte) return false;
      }
    }
  }
  return true;
}

bool backBufferLocked() { return world().locked; }
int flipCount() { return world().flips; }
int directDrawObjects() { return world().directDrawObjects; }
int liveSurfaces() {
  int live = 0;
  for (const auto& surface : world().surfaces) {
    // Released surfaces stay in the list; only those with a reference left are counted.
    live += surfaceRefs(surface.get()) > 0 ? 1 : 0;
  }
  return live;
}

const std::vector<std::string>& calls() { return world().calls; }
void clearCalls() { world().calls.clear(); }
void record(const std::string& call) { log(call); }
void echoCalls(bool on) { world().echo = on; }
void recordCalls(bool on) { world().recording = on; }
MessageBox lastMessageBox() { return world().messageBox; }

}  // namespace sim
