// The display's refresh rate, the clock and the pauses between frames, and
// what was learnt of when frames reached the screen.
#include <algorithm>
#include <cmath>

#include "windows_screen.h"

namespace {

// Asks Windows for a timer of the system's finest resolution where it has
// one (Windows 10 1803 and later): a plain timer waits in whole ticks of
// the scheduler, 15.6 ms by default.
constexpr DWORD highResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr std::int64_t nanosPerSecond = 1000000000;

// Sleeps for `seconds`, on the high-resolution timer where there is one,
// or until the screen's waits are interrupted.
void sleepFor(PlatformScreen& screen, double seconds) {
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
    const HANDLE ends[2] = {screen.frameTimer, screen.interruptEvent};
    WaitForMultipleObjects(2, ends, FALSE, INFINITE);
  } else {
    WaitForSingleObject(screen.interruptEvent, static_cast<DWORD>(seconds * 1000));
  }
}

}  // namespace

std::int64_t countToNanos(std::int64_t count, std::int64_t frequency) {
  if (frequency <= 0) return 0;
  return count / frequency * nanosPerSecond + count % frequency * nanosPerSecond / frequency;
}

std::int64_t nanosNow() {
  LARGE_INTEGER count{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return countToNanos(count.QuadPart, frequency.QuadPart);
}

double refreshRate(PlatformScreen& screen) {
  DWORD hz = 0;
  // DirectDraw's answer is the mode in force: the full-screen mode, or the
  // desktop's for a screen in a window. 0 and 1 mean the hardware's default.
  double rate = 0;
  if (screen.directDraw != nullptr && screen.directDraw->GetMonitorFrequency(&hz) == DD_OK &&
      hz > 1) {
    rate = hz;
  } else {
    DEVMODEA settings{};
    settings.dmSize = sizeof settings;
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &settings) &&
        settings.dmDisplayFrequency > 1) {
      rate = settings.dmDisplayFrequency;
    }
  }
  // Late frames are counted in refreshes of the rate last asked for.
  screen.refreshNanos = rate > 0 ? static_cast<std::int64_t>(std::llround(1e9 / rate)) : 0;
  return rate;
}

std::int64_t clockNanos() { return nanosNow(); }

void pauseNanos(PlatformScreen& screen, std::int64_t nanos) {
  if (nanos > 0 && !screen.interrupted) sleepFor(screen, static_cast<double>(nanos) / 1e9);
}

std::uint64_t refreshInProgress(PlatformScreen&) { return 0; }

void frameReachedScreen(PlatformScreen& screen, std::int64_t at) {
  screen.lastShown = at;
  screen.news.add(FrameNews::Kind::shown, 0, at);
}

void takeFrameNews(PlatformScreen& screen, FrameNews& news) {
  news = screen.news;
  screen.news.count = 0;
}

void endFramePacing(PlatformScreen& screen) {
  if (screen.frameTimer != nullptr) CloseHandle(screen.frameTimer);
  screen.frameTimer = nullptr;
}

std::int64_t flipShownAt(std::int64_t previous, std::int64_t period, std::int64_t asked,
                         std::int64_t found) {
  if (period <= 0) return found;
  std::int64_t refresh = asked + period;
  if (previous >= 0 && previous <= asked) {
    refresh = previous + ((asked - previous) / period + 1) * period;
  }
  return std::min(refresh, found);
}
