// The frame delay's rules: its limit, a delay set, a delay learnt from a
// loop's render times and misses, and the refresh a delayed frame is
// presented for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/delay.h"
#include "frame/schedule.h"

namespace {

constexpr std::int64_t ms = 1'000'000;

TEST(FrameDelayLimit, IsARefreshOrAFramesTurnBelowTheRefreshRate) {
  struct Case {
    std::int64_t refresh;
    double framesPerSecond;
    std::int64_t limit;
  } cases[] = {
      {16'666'667, 0, 16'666'667},   // every refresh
      {16'666'667, 30, 33'333'333},  // every second refresh: a frame's turn
      {16'666'667, 120, 16'666'667}, // above the refresh rate: every refresh
      {6'944'444, 60, 16'666'667},   // 60 a second at 144 Hz
      {0, 30, 0},                    // unknown refresh
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delayLimitNanos(c.refresh, c.framesPerSecond), c.limit)
        << c.refresh << " " << c.framesPerSecond;
  }
}

TEST(FixedFrameDelay, ReturnsThatLongAfterTheRefreshAndKeepsInsideALimitThatShrank) {
  FrameDelay delay;
  EXPECT_FALSE(delayActive(delay));
  setFixedDelay(delay, 10 * ms);
  EXPECT_TRUE(delayActive(delay));
  EXPECT_EQ(delayedReturnAt(delay, 1000 * ms, 0, 16'666'667), 1010 * ms);
  // Now at 144 Hz: the frame must still make the next refresh.
  const std::int64_t at = delayedReturnAt(delay, 2000 * ms, 0, 6'944'444);
  EXPECT_GT(at, 2000 * ms);
  EXPECT_LT(at, 2000 * ms + 6'944'444 - ms);
  setFixedDelay(delay, 0);
  EXPECT_FALSE(delayActive(delay));
}

// A loop on a display of `refresh`: the call returns at the delay after its
// frame's refresh, the program draws for render(frame), and its frame is
// shown at the first refresh after it was given (a frame given later than
// the refresh after the one before is late).
struct Loop {
  explicit Loop(std::int64_t refreshNanos) : refresh(refreshNanos) {}
  std::int64_t refresh;
  FrameDelay delay;
  std::int64_t shown = 0;
  std::uint64_t late = 0;
  std::vector<std::int64_t> latency;  // from each return to its frame's refresh
  std::vector<bool> missed;

  void run(int frames, std::int64_t render) {
    for (int i = 0; i < frames; ++i) {
      const std::int64_t returned = delayedReturnAt(delay, shown, late, refresh);
      delayReturned(delay, returned);
      const std::int64_t given = returned + render;
      delayFrameGiven(delay, given);
      const std::int64_t next = (given / refresh + 1) * refresh;
      const bool miss = next > shown + refresh;
      late += miss ? 1 : 0;
      missed.push_back(miss);
      latency.push_back(next - returned);
      shown = next;
    }
  }
  int missesIn(std::size_t from, std::size_t to) const {
    return static_cast<int>(std::count(missed.begin() + from, missed.begin() + to, true));
  }
};

class LearntFrameDelay : public ::testing::TestWithParam<std::int64_t> {};

