// The steps every frame takes to the screen, whatever the platform: the
// buffer given back and the frame made ready (the platform follows its
// window and scales where it scales itself; where it does not, the picture
// is scaled here into the buffer it shows), the frame's turn by the
// program's rate, shown at a refresh the display counts or by the clock,
// waited for until it is on the screen at a latency of one frame, and what
// the platform learnt of the frames' way fed to the schedule.
#include <algorithm>

#include "frame/frame.h"
#include "report/report.h"

namespace {

void forgetDrawnAreas(DisplayState& state) {
  for (DrawnArea& area : state.drawnArea) {
    area.known = false;
  }
}

void absorbFrameNews(DisplayState& state) {
  FrameNews news{};
  takeFrameNews(*state.platform, news);
  FrameSchedule& schedule = state.schedule;
  for (int i = 0; i < news.count; ++i) {
    const FrameNews::Item& item = news.items[i];
    switch (item.kind) {
      case FrameNews::Kind::shown:
        if (item.refresh != 0) {
          frameShownAtRefresh(schedule, item.refresh, item.nanos, item.atRefresh);
        } else {
          frameShownAtInstant(schedule, item.nanos);
        }
        break;
      case FrameNews::Kind::lost:
        forgetFramesOnTheirWay(schedule.late);
        break;
      case FrameNews::Kind::displayChanged:
        // Frames are paced for the new display's refreshes.
        forgetShownRefresh(schedule);
        if (schedule.framesPerSecond > 0) {
          setScheduleRate(schedule, schedule.framesPerSecond, refreshRate(*state.platform));
        }
        break;
    }
  }
}

// After a frame was shown: at a latency of one frame, waits until it is on
// the screen and takes the news, so that the call returns knowing its
// refresh; at two, only looks at what is known (the next frame's steps
// take the news).
void settleShownFrame(DisplayState& state) {
  const bool onScreen = state.schedule.latency == 1;
  settleFrames(*state.platform, onScreen);
  if (onScreen) absorbFrameNews(state);
}

// A frame on the screen: the call returns the delay after the beginning of
// the frame's refresh. Where refreshes are counted, that is told by the
// refreshes known to have begun (a frame the server carried out at once
// precedes it); else it is the frame's reported instant, or now where none
// was reported.
void returnAfterDelay(DisplayState& state, FrameRoute route, std::int64_t shownBefore) {
  FrameSchedule& schedule = state.schedule;
  const std::int64_t now = clockNanos();
  const std::int64_t began =
      route == FrameRoute::byRefresh ? refreshBegan(schedule, schedule.lastShownRefresh) : -1;
  const std::int64_t shownAt = began >= 0                                    ? began
                               : schedule.lastShownNanos != shownBefore ? schedule.lastShownNanos
                                                                        : now;
  const std::int64_t returnAt =
      delayedReturnAt(schedule.delay, shownAt, schedule.late.late,
                      delayLimitNanos(schedule.refreshNanos, schedule.framesPerSecond));
  // The frame's refresh has begun, or begins within a refresh (a frame
  // carried out at once), so the wait is never longer than that and the
  // delay, whatever the refreshes' times said.
  const std::int64_t wait = std::min(returnAt - now, schedule.delay.nanos + schedule.refreshNanos);
  if (wait > 0) pauseNanos(*state.platform, wait);
  delayReturned(schedule.delay, clockNanos());
}

}  // namespace

void learnFrameNews(DisplayState& state, bool wait) {
  settleFrames(*state.platform, wait);
  absorbFrameNews(state);
}

void lockFrameBuffer(DisplayState& state) {
  // The frame before is off its way first: a buffer it may still be read
  // from is never handed out. What became of it reaches the schedule with
  // the news of the next frame's preparation, before that frame's turn.
  settleFrames(*state.platform, true);
  LockedBuffer locked{};
  if (!lockBackBuffer(*state.platform, locked)) {
    fatalError(state.platform, lockReport());
  }
  if (locked.contentLost) {
    forgetDrawnAreas(state);
  }
  state.lockedPixels = locked.pixels;
  state.lockedPitch = locked.pitch;
  state.lockedWidth = locked.width;
  state.lockedHeight = locked.height;
}

void presentLockedFrame(DisplayState& state) {
  PlatformScreen& screen = *state.platform;
  FrameSchedule& schedule = state.schedule;
  const std::int64_t given = clockNanos();
  delayFrameGiven(schedule.delay, given);
  const std::int64_t shownBefore = schedule.lastShownNanos;
  const FrameWay way = prepareFrame(screen);
  state.lockedPixels = nullptr;
  schedule.refreshNanos = way.refreshNanos;
  // The news since the frame before was shown, and of this one's
  // preparation (the window's events), taken once, before its turn.
  absorbFrameNews(state);
  bool swapped = way.swapped;
  const bool shown = way.route == FrameRoute::byRefresh || way.route == FrameRoute::byClock;
  if (shown) scaleInto(way.scale, state.scaleColumns);
  switch (way.route) {
    case FrameRoute::dropped:
      break;
    case FrameRoute::unshown:
      // Found with nothing to show it on, the frame waits from when it was
      // given.
      pauseNanos(screen, unshownTurnIn(schedule, given));
      unshownFrameDropped(schedule, clockNanos());
      break;
    case FrameRoute::byRefresh: {
      const std::uint64_t target = refreshTarget(schedule, given);
      frameGivenAt(schedule, target, refreshInProgress(screen));
      // A delayed frame comes late in its refresh: it must not wait a
      // whole refresh more where the display's count already took that
      // refresh for begun.
      const bool lateAtOnce = target != 0 && delayActive(schedule.delay);
      swapped = showFrame(screen, target, lateAtOnce, longestTurnMs(schedule));
      settleShownFrame(state);
      break;
    }
    case FrameRoute::byClock:
      pauseNanos(screen, clockTurnIn(schedule, given, clockNanos(), way.waitsForRefresh));
      swapped = showFrame(screen, 0, false, longestTurnMs(schedule));
      settleShownFrame(state);
      if (!way.shownReported) frameShownUnseen(schedule, clockNanos());
      break;
  }
  if (shown && schedule.latency == 1 && delayActive(schedule.delay)) {
    returnAfterDelay(state, way.route, shownBefore);
  }
  if (swapped) {
    state.backBufferIndex ^= 1;
  } else {
    // Whether the buffers were swapped is unknown: so is what each holds.
    forgetDrawnAreas(state);
  }
}
