// The simulated Win32: the few Windows, DirectDraw and process-service
// declarations the Windows platform calls, with the names, types and values
// it expects of them. simulator.cpp implements them over an in-memory
// desktop and display that the tests drive and inspect, so that the Windows
// platform's call sequences run, and are checked, on any machine.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using HRESULT = std::int32_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// BOOL is a plain int, so callers should test a result for nonzero rather than compare it with
// TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handle types are pointers to distinct incomplete tags, so handles of different kinds cannot be
// mixed without a cast; the desktop code dereferences an HWND as its HWND__ window record.
struct HWND__;
struct HCURSOR__;
struct HGDIOBJ__;
struct HANDLE__;
using HWND = HWND__*;
struct HRGN__;
using HRGN = HRGN__*;
using ULONG = std::uint32_t;
using HCURSOR = HCURSOR__*;
using HGDIOBJ = HGDIOBJ__*;
using HANDLE = HANDLE__*;

// Right and bottom lie one past the area: SetWindowPos stores right as x + width, so a width is
// right - left.
struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
// A GUID is only passed to DirectDrawCreate, which accepts no driver but a null one.
struct GUID {
  DWORD data1;
  WORD data2, data3;
  BYTE data4[8];
};
// IUnknown is never defined here; every outer-object parameter must be null.
struct IUnknown;

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using WNDENUMPROC = BOOL(CALLBACK*)(HWND, LPARAM);

// Window manager and graphics interface.
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_NCDESTROY = 0x0082;
// GWL_STYLE and GWLP_WNDPROC are the only indexes Get/SetWindowLongPtrA accept; any other is
// unsupported.
constexpr int GWL_STYLE = -16;
constexpr int GWLP_WNDPROC = -4;
// WS_VISIBLE is the only style bit the desktop reads, in IsWindowVisible; WS_POPUP is simply
// stored with the rest of the style.
constexpr LONG_PTR WS_VISIBLE = 0x10000000;
// The SWP_ and RDW_ flags are only logged: SetWindowPos and RedrawWindow act the same whatever
// flags they get.
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_FRAME = 0x0400;
// A macro rather than constexpr because reinterpret_cast cannot appear in a constant expression;
// SetWindowPos accepts no other insertAfter value.
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))
// The only index SetClassLongPtrA accepts; the brush is kept per window class, not per window.
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr LONG_PTR WS_POPUP = static_cast<LONG_PTR>(0x80000000u);
// GetStockObject accepts indexes 0 to 7, so BLACK_BRUSH is in range.
constexpr int BLACK_BRUSH = 4;
// MessageBoxA stores its flags for the tests to read and acts the same whatever they are.
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;

// Walks a snapshot of the windows not destroyed and stops at the first callback that returns
// FALSE, yet itself returns TRUE either way.
BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM param);
// Truncates to capacity - 1 characters, always terminates the buffer, and returns the count copied
// without the terminator.
int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int capacity);
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
HWND WINAPI SetFocus(HWND window);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
int WINAPI ShowCursor(BOOL show);
HGDIOBJ WINAPI GetStockObject(int object);
// Both SetWindowLongPtrA and SetClassLongPtrA return the previous value, so a caller can restore
// it or chain to it.
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value);
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam);
// Does nothing but log, and returns 0 for every message.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
// Answers FALSE for an unknown handle and for a destroyed window alike.
BOOL WINAPI IsWindow(HWND window);
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
BOOL WINAPI GetWindowRect(HWND window, RECT* rect);
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                         UINT flags);
BOOL WINAPI RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags);
// Reports a zero-sized area at origin 0,0 for a minimized window, and fails for a destroyed one.
BOOL WINAPI GetClientRect(HWND window, RECT* rect);
BOOL WINAPI ClientToScreen(HWND window, POINT* point);
BOOL WINAPI IsIconic(HWND window);
BOOL WINAPI IsWindowVisible(HWND window);
// Never waits for a click: it records the box for the tests and returns 1.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags);

// Process services.
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);
// Advances the simulated clock by 10000 ticks per millisecond, and sleeps for real only when a
// test asks.
void WINAPI Sleep(DWORD milliseconds);

// DirectDraw, first interface version.
constexpr HRESULT DD_OK = 0;
// Each failure code has its high bit set, so as a signed HRESULT it is negative, which is how a
// caller tells it from DD_OK.
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2u);
constexpr HRESULT DDERR_INVALIDMODE = static_cast<HRESULT>(0x88760078u);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = static_cast<HRESULT>(0x887600E1u);
constexpr HRESULT DDERR_IMPLICITLYCREATED = static_cast<HRESULT>(0x8876024Cu);
constexpr HRESULT DDERR_WRONGMODE = static_cast<HRESULT>(0x8876024Bu);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = static_cast<HRESULT>(0x88760245u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDRECT = static_cast<HRESULT>(0x88760096u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091u);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = static_cast<HRESULT>(0x88760234u);
constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);

