#include "schedule.h"

#include <cmath>

namespace {

constexpr double nanosPerSecond = 1e9;

double seconds(std::int64_t nanos) { return static_cast<double>(nanos) / nanosPerSecond; }

std::int64_t nanos(double seconds) { return std::llround(seconds * nanosPerSecond); }

}  // namespace

void setScheduleRate(FrameSchedule& s, double framesPerSecond, double refreshHz) {
  s.framesPerSecond = framesPerSecond;
  setFramePacing(s.byRefresh, framesPerSecond, refreshHz);
  setClockPacing(s.byClock, framesPerSecond, refreshHz);
}

void forgetShownRefresh(FrameSchedule& s) {
  s.lastShownRefresh = 0;
  s.begunRefresh = 0;
}

std::int64_t refreshBegan(const FrameSchedule& s, std::uint64_t refresh) {
  if (s.begunRefresh == 0 || s.refreshNanos <= 0 || refresh == 0) return -1;
  const auto refreshes = static_cast<std::int64_t>(refresh - s.begunRefresh);
  return s.begunNanos + refreshes * s.refreshNanos;
}

std::uint64_t refreshTarget(FrameSchedule& s, std::int64_t now) {
  if (s.lastShownRefresh == 0) return 0;
  if (s.byRefresh.refreshesPerFrame > 1) return dueRefresh(s.byRefresh, s.lastShownRefresh + 1);
  const std::int64_t began = refreshBegan(s, s.lastShownRefresh);
  // A refresh that began later than now is one the times misplace.
  if (!delayActive(s.delay) || began < 0 || now < began - s.refreshNanos) return 0;
  if (now < began) return s.lastShownRefresh + 1;
  // Long after the newest frame (a stall): the display's next refresh.
  if (now - began > 64 * s.refreshNanos) return 0;
  // The refreshes begun since the newest one shown.
  return s.lastShownRefresh + 1 + static_cast<std::uint64_t>((now - began) / s.refreshNanos);
}

void frameGivenAt(FrameSchedule& s, std::uint64_t target, std::uint64_t current) {
  frameGiven(s.late, target, current);
}

void frameShownAtRefresh(FrameSchedule& s, std::uint64_t refresh, std::int64_t nanos,
                         bool atRefresh) {
  // Late completions in a row that move the refreshes' beginnings.
  constexpr int misfitsToMove = 8;
  const std::int64_t began = refreshBegan(s, refresh);
  const std::int64_t period = s.refreshNanos;
  bool anchor = false;
  if (atRefresh) {
    // At its refresh, a clock a little apart: the beginnings follow it.
    // Far from where they were taken to be: only several in a row move them.
    const bool near = began >= 0 && nanos >= began - period / 4 && nanos <= began + period / 4;
    anchor = began < 0 || near || ++s.begunMisfits >= misfitsToMove;
  }
  // A frame carried out at once tells nothing of when its refresh began.
  if (anchor) {
    s.begunRefresh = refresh;
    s.begunNanos = nanos;
    s.begunMisfits = 0;
  }
  s.lastShownRefresh = refresh;
  s.lastShownNanos = nanos;
  noteShownRefresh(s.byRefresh, refresh);
  frameShownAt(s.late, refresh);
}

std::int64_t clockTurnIn(FrameSchedule& s, std::int64_t given, std::int64_t now,
                         bool waitsForRefresh) {
  s.clockDue = given;
  if (s.byClock.framesPerSecond <= 0) return 0;
  const double wait = secondsToNextFrame(s.byClock, seconds(now));
  if (wait <= 0) return 0;
  const double refresh = s.byClock.refreshHz > 0 ? 1 / s.byClock.refreshHz : 0;
  // Due at the refresh that ends the wait: the first after an instant a
  // refresh before it.
  s.clockDue = now + nanos(wait - refresh);
  if (!waitsForRefresh) return nanos(wait);
  return wait > refresh / 2 ? nanos(wait - refresh / 2) : 0;
}

void frameShownAtInstant(FrameSchedule& s, std::int64_t shown) {
  // Refreshes are numbered from a grid: a refresh whose instant is known.
  // A grid older than this many refreshes is put anew, as the clocks drift.
  constexpr std::int64_t recentRefreshes = 32;
  // A new grid's number: refreshes before it, back to the frame's due
  // instant, stay above 0 (LateFrames' "unknown").
  constexpr std::uint64_t newGrid = std::uint64_t{1} << 32;
  const std::int64_t due = s.clockDue;
  const std::int64_t period = s.refreshNanos;
  s.lastShownNanos = shown;
  frameShown(s.byClock, seconds(shown));
  if (period <= 0) {
    s.gridAt = -1;
    return;
  }
  if (s.gridAt < 0 || due - s.gridAt >= recentRefreshes * period) {
    // A new grid, a quarter refresh after the frame: a frame seen a little
    // after its refresh is then late only when shown more than a refresh
    // and a quarter after it was due.
    forgetFramesOnTheirWay(s.late);
    s.gridAt = shown + period / 4;
    s.gridRefresh = newGrid;
  }
  // The refresh at an instant: the grid's refreshes since, to the nearest,
  // as refreshAt counts them (the clocks' jitter around a refresh errs
  // towards the later one); before the grid's too.
  const auto refreshOf = [&s, period](std::int64_t at) {
    const double since = static_cast<double>(at - s.gridAt) / static_cast<double>(period);
    return s.gridRefresh + static_cast<std::uint64_t>(std::llround(since));
  };
  frameGiven(s.late, 0, refreshOf(due));
  const std::uint64_t shownRefresh = refreshOf(shown);
  frameShownAt(s.late, shownRefresh);
  s.gridAt = shown;
  s.gridRefresh = shownRefresh;
}

void frameShownUnseen(FrameSchedule& s, std::int64_t now) { frameShown(s.byClock, seconds(now)); }

std::int64_t unshownTurnIn(FrameSchedule& s, std::int64_t now) {
  const double hz =
      s.refreshNanos > 0 ? nanosPerSecond / static_cast<double>(s.refreshNanos) : 60;
  const double rate = s.framesPerSecond > 0 ? s.framesPerSecond : hz;
  if (s.unshown.framesPerSecond != rate) setClockPacing(s.unshown, rate, 0);
  const double wait = secondsToNextFrame(s.unshown, seconds(now));
  return wait > 0 ? nanos(wait) : 0;
}

void unshownFrameDropped(FrameSchedule& s, std::int64_t now) { frameShown(s.unshown, seconds(now)); }

int longestTurnMs(const FrameSchedule& s) {
  return s.framesPerSecond > 0 ? static_cast<int>(std::ceil(1000 / s.framesPerSecond)) : 0;
}
