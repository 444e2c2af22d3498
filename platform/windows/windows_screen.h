// The Windows platform: the screen through DirectDraw (first interface
// version) and the window manager. Compiled against Windows' own headers
// into the DLLs, and against the simulated Win32 into the tests.
#pragma once

#include <corvane_win32.h>

#include "platform.h"

// What the Windows platform holds between calls: the DirectDraw objects of
// the flip chain, the surface description that creating and locking fill
// in, and the taken-over window with the procedure it had before ours.
struct WindowsScreen {
  LPDIRECTDRAW directDraw = nullptr;
  LPDIRECTDRAWSURFACE primarySurface = nullptr;
  LPDIRECTDRAWSURFACE backBuffer = nullptr;
  DDSURFACEDESC surfaceDesc{};
  DDSCAPS backBufferCaps{};
  HWND targetWindow = nullptr;
  WNDPROC previousWindowProc = nullptr;
};

// The one instance. Its initial values are static data: no code runs at load.
extern WindowsScreen windowsScreen;

// Installed on the taken-over window: swallows WM_PAINT, passes every
// other message on to the window's previous procedure.
LRESULT CALLBACK screenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
