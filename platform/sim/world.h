// The simulated Win32's own state and helpers, shared by its files:
// desktop.cpp (the window manager and the process services), display.cpp
// (DirectDraw's flip chain), windowed.cpp (DirectDraw's normal cooperative
// level) and simulator.cpp (the control side the tests use).
#pragma once

#include <corvane_win32.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simulator.h"

struct HWND__ {
  int id;
  std::string title;
  LONG_PTR style;
  int windowClass;
  WNDPROC procedure;
  RECT rect;
  bool destroyed;
  bool iconic;
};

namespace simworld {

constexpr std::size_t guardBytes = 64;
constexpr LONG rowPadding = 24;
constexpr std::uint8_t guardByte = 0xA5;
constexpr std::uint8_t garbageByte = 0xCD;

[[noreturn]] void unsupported(const std::string& what);
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string hex(std::uint64_t value);
std::string quoted(const char* text);

struct Buffer {
  std::vector<std::uint8_t> memory;
  std::uint8_t* rows() { return memory.data() + guardBytes; }
};

// Rows of `width` pixels of `depth` bits, `pitch` bytes apart, with guard
// bytes around them and in each row's padding.
struct Pixels {
  DWORD width = 0, height = 0, depth = 0;
  LONG pitch = 0;
  Buffer buffer;
  // Guard bytes everywhere, garbage in the rows.
  void make(DWORD w, DWORD h, DWORD bits);
  void fillRows(std::uint8_t byte);
  std::uint8_t* at(DWORD x, DWORD y) {
    return buffer.rows() + std::size_t(pitch) * y + std::size_t(x) * (depth / 8);
  }
  bool guardsIntact();
};

// What every simulated surface shares: its references.
struct SimSurfaceBase : IDirectDrawSurface {
  int refs = 1;
};

// The window's frame around its client area, in pixels.
constexpr LONG frameLeft = 10, frameTop = 30, frameRight = 10, frameBottom = 10;


struct World {
  std::vector<std::unique_ptr<HWND__>> windows;
  std::map<int, LONG_PTR> classBackgrounds;
  int cursorShowCount = 0;
  HWND focus = nullptr;
  bool sendDuringSubclass = false;
  bool deliverSetText = false;
  HRESULT flipAfterSwap = DD_OK;
  UINT subclassMessage = 0;

  std::vector<DWORD> acceptedDepths{32, 24, 16};
  std::map<std::string, HRESULT> failures;
  bool lost = false;
  int failingRestores = 0;
  HRESULT restoreAnswer = DDERR_WRONGMODE;
  bool sleepForReal = false;
  std::map<std::string, int> delays;

  DWORD width = 0, height = 0, depth = 0;
  LONG pitch = 0;
  Buffer buffers[2];
  int frontIndex = 0;
  int flips = 0;
  bool locked = false;
  int directDrawObjects = 0;
  // The DirectDraw object in exclusive mode; null when none is.
  const IDirectDraw* exclusiveHolder = nullptr;
  std::vector<std::unique_ptr<IDirectDraw>> directDraws;
  std::vector<std::unique_ptr<IDirectDrawSurface>> surfaces;

  // The desktop in the normal cooperative level: its mode, and its memory
  // once a primary surface was made of it.
  DWORD desktopWidth = 1024, desktopHeight = 768, desktopDepth = 32;
  DWORD desktopGreenMask = 0x7E0;  // of 16 bits: 5:6:5, or 0x3E0 for 5:5:5
  Pixels desktop;
  std::vector<std::unique_ptr<IDirectDrawClipper>> clippers;
  int verticalBlankWaits = 0;

  // The clock, in 100 ns ticks from the start, which waits move on; the
  // display's refresh and what DirectDraw and the display settings report
  // of it (0: not known); the ticks at which each flip showed (and each
  // frame a screen in a window blitted onto the desktop); a flip's ticks
  // are those of the refresh it shows at, which may be still to come.
  long long clockTicks = 0;
  double refreshHz = 60;
  DWORD monitorFrequency = 60;
  DWORD settingsFrequency = 60;
  std::vector<long long> flipTicks;
  // The refresh of the flip chain's last flip (-1: none since reset).
  long long chainFlip = -1;
  std::map<std::string, long long> stalls;
  // The open timers, by handle, each with when it is due (-1: not set).
  std::map<HANDLE, long long> timers;
  int timersMade = 0;

  std::vector<std::string> calls;
  bool recording = true;
  bool echo = false;
  sim::MessageBox messageBox;
};

World& world();
// Appends a call to the log (when recording), echoing it if asked.
void log(const std::string& call);
void logf(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Waits as long as a test asked the named call to linger.
void delayed(const char* name);
// The result a test scripted for the named call; DD_OK if none.
HRESULT scripted(const char* name);
// The window, or an abort naming the caller if it does not exist.
HWND__& windowOf(HWND window, const char* caller);
std::string windowName(HWND window);

struct StockObject {
  int object;
};
extern StockObject stockObjects[8];

// The clock's ticks at the refresh a flip asked for now shows at: the next
// one (or the one the clock is at), after the refresh of the last flip.
long long flipRefresh();
// Whether the last flip is still on its way: its refresh is yet to come.
bool flipPending();
// Moves the clock on to the next vertical blank after now.
void waitForBlank();
// Moves the clock on as a test asked the named call's next run to find it.
void stalled(const char* name);

// References left on a surface handed out by CreateSurface.
int surfaceRefs(const IDirectDrawSurface* surface);

// The mode in force (exclusive) or the desktop's, with its pixel format.
HRESULT getDisplayMode(LPDDSURFACEDESC desc);
// windowed.cpp: the surfaces and clipper of the normal cooperative level.
// A DirectDraw object has one desktop surface at a time; several objects
// each their own.
HRESULT createDesktopSurface(const IDirectDraw* owner, LPDDSURFACEDESC desc,
                             LPDIRECTDRAWSURFACE* surface);
HRESULT createPictureSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface);
HRESULT createClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer);
int liveClippers();
// Loses the desktop's primary surface (and, if `pictures`, the pictures
// too, as surfaces in video memory would be).
void loseWindowedSurfaces(bool pictures);
bool windowedGuardsIntact();
// world.cpp: the window's client area on the desktop.
RECT clientArea(const HWND__& window);

}  // namespace simworld
