// Control side of the simulated platform: what a test sets up, scripts and
// inspects. The Windows platform itself sees only corvane_win32.h.
//
// The simulation keeps one desktop (top-level windows in enumeration order,
// window classes, the cursor's show count), one display (the accepted depths,
// the mode in force, a front and a back buffer that Flip swaps without
// copying) and one log of every platform call, in order, with its arguments.
// Calls outside what is simulated abort the process with a message.
// It serves one thread at a time (a test that runs calls on two threads
// has them take turns), but for events: one thread may set an event while
// another waits for it.
#pragma once

#include <corvane_win32.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// A fresh desktop and display: no windows, every depth accepted, no scripts,
// an empty call log. The windows are destroyed first (WM_NCDESTROY);
// objects handed out before are gone, but for events.
void reset();

// --- desktop ---------------------------------------------------------------
// Adds a top-level window at the end of the enumeration order. Windows of
// the same `windowClass` share one class background.
HWND addWindow(const std::string& title, WNDPROC procedure = nullptr, int windowClass = 0);
std::string windowTitle(HWND window);
LONG_PTR windowStyle(HWND window);
LONG_PTR classBackground(HWND window);
WNDPROC windowProcedure(HWND window);
// The window's place on the screen (640 x 480 at 40, 30 when added).
RECT windowRect(HWND window);
// The window is gone: its procedure gets WM_NCDESTROY, then IsWindow
// answers FALSE and EnumWindows skips it.
void destroyWindow(HWND window);
// The window's client area on the desktop: its place less a frame of 10
// pixels left, right and below and 30 above (640 x 480 at 50, 60 when added).
RECT clientRect(HWND window);
// Moves and sizes the window, as its user or program would.
void moveWindow(HWND window, int x, int y, int width, int height);
// Minimised: IsIconic answers TRUE, the client area is empty.
void minimiseWindow(HWND window, bool minimised);
// Shown or hidden: WS_VISIBLE on or off.
void showWindow(HWND window, bool shown);
// Installs another procedure on the window, as a program subclassing it
// would, without going through the library.
void replaceProcedure(HWND window, WNDPROC procedure);
// Delivers a message to the window's current procedure, as the window
// manager would, and returns its result.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// While a window procedure is being replaced, deliver `message` to the new
// procedure from inside the replacing call, before it returns.
void sendDuringSubclass(UINT message);
// Whether SetWindowTextA delivers WM_SETTEXT to the window's procedure on
// the calling thread, as Windows does for a window of that thread (off
// after reset).
void deliverSetText(bool on);
int cursorShowCount();
HWND focusWindow();
HGDIOBJ stockObject(int object);
// Stock objects are distinct dummy handles; this names one for the log.
std::string handleName(const void* handle);

// --- display ---------------------------------------------------------------
// The depths SetDisplayMode accepts from now on (any mode size).
void acceptDepths(const std::vector<DWORD>& depths);
// Every later call of the named platform function or method fails with
// `result` ("DirectDrawCreate", "SetCooperativeLevel", "SetDisplayMode",
// "CreateSurface", "GetAttachedSurface", "Lock", "Restore", "Unlock", "Flip",
// "RestoreDisplayMode", "CreateClipper", "SetHWnd", "SetClipper",
// "GetDisplayMode", "Blt", "WaitForVerticalBlank", "GetFlipStatus";
// "SetWindowTextA" and "SetWindowPos" then return FALSE).
void failCall(const std::string& name, HRESULT result);
// Every later Flip swaps the buffers and still reports `result`, as a flip
// that loses the surface on its way may (failCall("Flip", ...) fails
// before swapping).
void failFlipAfterSwap(HRESULT result);
// Loses the flip chain, as a mode change by another program would: locks
// report DDERR_SURFACELOST until the chain is restored. Only the primary
// surface can be restored (the back buffer was created implicitly), and
// its first `failingRestores` restores fail as if the display were still
// held elsewhere. A restored chain holds garbage.
// `answer` is what those failing restores return.
void loseSurfaces(int failingRestores, HRESULT answer = DDERR_WRONGMODE);
// How many of those failing restores are still to come, for any surface.
int failingRestores();
// Loses the off-screen pictures of a screen in a window (with the
// desktop's surface), as surfaces in video memory are lost; loseSurfaces
// loses only the desktop's surface of a screen in a window, as a mode
// change does, and leaves its pictures in system memory.
void losePictures();
// The desktop's mode, which a screen in a window shows on (1024 x 768 at
// 32 bits after reset); `greenMask` tells 5:6:5 (0x7E0) from 5:5:5 (0x3E0)
// at 16 bits. The desktop is made anew with the next primary surface.
void desktopMode(DWORD width, DWORD height, DWORD depth, DWORD greenMask = 0x7E0);
// Changes the desktop's mode under a running screen in a window, as the
// user or another program does: the desktop is made anew at the new mode
// (0x5A in every byte), and the desktop's surfaces are lost; a restore
// answers DDERR_WRONGMODE unless the desktop is back in the mode the
// surface was made in.
void changeDesktopMode(DWORD width, DWORD height, DWORD depth, DWORD greenMask = 0x7E0);
// A pixel of the desktop, read at its depth as pixel() reads the screen.
// Before anything is drawn the desktop is 0x5A in every byte.
std::uint32_t desktopPixel(int x, int y);
// Paints the window's client area on the desktop with `value` (at the
// desktop's depth), as the window's own paint of its background would.
void paintClientArea(HWND window, std::uint32_t value);
int liveClippers();
int verticalBlankWaits();
// Whether Sleep and the waits for a timer or an event really wait, as long
// as they move the simulated clock on, so that another thread may end them
// by setting the event (they only log after reset).
void sleepForReal(bool on);
// Every later call of the named platform function ("GetWindowTextA", once
// it has read the title, "Lock", once it holds the lock, "Flip") waits this long, widening the
// window in which calls from two threads could overlap.
void delayCall(const std::string& name, int milliseconds);

