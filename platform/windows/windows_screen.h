// The Windows platform: the screen through DirectDraw (first interface
// version) and the window manager. Compiled against Windows' own headers
// into the DLLs, and against the simulated Win32 into the tests.
#pragma once

#include <corvane_win32.h>

#include <cstdint>

#include "frame/pacing.h"
#include "platform.h"

// The frames shown so far: when the newest one reached the screen, in
// nanoseconds of QueryPerformanceCounter (-1: none yet), and how many were
// shown a refresh or more after the refresh they were due at.
struct ShownFrames {
  std::int64_t last = -1;
  std::uint64_t late = 0;
};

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

  // A screen in a window (findWindow, initWindowed): the window is only
  // looked at, never changed. The primary surface is the desktop, clipped
  // to the window; the picture's two off-screen surfaces are handed out in
  // turn, `nextPicture` the one the next lock hands out.
  bool windowed = false;
  LPDIRECTDRAWCLIPPER clipper = nullptr;
  LPDIRECTDRAWSURFACE pictures[2]{};
  int nextPicture = 0;
  DWORD pictureWidth = 0;
  DWORD pictureHeight = 0;
  Scaling scaling = Scaling::aspect;
  // The desktop's mode that the desktop's surface was made in; its pixel
  // format is the pictures' too.
  DDSURFACEDESC desktopMode{};
  // A picture surface was restored while presenting: its memory holds
  // garbage, to be reported by the next lock.
  bool picturesLost = false;
  // The client area's image, in system memory: black bars around the
  // picture's place `canvasTarget`, where the picture's part
  // `canvasSource` is stretched at every frame. Made at the first frame
  // and again when the client area's size changes.
  LPDIRECTDRAWSURFACE canvas = nullptr;
  DWORD canvasWidth = 0;
  DWORD canvasHeight = 0;
  RECT canvasTarget{};
  RECT canvasSource{};
  // Frames at the program's rate: the schedule, and the timer that waits
  // for a frame's turn (null until a rate is set, or where none can be made).
  ClockPacing pacing{};
  HANDLE frameTimer = nullptr;
  // Frame latency (1 or 2), the frames' times on the screen, and the length
  // of a refresh in nanoseconds as last asked of DirectDraw (0: unknown).
  int frameLatency = 1;
  ShownFrames shown{};
  std::int64_t refreshNanos = 0;
  // A full-screen flip on its way: when its frame was due, and the instant
  // just before Flip was asked for it.
  bool flipPending = false;
  std::int64_t flipDue = 0;
  std::int64_t flipAsked = 0;
};

// The one instance. Its initial values are static data: no code runs at load.
extern WindowsScreen windowsScreen;

// Pause between restores while a lost surface stays lost (while another
// program holds the display), so that waiting costs next to no processor time.
constexpr DWORD lostSurfacePauseMs = 10;

// Whether a Restore answer means that the display is still held by someone
// else (a mode of another program's, its exclusive mode, our window
// inactive): wait and try again. Any other failure will not go away by waiting.
bool displayHeldElsewhere(HRESULT restoreResult);

// The top-level window titled exactly `title`: the first shown one that
// EnumWindows lists (IsWindowVisible, so minimised ones too), else the first
// hidden one. Its title is copied to `foundTitle` (512 bytes); null if none.
HWND findTopLevelWindow(const char* title, char* foundTitle);

// Gives the locked picture back and shows it in the window, scaled into
// its client area with black bars around it, after waiting for the
// vertical blank; drops it at once when the window is hidden, minimised or
// gone. The next lock hands out the other picture surface.
bool presentInWindow();

// Installed on the taken-over window: swallows WM_PAINT, passes every
// other message on to the window's previous procedure.
LRESULT CALLBACK screenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Waits, without spinning, until the next frame's turn at the rate the
// program set (at once when none is set). Called before a frame is shown,
// with the instant `given` it was given at; returns the instant from which
// it is due to be shown: `given`, or where it waited for its turn, the end
// of the wait (half a refresh before the refresh of its turn).
std::int64_t waitForFrameTurn(std::int64_t given);
// The frame due from `due` reached the screen at `shown`: it becomes the
// newest one, is counted when late, and the first one at a new rate sets
// the schedule's phase.
void noteFrameShown(std::int64_t due, std::int64_t shown);
// Closes what pacing frames made.
void endFramePacing();
// Notes the time of the full-screen flip on its way, if DirectDraw reports
// it done; with `wait`, first waits for the vertical blanks until it is.
void settleFlip(bool wait);

// QueryPerformanceCounter now, in nanoseconds: Java's System.nanoTime().
std::int64_t nanosNow();
// A count of `frequency` counts a second in nanoseconds, without overflow
// (seconds and remainder apart) for any count whose nanoseconds fit.
std::int64_t countToNanos(std::int64_t count, std::int64_t frequency);

// When a flip found done at `found`, without its vertical blank waited for,
// was shown: at the first refresh after `asked` (just before Flip was asked
// for it) on the grid of refreshes `period` nanoseconds apart through
// `previous` (when the frame before was shown; -1: none, when it is taken
// to be a whole refresh after `asked`), and never after `found`. `found`
// where the refresh is unknown (`period` 0).
std::int64_t flipShownAt(std::int64_t previous, std::int64_t period, std::int64_t asked,
                         std::int64_t found);

// Notes a frame shown at `shown` (on a refresh) that was due at the first
// refresh after `due`, on a display refreshing every `period` nanoseconds
// (0: unknown, when no frame is counted late). A frame can be shown no
// earlier than the refresh after the one before it; refreshes are counted
// from that one's when it was shown within the last 32 refreshes. Otherwise
// (the first frame, or after a pause) a frame is late when shown more than
// a refresh and a quarter after it was due.
void noteShown(ShownFrames& frames, std::int64_t due, std::int64_t shown, std::int64_t period);
