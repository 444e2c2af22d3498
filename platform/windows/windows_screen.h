// The Windows platform: the screen through DirectDraw (first interface
// version) and the window manager. Compiled against Windows' own headers
// into the DLLs, and against the simulated Win32 into the tests.
#pragma once

#include <corvane_win32.h>

#include "frame/pacing.h"
#include "platform.h"

// What the Windows platform holds between calls: the DirectDraw objects of
// the flip chain, the surface description that creating and locking fill
// in, the taken-over window with the procedure it had before ours, and
// what the takeover changed, as it was, for the release.
struct WindowsScreen {
  LPDIRECTDRAW directDraw = nullptr;
  LPDIRECTDRAWSURFACE primarySurface = nullptr;
  LPDIRECTDRAWSURFACE backBuffer = nullptr;
  DDSURFACEDESC surfaceDesc{};
  DDSCAPS backBufferCaps{};
  HWND targetWindow = nullptr;
  WNDPROC previousWindowProc = nullptr;
  // A window released while another procedure was installed over ours:
  // taking ours out would cut that procedure's chain, so ours stays there,
  // passing every message (WM_PAINT too) on to the window's own procedure,
  // until a takeover of that window uses it again.
  HWND leftWindow = nullptr;
  WNDPROC leftWindowProc = nullptr;
  char originalTitle[512]{};
  LONG_PTR originalStyle = 0;
  LONG_PTR originalClassBrush = 0;
  RECT originalRect{};
  bool rectKnown = false;
  // Frames at the program's rate: the schedule, and the timer that waits
  // for a frame's turn (null until a rate is set, or where none can be made).
  ClockPacing pacing{};
  HANDLE frameTimer = nullptr;
};

// The one instance. Its initial values are static data: no code runs at load.
extern WindowsScreen windowsScreen;

// Installed on the taken-over window: swallows WM_PAINT, passes every
// other message on to the window's previous procedure.
LRESULT CALLBACK screenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Waits, without spinning, until the next frame's turn at the rate the
// program set (at once when none is set). Called before a frame is shown.
void waitForFrameTurn();
// A frame was shown: the first one at a new rate sets the schedule's phase.
void frameFlipped();
// Closes what pacing frames made.
void endFramePacing();
