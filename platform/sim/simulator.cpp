// The control side of the simulated platform: what the tests set up,
// script and inspect (simulator.h).
#include <cstring>

#include "world.h"

using namespace simworld;

// --- the control side ------------------------------------------------------------

namespace sim {

void reset() {
  World& w = world();
  w = World();
}

HWND addWindow(const std::string& title, WNDPROC procedure, int windowClass) {
  World& w = world();
  auto window = std::make_unique<HWND__>();
  window->id = static_cast<int>(w.windows.size()) + 1;
  window->title = title;
  window->style = 0x10CF0000;  // an ordinary visible overlapped window
  window->windowClass = windowClass;
  window->procedure = procedure;
  window->rect = RECT{40, 30, 40 + 660, 30 + 520};
  window->destroyed = false;
  w.classBackgrounds.emplace(windowClass, 0);
  w.windows.push_back(std::move(window));
  return w.windows.back().get();
}

std::string windowTitle(HWND window) { return windowOf(window, "windowTitle").title; }
LONG_PTR windowStyle(HWND window) { return windowOf(window, "windowStyle").style; }
LONG_PTR classBackground(HWND window) {
  return world().classBackgrounds[windowOf(window, "classBackground").windowClass];
}
WNDPROC windowProcedure(HWND window) { return windowOf(window, "windowProcedure").procedure; }
RECT windowRect(HWND window) { return windowOf(window, "windowRect").rect; }
void destroyWindow(HWND window) { windowOf(window, "destroyWindow").destroyed = true; }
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

HGDIOBJ stockObject(int object) { return reinterpret_cast<HGDIOBJ>(&stockObjects[object]); }

std::string handleName(const void* handle) {
  for (const StockObject& o : stockObjects) {
    if (handle == &o) return format("stock#%d", o.object);
  }
  return handle == nullptr ? "null" : "handle";
}

void acceptDepths(const std::vector<DWORD>& depths) { world().acceptedDepths = depths; }
void failCall(const std::string& name, HRESULT result) { world().failures[name] = result; }
void loseSurfaces(int failingRestores, HRESULT answer) {
  world().lost = true;
  world().failingRestores = failingRestores;
  world().restoreAnswer = answer;
}
void deliverSetText(bool on) { world().deliverSetText = on; }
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
  if (!w.surfaces.empty()) {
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
  if (w.surfaces.empty()) return true;
  const std::size_t rowBytes = std::size_t{w.width} * (w.depth / 8);
  for (Buffer& buffer : w.buffers) {
    const std::uint8_t* rows = buffer.rows();
    for (std::size_t i = 0; i < guardBytes; ++i) {
      if (buffer.memory[i] != guardByte || rows[std::size_t(w.pitch) * w.height + i] != guardByte) {
        return false;
      }
    }
    for (DWORD row = 0; row < w.height; ++row) {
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