// Within a second the input read at each return is on the screen within
// the render time and 4 ms, every frame at the next refresh.
TEST_P(LearntFrameDelay, SettlesWithinASecondToTheRenderAndAMargin) {
  const std::int64_t refresh = GetParam();
  const int second = static_cast<int>(1'000'000'000 / refresh);
  for (const std::int64_t render : {1 * ms, 2 * ms, 5 * ms}) {
    if (render + 2 * ms > refresh) continue;
    Loop loop(refresh);
    setAutomaticDelay(loop.delay);
    loop.run(3 * second, render);
    for (std::size_t i = second; i < loop.latency.size(); ++i) {
      ASSERT_LE(loop.latency[i], render + 4 * ms) << "frame " << i << ", render " << render;
    }
    EXPECT_EQ(loop.missesIn(0, loop.missed.size()), 0) << render;
  }
}

// A render that grows is allowed for at once: at most one frame misses, and
// within 60 frames the latency is the new render's and a margin again.
TEST_P(LearntFrameDelay, AllowsAtOnceForARenderThatGrows) {
  const std::int64_t refresh = GetParam();
  const std::int64_t longer = std::min<std::int64_t>(7 * ms, refresh - 2 * ms);
  Loop loop(refresh);
  setAutomaticDelay(loop.delay);
  loop.run(120, 2 * ms);
  loop.run(120, longer);
  EXPECT_LE(loop.missesIn(120, 240), 1);
  for (std::size_t i = 180; i < 240; ++i) {
    ASSERT_LE(loop.latency[i], longer + 4 * ms) << "frame " << i;
  }
}

// A render that shrinks gives the delay back: within a second its latency
// is the short render's and a margin.
TEST_P(LearntFrameDelay, CreepsForwardWhenTheRenderShrinks) {
  const std::int64_t refresh = GetParam();
  const int second = static_cast<int>(1'000'000'000 / refresh);
  const std::int64_t longer = std::min<std::int64_t>(7 * ms, refresh - 2 * ms);
  Loop loop(refresh);
  setAutomaticDelay(loop.delay);
  loop.run(120, longer);
  loop.run(second, 1 * ms);
  EXPECT_LE(loop.latency.back(), 1 * ms + 4 * ms);
  EXPECT_EQ(loop.missesIn(120, loop.missed.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, LearntFrameDelay,
                         ::testing::Values(std::int64_t{16'666'667}, std::int64_t{6'944'444}),
                         [](const auto& test) {
                           return test.param > 10 * ms ? std::string("At60Hz")
                                                       : std::string("At144Hz");
                         });

// A frame that missed its refresh makes the next start earlier at once.
TEST(LearntFrameDelayMiss, BacksOffAtOnce) {
  FrameDelay delay;
  setAutomaticDelay(delay);
  const std::int64_t refresh = 16'666'667;
  std::int64_t at = delayedReturnAt(delay, 0, 0, refresh);
  for (int i = 1; i <= 30; ++i) {
    delayReturned(delay, at);
    delayFrameGiven(delay, at + 2 * ms);
    at = delayedReturnAt(delay, i * refresh, 0, refresh);
  }
  const std::int64_t before = delay.nanos;
  delayReturned(delay, at);
  delayFrameGiven(delay, at + 2 * ms);
  delayedReturnAt(delay, 32 * refresh, 1, refresh);  // shown a refresh late
  EXPECT_LE(delay.nanos, before - ms);
}

// With a delay, a frame is presented for the refresh after the newest one
// shown, counted by the refreshes' times, not the server's count.
TEST(DelayedFrameTarget, IsTheNextRefreshByTheRefreshesTimes) {
  FrameSchedule schedule;
  schedule.refreshNanos = 16'666'667;
  frameShownAtRefresh(schedule, 100, 1000 * ms);
  EXPECT_EQ(refreshTarget(schedule, 1014 * ms), 0u) << "no delay: the server's next";
  setFixedDelay(schedule.delay, 10 * ms);
  struct Case {
    std::int64_t now;
    std::uint64_t target;
  } cases[] = {{1001 * ms, 101}, {1014 * ms, 101}, {1016 * ms, 101}, {1017 * ms, 102},
               {1040 * ms, 103}};
  for (const Case& c : cases) EXPECT_EQ(refreshTarget(schedule, c.now), c.target) << c.now;
}

// The beginnings of counted refreshes follow the completions that came at
// their refresh, not those the display carried out at once, nor one far
// from them, until several in a row say the refreshes moved.
TEST(RefreshBeginnings, FollowCompletionsAtTheirRefreshOnly) {
  FrameSchedule schedule;
  schedule.refreshNanos = 16 * ms;
  EXPECT_EQ(refreshBegan(schedule, 101), -1);
  frameShownAtRefresh(schedule, 100, 1000 * ms, false);  // at once: nothing told
  EXPECT_EQ(refreshBegan(schedule, 101), -1);
  frameShownAtRefresh(schedule, 100, 1000 * ms);
  EXPECT_EQ(refreshBegan(schedule, 101), 1016 * ms);
  frameShownAtRefresh(schedule, 101, 1012 * ms, false);  // at once, 4 ms before its refresh
  EXPECT_EQ(refreshBegan(schedule, 102), 1032 * ms);
  frameShownAtRefresh(schedule, 102, 1032 * ms + ms / 2);  // at its refresh, a clock apart
  EXPECT_EQ(refreshBegan(schedule, 103), 1048 * ms + ms / 2);
  for (std::uint64_t refresh = 103; refresh < 110; ++refresh) {
    frameShownAtRefresh(schedule, refresh, refreshBegan(schedule, refresh) + 6 * ms);
    EXPECT_EQ(refreshBegan(schedule, 111), 1048 * ms + ms / 2 + 8 * 16 * ms) << refresh;
  }
  frameShownAtRefresh(schedule, 110, refreshBegan(schedule, 110) + 6 * ms);  // the eighth
  EXPECT_EQ(refreshBegan(schedule, 111), 1048 * ms + ms / 2 + 8 * 16 * ms + 6 * ms);
  forgetShownRefresh(schedule);
  EXPECT_EQ(refreshBegan(schedule, 111), -1);
}

// A delayed frame's target counts from when the newest shown refresh
// began, also where its completion came before it.
TEST(DelayedFrameTarget, CountsFromTheRefreshsBeginningNotAnEarlyCompletion) {
  FrameSchedule schedule;
  schedule.refreshNanos = 16 * ms;
  setFixedDelay(schedule.delay, 10 * ms);
  frameShownAtRefresh(schedule, 100, 1000 * ms);
  frameShownAtRefresh(schedule, 101, 1010 * ms, false);  // at once, before 1016
  EXPECT_EQ(refreshTarget(schedule, 1030 * ms), 102u) << "1032 has not begun";
  EXPECT_EQ(refreshTarget(schedule, 1033 * ms), 103u);
}

}  // namespace