// These combine as bits; SetCooperativeLevel only tests DDSCL_EXCLUSIVE.
constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;
// DDSD_ bits say which DDSURFACEDESC fields are valid: Lock sets width, height, pitch and surface
// pointer, while GetDisplayMode sets the pixel format in place of the pointer.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
// The flip chain is created only from exactly PRIMARYSURFACE | FLIP | COMPLEX with one back
// buffer, and the back buffer is fetched with DDSCAPS_BACKBUFFER alone.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDBLT_WAIT = 0x1000000;
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x1;
// Without DDLOCK_WAIT or DDFLIP_WAIT, a Lock or Flip while a flip is pending fails with
// DDERR_WASSTILLDRAWING; with them, the simulated clock jumps to when that flip shows.
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDFLIP_WAIT = 0x1;
// GetFlipStatus accepts no other flag.
constexpr DWORD DDGFS_ISFLIPDONE = 0x2;

struct DDSCAPS {
  DWORD dwCaps;
};
using LPDDSCAPS = DDSCAPS*;

// GetDisplayMode clears this record, then sets only its size, the RGB flag, the bit count and, for
// 16 bits or 24 and more, the colour masks.
struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

// Only the fields the library touches; the real record is larger.
struct DDSURFACEDESC {
  // Lock, CreateSurface and GetDisplayMode fail with DDERR_INVALIDPARAMS unless dwSize equals
  // sizeof(DDSURFACEDESC) as declared here.
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  // Bytes from one row to the next: for the flip chain it is width times bytes per pixel plus
  // padding, so rows must be stepped by lPitch, not by width.
  LONG lPitch;
  DWORD dwBackBufferCount;
  // Set by Lock to the back buffer's first row; Unlock must be given this same pointer.
  LPVOID lpSurface;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

// Only the fields the library touches; the real record is larger.
struct DDBLTFX {
  DWORD dwSize;
  // The fill value for a DDBLT_COLORFILL blit.
  DWORD dwFillColor;
};
using LPDDBLTFX = DDBLTFX*;

struct IDirectDrawClipper {
  virtual HRESULT STDMETHODCALLTYPE SetHWnd(DWORD flags, HWND window) = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

  // A virtual destructor lets an implementation be deleted through an interface pointer.
  virtual ~IDirectDrawClipper() = default;
};
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;
using LPDDSURFACEDESC = DDSURFACEDESC*;

struct IDirectDrawSurface;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;

struct IDirectDrawSurface {
  virtual HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS caps,
                                                       LPDIRECTDRAWSURFACE* attached) = 0;
  virtual HRESULT STDMETHODCALLTYPE Lock(RECT* rect, LPDDSURFACEDESC desc, DWORD flags,
                                         HANDLE event) = 0;
  virtual HRESULT STDMETHODCALLTYPE Restore() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock(LPVOID pixels) = 0;
  // The override must be null: the simulator only flips its own two-buffer chain.
  virtual HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE override, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFlipStatus(DWORD flags) = 0;
  // Only counts references; the surfaces themselves stay owned by the simulated world.
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
  virtual HRESULT STDMETHODCALLTYPE Blt(RECT* target, LPDIRECTDRAWSURFACE source, RECT* sourceRect,
                                        DWORD flags, LPDDBLTFX effects) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsLost() = 0;

  virtual ~IDirectDrawSurface() = default;
};

struct IDirectDraw {
  virtual HRESULT STDMETHODCALLTYPE GetMonitorFrequency(DWORD* frequency) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp) = 0;
  virtual HRESULT STDMETHODCALLTYPE RestoreDisplayMode() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc,
                                                  LPDIRECTDRAWSURFACE* surface,
                                                  IUnknown* outer) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                                                  IUnknown* outer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC desc) = 0;
  virtual HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

  virtual ~IDirectDraw() = default;
};
using LPDIRECTDRAW = IDirectDraw*;

// Accepts only a null driver and a null outer object; each successful call adds a new object.
HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* directDraw, IUnknown* outer);

// Clocks, timers and the display's settings: a simulated clock that waits
// advance instead of waiting.
struct LARGE_INTEGER {
  // Holds the whole 64-bit count.
  long long QuadPart;
};
using LPSECURITY_ATTRIBUTES = void*;
using PTIMERAPCROUTINE = void*;
constexpr DWORD TIMER_ALL_ACCESS = 0x1F0003;
// INFINITE and ENUM_CURRENT_SETTINGS share the all-ones value but belong to different calls: waits
// take INFINITE, and EnumDisplaySettingsA takes ENUM_CURRENT_SETTINGS as its mode.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
HANDLE WINAPI CreateWaitableTimerExW(LPSECURITY_ATTRIBUTES attributes, const wchar_t* name,
                                     DWORD flags, DWORD access);
BOOL WINAPI SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* due, LONG period,
                             PTIMERAPCROUTINE routine, LPVOID argument, BOOL resume);
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
constexpr DWORD WAIT_OBJECT_0 = 0;
// WaitForMultipleObjects reports the signalled object as WAIT_OBJECT_0 plus its index.
constexpr DWORD WAIT_TIMEOUT = 258;
DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                                    DWORD milliseconds);
BOOL WINAPI CloseHandle(HANDLE object);
// Events: any thread may set one while another waits for it.
HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                           const wchar_t* name);
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);

// Only the fields the library touches; the real record is larger.
struct DEVMODEA {
  // As with the real call, the caller sets dmSize to sizeof(DEVMODEA) before asking.
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmDisplayFrequency;
};
BOOL WINAPI EnumDisplaySettingsA(LPCSTR device, DWORD mode, DEVMODEA* settings);
