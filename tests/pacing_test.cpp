#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/pacing.h"
#include "frame/schedule.h"

namespace {

// The refreshes that `frames` frames land on when every frame is ready as
// soon as the one before it has been shown.
std::vector<std::uint64_t> shownAt(double framesPerSecond, double refreshHz, int frames) {
  FramePacing pacing;
  setFramePacing(pacing, framesPerSecond, refreshHz);
  std::vector<std::uint64_t> refreshes;
  std::uint64_t next = 100;
  for (int i = 0; i < frames; ++i) {
    const std::uint64_t shown = dueRefresh(pacing, next);
    EXPECT_GE(shown, next);
    refreshes.push_back(shown);
    next = shown + 1;
  }
  return refreshes;
}

struct RateCase {
  double framesPerSecond, refreshHz;
  std::uint64_t shortestGap, longestGap;
};

class FrameRates : public ::testing::TestWithParam<RateCase> {};

// Over many frames the rate is the program's, and no gap strays from the
// ideal spacing by a refresh or more.
TEST_P(FrameRates, AverageTheRateWithEvenGaps) {
  const RateCase c = GetParam();
  const int frames = 601;
  const std::vector<std::uint64_t> at = shownAt(c.framesPerSecond, c.refreshHz, frames);
  std::uint64_t shortest = ~std::uint64_t{0}, longest = 0;
  for (int i = 1; i < frames; ++i) {
    const std::uint64_t gap = at[i] - at[i - 1];
    shortest = std::min(shortest, gap);
    longest = std::max(longest, gap);
  }
  EXPECT_EQ(shortest, c.shortestGap);
  EXPECT_EQ(longest, c.longestGap);
  const double seconds = static_cast<double>(at.back() - at.front()) / c.refreshHz;
  const double rate = (frames - 1) / seconds;
  const double expected = std::min(c.framesPerSecond, c.refreshHz);
  EXPECT_NEAR(rate, expected, expected * 0.002);
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameRates,
                         ::testing::Values(RateCase{60, 144, 2, 3}, RateCase{50, 144, 2, 3},
                                           RateCase{100, 144, 1, 2}, RateCase{30, 60, 2, 2},
                                           RateCase{20, 60, 3, 3}, RateCase{45, 60, 1, 2},
                                           RateCase{60, 60, 1, 1}, RateCase{1000, 60, 1, 1},
                                           RateCase{144, 144, 1, 1}));

TEST(FramePacing, SixtyOnOneHundredFortyFourAlternatesTwoAndThree) {
  const std::vector<std::uint64_t> at = shownAt(60, 144, 6);
  const std::vector<std::uint64_t> expected = {100, 102, 105, 107, 110, 112};
  EXPECT_EQ(at, expected);
}

TEST(FramePacing, NoRateOrNoKnownRefreshShowsEveryFrameAtTheNextRefresh) {
  for (const auto& [rate, hz] : {std::pair{0.0, 60.0}, std::pair{30.0, 0.0}}) {
    FramePacing pacing;
    setFramePacing(pacing, rate, hz);
    EXPECT_EQ(dueRefresh(pacing, 7), 7u);
    EXPECT_EQ(dueRefresh(pacing, 8), 8u);
  }
}

// A frame that misses its refresh by less than a frame's worth is shown at
// once, and the next one is on time again: the rate holds.
TEST(FramePacing, AFrameLateByARefreshKeepsTheSchedule) {
  FramePacing pacing;
  setFramePacing(pacing, 30, 60);
  EXPECT_EQ(dueRefresh(pacing, 10), 10u);
  EXPECT_EQ(dueRefresh(pacing, 13), 13u);  // due at 12
  EXPECT_EQ(dueRefresh(pacing, 14), 14u);
  EXPECT_EQ(dueRefresh(pacing, 15), 16u);
}

// Late by more than a frame: the schedule starts again from the late
// frame, so no stretch of frames runs faster than the rate.
TEST(FramePacing, FramesLateByMoreThanAFrameAreNotMadeUp) {
  FramePacing pacing;
  setFramePacing(pacing, 30, 60);
  EXPECT_EQ(dueRefresh(pacing, 10), 10u);
  EXPECT_EQ(dueRefresh(pacing, 15), 15u);  // due at 12
  EXPECT_EQ(dueRefresh(pacing, 16), 17u);
  EXPECT_EQ(dueRefresh(pacing, 18), 19u);
}

// A frame that comes far after its due refresh (a stall) is shown at once,
// and the ones after it keep the spacing from there instead of bunching up
// to catch up.
TEST(FramePacing, ALateFrameRestartsTheScheduleFromItself) {
  FramePacing pacing;
  setFramePacing(pacing, 30, 60);
  EXPECT_EQ(dueRefresh(pacing, 10), 10u);
  EXPECT_EQ(dueRefresh(pacing, 11), 12u);
  EXPECT_EQ(dueRefresh(pacing, 30), 30u);  // late: due at 14
  EXPECT_EQ(dueRefresh(pacing, 31), 32u);
  EXPECT_EQ(dueRefresh(pacing, 33), 34u);
}

// Where the refresh a frame was shown at is only learnt afterwards, and the
// next frame's earliest refresh is reckoned from it: a frame shown a whole
// frame late restarts the schedule from itself, so the frame after it keeps
// the spacing; one shown less than a frame late is made up by the next. The
// first frame is shown at 100, the second due at 102 (30 frames a second at
// 60 Hz: 2 refreshes apart; 60 at 144 Hz: 2.4 apart, so 2 late is made up
// and 3 late restarts).
TEST(FramePacing, AFrameReportedShownLateSetsTheNextOneFromIt) {
  struct Case {
    double framesPerSecond, refreshHz;
    std::uint64_t shown;  // the second frame
    std::uint64_t third, fourth;
  };
  for (const Case c : {Case{30, 60, 101, 104, 106}, Case{30, 60, 102, 104, 106},
                       Case{30, 60, 103, 104, 106}, Case{30, 60, 104, 106, 108},
                       Case{30, 60, 105, 107, 109}, Case{30, 60, 120, 122, 124},
                       Case{60, 144, 102, 105, 107}, Case{60, 144, 104, 105, 107},
                       Case{60, 144, 105, 107, 110}}) {
    FramePacing pacing;
    setFramePacing(pacing, c.framesPerSecond, c.refreshHz);
    ASSERT_EQ(dueRefresh(pacing, 100), 100u);
    noteShownRefresh(pacing, 100);
    ASSERT_EQ(dueRefresh(pacing, 101), 102u);
    noteShownRefresh(pacing, c.shown);
    const std::uint64_t third = dueRefresh(pacing, c.shown + 1);
    noteShownRefresh(pacing, third);
    const std::uint64_t fourth = dueRefresh(pacing, third + 1);
    const std::string where = std::to_string(c.framesPerSecond) + " a second at " +
                              std::to_string(c.refreshHz) + " Hz, the second frame shown at " +
                              std::to_string(c.shown);
    EXPECT_EQ(third, c.third) << where;
    EXPECT_EQ(fourth, c.fourth) << where;
  }
}

TEST(FramePacing, ANewRateStartsAfreshAtTheNextFrame) {
  FramePacing pacing;
  setFramePacing(pacing, 20, 60);
  EXPECT_EQ(dueRefresh(pacing, 5), 5u);
  EXPECT_EQ(dueRefresh(pacing, 6), 8u);
  setFramePacing(pacing, 30, 60);
  EXPECT_EQ(dueRefresh(pacing, 9), 9u);
  EXPECT_EQ(dueRefresh(pacing, 10), 11u);
}

}  // namespace