struct Screen {
  DWORD width = 0;
  DWORD height = 0;
  DWORD depth = 0;                      // 0 until a mode is set
  LONG pitch = 0;                       // wider than a row
  const std::uint8_t* front = nullptr;  // null until the flip chain exists
  const std::uint8_t* back = nullptr;
};
Screen screen();
// The pixel value at (x, y) of the front (or back) buffer, read at the
// display's depth: 32-bit value, B | G << 8 | R << 16, or the 5:6:5 value.
std::uint32_t pixel(int x, int y, bool back = false);
// True when nothing was written outside the surfaces' rows: the guard bytes
// before and after each buffer and the padding at the end of every row.
bool guardsIntact();
bool backBufferLocked();
int flipCount();
int directDrawObjects();
// Surfaces with a reference left (the back buffer's chain reference goes
// with the primary surface's last one).
int liveSurfaces();

// --- clock --------------------------------------------------------------
// The display refreshes `hz` times a second: a flip shows at the next
// refresh (or the one the clock is at), one refresh after the flip before
// it at the earliest, and is on its way until then (GetFlipStatus answers
// DDERR_WASSTILLDRAWING, a lock of the back buffer or a flip waits for
// it); a wait for the vertical blank moves the clock on to the next
// refresh after now. (0 Hz: flips show at once, nothing waits.) DirectDraw's
// GetMonitorFrequency reports `monitorFrequency` and the current display
// settings `settingsFrequency` (0 or 1: the hardware's default, unknown).
// 60 Hz, reported by both, after reset.
void setRefresh(double hz, DWORD monitorFrequency, DWORD settingsFrequency);
// The simulated clock, in seconds from reset; waits (Sleep, timers, flips
// that wait) move it on instead of waiting.
double clockSeconds();
// The clock's time of the refresh every flip since reset shows at (and of
// every frame a screen in a window blitted onto the desktop).
std::vector<double> flipTimes();
// Timers made and not closed (a reset closes them).
int openTimers();
// Events made and not closed (they outlive a reset).
int openEvents();
// Moves the clock on, as a program drawing between two frames does.
void passTime(double seconds);
// The next call of the named function ("Flip", "WaitForVerticalBlank")
// finds the clock `seconds` later, as on a machine too busy to run it at once.
void stallNext(const std::string& name, double seconds);

// --- call log --------------------------------------------------------------
const std::vector<std::string>& calls();
void clearCalls();
// Lets other fakes (the tests' JNI environment) put their calls in the log.
void record(const std::string& call);
// Whether calls are logged at all (they are after reset). A long-running
// program (the demo, a benchmark) turns the log off so that it neither
// grows without bound nor costs time.
void recordCalls(bool on);
// Also write each recorded call to standard error, so that a process that
// ends itself (ExitProcess) leaves its last calls for a death test to read.
void echoCalls(bool on);

// What the last MessageBoxA showed.
struct MessageBox {
  bool shown = false;
  std::string text;
  std::string caption;
  UINT flags = 0;
};
MessageBox lastMessageBox();

}  // namespace sim
