// The display's refresh rate, and frames at a rate of the program's choosing
// by the clock between vertical blanks.
#include "windows_screen.h"

namespace {

// Asks Windows for a timer of the system's finest resolution where it has
// one (Windows 10 1803 and later): a plain timer waits in whole ticks of
// the scheduler, 15.6 ms by default.
constexpr DWORD highResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

double secondsNow() {
  LARGE_INTEGER count{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Sleeps for `seconds`, on the high-resolution timer where there is one.
void sleepFor(double seconds) {
  WindowsScreen& screen = windowsScreen;
  if (screen.frameTimer == nullptr) {
    screen.frameTimer = CreateWaitableTimerExW(nullptr, nullptr, highResolutionTimer,
                                               TIMER_ALL_ACCESS);
  }
  if (screen.frameTimer == nullptr) {
    screen.frameTimer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  // Relative times are negative, in 100 ns units.
  LARGE_INTEGER due{};
  due.QuadPart = -static_cast<long long>(seconds * 1e7);
  if (screen.frameTimer != nullptr &&
      SetWaitableTimer(screen.frameTimer, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(screen.frameTimer, INFINITE);
  } else {
    Sleep(static_cast<DWORD>(seconds * 1000));
  }
}

}  // namespace

double refreshRate() {
  WindowsScreen& screen = windowsScreen;
  DWORD hz = 0;
  // DirectDraw's answer is the mode in force: the full-screen mode, or the
  // desktop's for a screen in a window. 0 and 1 mean the hardware's default.
  if (screen.directDraw != nullptr && screen.directDraw->GetMonitorFrequency(&hz) == DD_OK &&
      hz > 1) {
    return hz;
  }
  DEVMODEA settings{};
  settings.dmSize = sizeof settings;
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &settings) &&
      settings.dmDisplayFrequency > 1) {
    return settings.dmDisplayFrequency;
  }
  return 0;
}

void setFrameRate(double framesPerSecond) {
  setClockPacing(windowsScreen.pacing, framesPerSecond, refreshRate());
}

void waitForFrameTurn() {
  ClockPacing& pacing = windowsScreen.pacing;
  if (pacing.framesPerSecond <= 0) return;
  const double wait = secondsToNextFrame(pacing, secondsNow());
  // The flip or the vertical blank waits for the refresh itself: wake half
  // a refresh early, so that a clock running a little apart from the
  // display's still lands on the refresh the frame is due at.
  const double early = pacing.refreshHz > 0 ? 0.5 / pacing.refreshHz : 0;
  if (wait > early) sleepFor(wait - early);
}

void frameFlipped() {
  ClockPacing& pacing = windowsScreen.pacing;
  if (pacing.framesPerSecond > 0 && !pacing.running) frameShown(pacing, secondsNow());
}

void endFramePacing() {
  WindowsScreen& screen = windowsScreen;
  if (screen.frameTimer != nullptr) CloseHandle(screen.frameTimer);
  screen.frameTimer = nullptr;
  screen.pacing = ClockPacing{};
}