namespace {

// A program that takes `work` seconds per frame, on a clock paced display.
std::vector<double> clockFrames(double framesPerSecond, double refreshHz, int frames,
                                double work) {
  ClockPacing pacing;
  setClockPacing(pacing, framesPerSecond, refreshHz);
  std::vector<double> shown;
  double now = 1000.25;
  for (int i = 0; i < frames; ++i) {
    now += secondsToNextFrame(pacing, now);
    frameShown(pacing, now);
    shown.push_back(now);
    now += work;
  }
  return shown;
}

struct ClockCase {
  double framesPerSecond, refreshHz, work, expectedRate;
};

class ClockRates : public ::testing::TestWithParam<ClockCase> {};

// Frames land on the refreshes' grid and average the program's rate (the
// refresh rate when the program asks for more, or for none it can meet).
TEST_P(ClockRates, LandOnRefreshesAtTheRate) {
  const ClockCase c = GetParam();
  const int frames = 301;
  const std::vector<double> at = clockFrames(c.framesPerSecond, c.refreshHz, frames, c.work);
  const double rate = (frames - 1) / (at.back() - at.front());
  EXPECT_NEAR(rate, c.expectedRate, c.expectedRate * 0.005);
  const double tick = 1 / (c.refreshHz > 0 ? c.refreshHz : c.framesPerSecond);
  for (double t : at) {
    const double refreshes = (t - at.front()) / tick;
    EXPECT_NEAR(refreshes, std::round(refreshes), 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, ClockRates,
                         ::testing::Values(ClockCase{60, 144, 0.001, 60},
                                           ClockCase{30, 60, 0.001, 30},
                                           ClockCase{1000, 60, 0.001, 60},
                                           ClockCase{25, 0, 0.001, 25},
                                           // 12 ms of work: 45 a second still fits
                                           ClockCase{45, 60, 0.012, 45}));

// Sleeps that end a little before the refresh they waited for (timers
// round) must not let the next frame take the same refresh.
TEST(ClockPacing, AWaitThatEndsEarlyStillUsesItsRefresh) {
  for (double refreshHz : {0.0, 60.0}) {
    ClockPacing pacing;
    setClockPacing(pacing, 60, refreshHz);
    double now = 50;
    frameShown(pacing, now);
    const double first = now;
    for (int i = 0; i < 60; ++i) {
      now += secondsToNextFrame(pacing, now) - 0.0004;
    }
    EXPECT_NEAR(now - first, 1.0, 0.001) << refreshHz;
  }
}

TEST(ClockPacing, NoRateNeverWaits) {
  ClockPacing pacing;
  setClockPacing(pacing, 0, 60);
  EXPECT_EQ(secondsToNextFrame(pacing, 5), 0);
  EXPECT_EQ(secondsToNextFrame(pacing, 5.001), 0);
}

TEST(LateFrames, TheRefreshInProgressIsEstimatedToTheNearest) {
  struct Case {
    double nowUs;
    std::uint64_t expected;
  };
  // Refresh 100 at 1000 us, 16 ms apart.
  for (const Case c : {Case{1000, 100}, Case{1500, 100}, Case{8999, 100}, Case{9001, 101},
                       Case{17000, 101}, Case{1000 + 16000 * 60, 160}, Case{500, 100}}) {
    EXPECT_EQ(refreshAt(100, 1000, c.nowUs, 16000), c.expected) << c.nowUs;
  }
  EXPECT_EQ(refreshAt(100, 1000, 50000, 0), 100u) << "no period known";
}

TEST(LateFrames, AFrameIsLateWhenShownARefreshOrMoreAfterItsDueOne) {
  struct Frame {
    std::uint64_t target, current;  // as given
    int shownBefore;                // frames on their way shown before this one is given
    std::uint64_t shown;            // -1 in the list: not shown before the next is given
  };
  struct Case {
    const char* what;
    std::vector<Frame> frames;
    std::uint64_t late;
  };
  const Case cases[] = {
      {"at the next refresh each time", {{0, 100, 0, 101}, {0, 101, 1, 102}, {0, 102, 1, 103}}, 0},
      {"a refresh missed", {{0, 100, 0, 101}, {0, 101, 1, 103}}, 1},
      {"at its turn of the program's rate", {{110, 100, 0, 110}, {112, 110, 1, 112}}, 0},
      {"after its turn", {{110, 100, 0, 111}}, 1},
      {"the refresh in progress unknown: never late", {{0, 0, 0, 150}}, 0},
      // Latency 2: the second is given before the first is shown and is due
      // the refresh after it.
      {"waiting behind the frame before", {{0, 100, 0, 101}, {0, 100, 0, 102}}, 0},
      {"behind the frame before and a refresh late", {{0, 100, 0, 101}, {0, 100, 0, 103}}, 1},
  };
  for (const Case& c : cases) {
    LateFrames late;
    std::vector<std::uint64_t> shownLater;
    for (const Frame& f : c.frames) {
      // Frames given before this one that are shown now.
      for (int i = 0; i < f.shownBefore && !shownLater.empty(); ++i) {
        frameShownAt(late, shownLater.front());
        shownLater.erase(shownLater.begin());
      }
      frameGiven(late, f.target, f.current);
      shownLater.push_back(f.shown);
    }
    for (std::uint64_t shown : shownLater) frameShownAt(late, shown);
    EXPECT_EQ(late.late, c.late) << c.what;
    EXPECT_EQ(late.onTheirWay, 0) << c.what;
  }
}

TEST(LateFrames, FramesForgottenOnTheirWayNeitherCountNorShiftTheOthers) {
  LateFrames late;
  frameGiven(late, 0, 100);
  frameGiven(late, 0, 100);  // due at 102
  forgetFramesOnTheirWay(late);
  frameShownAt(late, 200);  // a stray completion: nothing on its way
  EXPECT_EQ(late.late, 0u);
  frameGiven(late, 0, 300);
  frameShownAt(late, 301);
  EXPECT_EQ(late.late, 0u) << "due after the refresh in progress, not after the forgotten ones";
  frameGiven(late, 0, 301);
  frameShownAt(late, 305);
  EXPECT_EQ(late.late, 1u);
}

// A frame due from `due` and shown at `shown`, on refreshes `period` apart,
// as the frame steps feed the schedule where refreshes are timed.
void noteShown(FrameSchedule& schedule, std::int64_t due, std::int64_t shown, std::int64_t period) {
  schedule.refreshNanos = period;
  schedule.clockDue = due;
  frameShownAtInstant(schedule, shown);
}

struct Judged {
  std::int64_t previous, due, shown, period;
  bool late;
};

class FrameJudged : public ::testing::TestWithParam<Judged> {};

// Refreshes of 1000 ns: a frame is late when shown a refresh or more after
// the refresh it was due at, the first after the one in progress when it
// was due and after the frame before's. `previous`: when the frame before,
// due half a refresh before, was shown (-1: none).
TEST_P(FrameJudged, LateOnlyWhenShownARefreshOrMoreAfterItsOwn) {
  const Judged c = GetParam();
  FrameSchedule frames;
  if (c.previous >= 0) {
    noteShown(frames, c.previous - c.period / 2, c.previous, c.period);
    ASSERT_EQ(frames.late.late, 0u) << "the frame before was on time";
  }
  noteShown(frames, c.due, c.shown, c.period);
  EXPECT_EQ(frames.late.late, c.late ? 1u : 0u);
  EXPECT_EQ(frames.lastShownNanos, c.shown);
}

// A run of frames at 1000 ns refreshes, each given `given` into the refresh
// after the one the frame before was shown at: none is late while each is
// shown at its refresh, however long the run; each one shown a refresh
// later is, once.
TEST(FramesJudged, ARunCountsEachFrameShownARefreshLate) {
  FrameSchedule frames;
  std::int64_t shown = 5000;
  noteShown(frames, shown - 400, shown, 1000);
  for (int frame = 1; frame <= 200; ++frame) {
    const bool late = frame % 50 == 0;
    const std::int64_t due = shown + 300;
    shown += late ? 2000 : 1000;
    noteShown(frames, due, shown, 1000);
    ASSERT_EQ(frames.late.late, static_cast<std::uint64_t>(frame / 50)) << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameJudged,
    ::testing::Values(
        // Given just after the frame before showed, or early in a refresh.
        Judged{0, 10, 1000, 1000, false}, Judged{0, 10, 2000, 1000, true},
        Judged{0, 400, 1000, 1000, false}, Judged{0, 400, 2000, 1000, true},
        // Given at a refresh's end: within the clocks' jitter of the next
        // one, it is counted as given in that.
        Judged{0, 990, 1000, 1000, false}, Judged{0, 990, 2000, 1000, false},
        Judged{0, 990, 3000, 1000, true},
        // Due at its turn at the program's rate: a refresh before it.
        Judged{0, 1000, 2000, 1000, false}, Judged{0, 1000, 3000, 1000, true},
        Judged{0, 2000, 3000, 1000, false},
        // Given before the frame before showed (latency 2).
        Judged{1000, 500, 2000, 1000, false}, Judged{1000, 500, 3000, 1000, true},
        // The first frame, or one after a pause: a quarter refresh of leeway.
        Judged{-1, 0, 900, 1000, false}, Judged{-1, 0, 1200, 1000, false},
        Judged{-1, 0, 1300, 1000, true}, Judged{0, 40000, 40900, 1000, false},
        Judged{0, 40000, 41300, 1000, true},
        // An unknown refresh: nothing to count in.
        Judged{0, 0, 5000, 0, false}));

}  // namespace
