// The display's refresh rate, frames at a rate of the program's choosing by
// the clock between vertical blanks, frame latency, and when frames reached
// the screen.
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

void setFrameRate(PlatformScreen& screen, double framesPerSecond) {
  setClockPacing(screen.pacing, framesPerSecond, refreshRate(screen));
}

std::int64_t waitForFrameTurn(PlatformScreen& screen, std::int64_t given) {
  ClockPacing& pacing = screen.pacing;
  if (pacing.framesPerSecond <= 0 || screen.interrupted) return given;
  const std::int64_t now = nanosNow();
  const double wait = secondsToNextFrame(pacing, static_cast<double>(now) / 1e9);
  // The flip or the vertical blank waits for the refresh itself: wake half
  // a refresh early, so that a clock running a little apart from the
  // display's still lands on the refresh the frame is due at.
  const double refresh = pacing.refreshHz > 0 ? 1 / pacing.refreshHz : 0;
  if (wait <= 0) return given;
  if (wait > refresh / 2) sleepFor(screen, wait - refresh / 2);
  return now + std::llround((wait - refresh) * 1e9);
}

void waitForUnshownFrameTurn(PlatformScreen& screen) {
  if (screen.interrupted) return;
  const double hz = screen.refreshNanos > 0 ? 1e9 / static_cast<double>(screen.refreshNanos) : 60;
  const double rate = screen.pacing.framesPerSecond > 0 ? screen.pacing.framesPerSecond : hz;
  if (screen.unshown.framesPerSecond != rate) setClockPacing(screen.unshown, rate, 0);
  const double wait = secondsToNextFrame(screen.unshown, static_cast<double>(nanosNow()) / 1e9);
  if (wait > 0) sleepFor(screen, wait);
  frameShown(screen.unshown, static_cast<double>(nanosNow()) / 1e9);
}

void noteFrameShown(PlatformScreen& screen, std::int64_t due, std::int64_t shown) {
  noteShown(screen.shown, due, shown, screen.refreshNanos);
  ClockPacing& pacing = screen.pacing;
  if (pacing.framesPerSecond > 0 && !pacing.running) {
    frameShown(pacing, static_cast<double>(shown) / 1e9);
  }
}

void endFramePacing(PlatformScreen& screen) {
  if (screen.frameTimer != nullptr) CloseHandle(screen.frameTimer);
  screen.frameTimer = nullptr;
  screen.pacing = ClockPacing{};
  screen.unshown = ClockPacing{};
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

void noteShown(ShownFrames& frames, std::int64_t due, std::int64_t shown, std::int64_t period) {
  constexpr std::int64_t recentRefreshes = 32;
  // A new grid's number: refreshes before it, back to the frame's due
  // instant, stay above 0 (LateFrames' "unknown").
  constexpr std::uint64_t newGrid = std::uint64_t{1} << 32;
  frames.last = shown;
  if (period <= 0) {
    frames.gridAt = -1;
    return;
  }
  if (frames.gridAt < 0 || due - frames.gridAt >= recentRefreshes * period) {
    forgetFramesOnTheirWay(frames.late);
    frames.gridAt = shown + period / 4;
    frames.gridRefresh = newGrid;
  }
  // The refresh at an instant: the grid's refreshes since, to the nearest,
  // as refreshAt counts them (the clocks' jitter around a refresh errs
  // towards the later one); before the grid's too.
  const auto refreshOf = [&](std::int64_t at) {
    const double since = static_cast<double>(at - frames.gridAt) / static_cast<double>(period);
    return frames.gridRefresh + static_cast<std::uint64_t>(std::llround(since));
  };
  frameGiven(frames.late, 0, refreshOf(due));
  const std::uint64_t shownRefresh = refreshOf(shown);
  frameShownAt(frames.late, shownRefresh);
  frames.gridAt = shown;
  frames.gridRefresh = shownRefresh;
}

void setFrameLatency(PlatformScreen& screen, int frames) { screen.frameLatency = frames; }

std::int64_t lastShownNanos(PlatformScreen& screen) {
  settleFlip(screen, false);
  return screen.shown.last;
}

std::uint64_t lateFrames(PlatformScreen& screen) {
  settleFlip(screen, false);
  return screen.shown.late.late;
}
