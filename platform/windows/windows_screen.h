// The Windows platform: the screen through DirectDraw (first interface
// version) and the window manager. Compiled against Windows' own headers
// into the DLLs, and against the simulated Win32 into the tests.
#pragma once

#include <corvane_win32.h>

#include <atomic>
#include <cstdint>

#include "frame/pacing.h"
#include "platform.h"

// The frames shown so far: when the newest one reached the screen, in
// nanoseconds of QueryPerformanceCounter (-1: none yet), and the late ones,
// counted on the grid of refreshes through `gridAt` (the instant of the
// refresh numbered `gridRefresh`; -1: no grid).
struct ShownFrames {
  std::int64_t last = -1;
  LateFrames late{};
  std::int64_t gridAt = -1;
  std::uint64_t gridRefresh = 0;
};

// What the Windows platform holds of a screen between calls: the
// DirectDraw objects of the flip chain, the surface description that
// creating and locking fill in, the taken-over window with the procedure it
// had before ours, and what the takeover changed, as it was, for the
// release. A released screen is as a new one (ScreenSetUp{}).
struct ScreenSetUp {
  LPDIRECTDRAW directDraw = nullptr;
  LPDIRECTDRAWSURFACE primarySurface = nullptr;
  LPDIRECTDRAWSURFACE backBuffer = nullptr;
  DDSURFACEDESC surfaceDesc{};
  DDSCAPS backBufferCaps{};
  HWND targetWindow = nullptr;
  // The procedure ours passes messages on to (windows.cpp keeps it for the
  // procedure too, which finds it by window).
  WNDPROC previousWindowProc = nullptr;
  char originalTitle[512]{};
  LONG_PTR originalStyle = 0;
  LONG_PTR originalClassBrush = 0;
  RECT originalRect{};
  bool rectKnown = false;
  // The full-screen mode's size and depth: of the stand-in buffer that an
  // interrupted lock hands out while the flip chain is lost.
  DWORD modeWidth = 0;
  DWORD modeHeight = 0;
  DWORD modeDepth = 0;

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
  ClockPacing unshown{};
  HANDLE frameTimer = nullptr;
  // Frame latency (1 or 2), the frames' times on the screen, and the
  // length of a refresh in nanoseconds as last asked of DirectDraw (0: unknown).
  int frameLatency = 1;
  ShownFrames shown{};
  std::int64_t refreshNanos = 0;
  // A full-screen flip on its way: when its frame was due, and the instant
  // just before Flip was asked for it.
  bool flipPending = false;
  std::int64_t flipDue = 0;
  std::int64_t flipAsked = 0;
  // What a lock hands out while the waits are interrupted and the surface
  // is lost (made then), and whether it did: the frame is then dropped.
  std::uint8_t* standIn = nullptr;
  bool standInLent = false;
};

struct PlatformScreen : ScreenSetUp {
  // Set by interruptWaits, from any thread, until the release: no wait
  // lasts. The event, signalled with it, ends a wait for a frame's turn.
  std::atomic<bool> interrupted{false};
  HANDLE interruptEvent = nullptr;
};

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
bool presentInWindow(PlatformScreen& screen);

// Installed on the taken-over window: swallows WM_PAINT, passes every
// other message on to the window's previous procedure. Left on a window
// whose release found another procedure installed over it, it passes every
// message on. It finds what to pass on to by its window, in a list of the
// windows it is installed on that every thread reaches under a lock.
LRESULT CALLBACK screenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Takes ours out of the taken-over window's chain, giving it `previous`
// back; false, leaving ours there passing every message on, when another
// procedure was installed over it.
bool unsubclass(HWND window, WNDPROC previous);

// Waits, without spinning, until the next frame's turn at the rate the
// program set (at once when none is set). Called before a frame is shown,
// with the instant `given` it was given at; returns the instant from which
// it is due to be shown: `given`, or where its turn is still to come, a
// refresh before the refresh of its turn. The wait ends half a refresh
// before that refresh, or at once when the screen's waits are interrupted.
std::int64_t waitForFrameTurn(PlatformScreen& screen, std::int64_t given);
// Waits, without spinning, until the turn of a frame that will not be shown
// (its window hidden, minimised or gone): at the program's rate, else at
// the refresh rate last asked for, else at 60 a second; so that a loop
// keeps its pace and costs next to nothing while its window is away.
void waitForUnshownFrameTurn(PlatformScreen& screen);
// The frame due from `due` reached the screen at `shown`: it becomes the
// newest one, is counted when late, and the first one at a new rate sets
// the schedule's phase.
void noteFrameShown(PlatformScreen& screen, std::int64_t due, std::int64_t shown);
// Closes what pacing frames made.
void endFramePacing(PlatformScreen& screen);
// Notes the time of the full-screen flip on its way, if DirectDraw reports
// it done; with `wait`, first waits for the vertical blanks until it is.
void settleFlip(PlatformScreen& screen, bool wait);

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

// Notes a frame shown at `shown` (the instant of a refresh) that was due
// from `due`, on a display refreshing every `period` nanoseconds (0:
// unknown, when no frame is counted late), by the rule of LateFrames
// (frame/pacing.h): the frame is due at the first refresh after the one in
// progress at `due`, and after the one the frame before was due at; late
// when shown a refresh or more after that. An instant's refresh is the
// nearest on the grid through the frame before's time on the screen, when
// that was within the last 32 refreshes. Otherwise (the first frame, after
// a pause) the grid is put a quarter refresh after `shown`, by which a frame
// seen a little after its refresh may be off: such a frame is late when
// shown more than a refresh and a quarter after `due`.
void noteShown(ShownFrames& frames, std::int64_t due, std::int64_t shown, std::int64_t period);
