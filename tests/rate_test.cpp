// The refresh rate, frames at the program's rate, frame latency and the
// frames' times on the screen on the Windows platform, over the simulated
// display and its simulated clock; the plain functions those times come from.
#include <cmath>
#include <limits>
#include <vector>

#include "harness.h"

namespace {

class FrameRate : public LibraryTest {
 protected:
  double refreshRate() { return Java_Corvane_refreshRate(jni.env(), nullptr); }
  void setFrameRate(double rate) { Java_Corvane_setFrameRate(jni.env(), nullptr, rate); }

  // Shows `count` small frames and returns the clock's time of each flip.
  std::vector<double> showFrames(int count) {
    const jintArray pixels = jni.array(std::vector<jint>(4, 0x00FF00));
    const std::size_t before = sim::flipTimes().size();
    for (int i = 0; i < count; ++i) pixelsToScreen(2, 2, pixels, 0, 2);
    const std::vector<double> all = sim::flipTimes();
    return std::vector<double>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }
};

struct ReportedRate {
  DWORD monitorFrequency;
  bool monitorFrequencyFails;
  DWORD settingsFrequency;
  double expected;
};

class RefreshRates : public FrameRate, public ::testing::WithParamInterface<ReportedRate> {};

// DirectDraw's frequency of the mode in force first; the display settings'
// where it has none; 0 where neither knows (0 and 1 are the hardware's
// default).
TEST_P(RefreshRates, ComeFromDirectDrawElseTheDisplaySettings) {
  const ReportedRate c = GetParam();
  sim::setRefresh(60, c.monitorFrequency, c.settingsFrequency);
  if (c.monitorFrequencyFails) sim::failCall("GetMonitorFrequency", DDERR_GENERIC);
  setUpScreen();
  EXPECT_EQ(refreshRate(), c.expected);
  EXPECT_EQ(jni.pendingClass(), "");
}

INSTANTIATE_TEST_SUITE_P(Reports, RefreshRates,
                         ::testing::Values(ReportedRate{144, false, 60, 144},
                                           ReportedRate{144, true, 75, 75},
                                           ReportedRate{1, false, 120, 120},
                                           ReportedRate{0, false, 0, 0},
                                           ReportedRate{0, true, 1, 0}));

TEST_F(FrameRate, FollowsAChangeOfTheDisplaysRate) {
  setUpScreen();
  sim::setRefresh(60, 60, 60);
  EXPECT_EQ(refreshRate(), 60);
  sim::setRefresh(120, 120, 120);
  EXPECT_EQ(refreshRate(), 120);
}

TEST_F(FrameRate, NeedsAScreenAndARateThatIsANumberOfFrames) {
  EXPECT_EQ(refreshRate(), 0);
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  jni.clearPending();
  setFrameRate(30);
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  jni.clearPending();

  setUpScreen();
  for (double bad : {-1.0, -0.0001, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(),
                     // Slower than a frame a minute.
                     std::numeric_limits<double>::denorm_min(), 1e-9, 1e-3, 1.0 / 61}) {
    setFrameRate(bad);
    EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalArgumentException") << bad;
    jni.clearPending();
  }
  setFrameRate(1.0 / 60);
  EXPECT_EQ(jni.pendingClass(), "") << "a frame a minute";
  setFrameRate(0);
  EXPECT_EQ(jni.pendingClass(), "");
}

struct Spacing {
  double framesPerSecond;
  int fewestRefreshes, mostRefreshes;
};

class FrameSpacing : public FrameRate, public ::testing::WithParamInterface<Spacing> {};

// On a 144 Hz display, each frame is shown at a refresh, the frames one or
// two kinds of gap apart, averaging the program's rate.
TEST_P(FrameSpacing, AtTheProgramsRateOnEveryRefreshGrid) {
  const Spacing c = GetParam();
  sim::setRefresh(144, 144, 144);
  setUpScreen();
  setFrameRate(c.framesPerSecond);
  const std::vector<double> at = showFrames(301);
  ASSERT_EQ(at.size(), 301u);
  const double refresh = 1.0 / 144;
  int fewest = 1000, most = 0;
  for (std::size_t i = 1; i < at.size(); ++i) {
    const double refreshes = (at[i] - at[i - 1]) / refresh;
    ASSERT_NEAR(refreshes, std::round(refreshes), 1e-3) << "frame " << i;
    fewest = std::min(fewest, static_cast<int>(std::lround(refreshes)));
    most = std::max(most, static_cast<int>(std::lround(refreshes)));
  }
  EXPECT_EQ(fewest, c.fewestRefreshes);
  EXPECT_EQ(most, c.mostRefreshes);
  const double rate = 300 / (at.back() - at.front());
  EXPECT_NEAR(rate, std::min(c.framesPerSecond, 144.0), c.framesPerSecond * 0.005);
}

INSTANTIATE_TEST_SUITE_P(At144Hz, FrameSpacing,
                         ::testing::Values(Spacing{60, 2, 3}, Spacing{50, 2, 3},
                                           Spacing{100, 1, 2}, Spacing{30, 4, 5},
                                           Spacing{1000, 1, 1}));

TEST_F(FrameRate, WithoutARateEveryFrameTakesTheNextRefreshAndNothingWaitsOnATimer) {
  sim::setRefresh(144, 144, 144);
  setUpScreen();
  const std::vector<double> at = showFrames(20);
  EXPECT_NEAR((at.back() - at.front()) * 144, 19, 1e-3);
  EXPECT_TRUE(callsNamed("SetWaitableTimer").empty());
}

// A rate lasts as long as its screen: the timer goes with it, and the next
// screen shows every frame again.
TEST_F(FrameRate, EndsWithItsScreen) {
  sim::setRefresh(60, 60, 60);
  setUpScreen();
  setFrameRate(20);
  showFrames(3);
  EXPECT_EQ(sim::openTimers(), 1);
  Java_Corvane_releaseScreen(jni.env(), nullptr);
  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_EQ(sim::openTimers(), 0);

  initScreen(640, 480, "Game");
  const std::vector<double> at = showFrames(10);
  EXPECT_NEAR((at.back() - at.front()) * 60, 9, 1e-3);
}

// --- frame latency and the frames' times on the screen ------------------------

// A refresh at 60 Hz; the simulated refreshes lie on whole 100 ns ticks
// of the clock (1e-7 s), so within one of their exact times.
constexpr double refresh = 1.0 / 60;

struct Counted {
  std::int64_t count, frequency, nanos;
};

class CounterInNanoseconds : public ::testing::TestWithParam<Counted> {};

// Seconds and remainder apart: exact, also where count * 1e9 overflows.
TEST_P(CounterInNanoseconds, IsExactWithoutOverflow) {
  const Counted c = GetParam();
  EXPECT_EQ(countToNanos(c.count, c.frequency), c.nanos);
}

INSTANTIATE_TEST_SUITE_P(
    Frequencies, CounterInNanoseconds,
    ::testing::Values(Counted{0, 10000000, 0}, Counted{123, 10000000, 12300},
                      Counted{10000001, 10000000, 1000000100},
                      Counted{90000000000000000, 10000000, 9000000000000000000},
                      Counted{3579545001, 3579545, 1000000000279},
                      Counted{9001250000000, 2500000000, 3600500000000}));

struct Unseen {
  std::int64_t previous, period, asked, found, shown;
};

class UnseenFlip : public ::testing::TestWithParam<Unseen> {};

// A flip seen done only after the fact showed at the first refresh after it
// was asked for, on the grid of the frame before, and not after it was seen.
TEST_P(UnseenFlip, ShowedAtTheFirstRefreshAfterItWasAskedFor) {
  const Unseen c = GetParam();
  EXPECT_EQ(flipShownAt(c.previous, c.period, c.asked, c.found), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnseenFlip,
                         ::testing::Values(Unseen{0, 1000, 2300, 9000, 3000},
                                           Unseen{0, 1000, 2000, 9000, 3000},
                                           Unseen{0, 1000, 2300, 2600, 2600},
                                           Unseen{-1, 1000, 2300, 9000, 3300},
                                           Unseen{0, 0, 2300, 2600, 2600}));

class FrameLatency : public FrameRate {
 protected:
  // Shows a frame after the program took `refreshes` to draw it, the flip
  // (when `flipStall` > 0) run that many refreshes late by a busy machine.
  void showFrameAfter(double refreshes, double flipStall = 0) {
    sim::passTime(refreshes * refresh);
    if (flipStall > 0) sim::stallNext("Flip", flipStall * refresh);
    showFrames(1);
  }
};

TEST_F(FrameLatency, NeedsAScreenAndOneOrTwoFrames) {
  setFrameLatency(1);
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  jni.clearPending();
  EXPECT_EQ(lastShownNanos(), -1);
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  jni.clearPending();
  EXPECT_EQ(lateFrames(), 0);
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  jni.clearPending();

  setUpScreen();
  for (jint bad : {0, 3, -1}) {
    setFrameLatency(bad);
    EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalArgumentException") << bad;
    jni.clearPending();
  }
  for (jint good : {2, 1}) {
    setFrameLatency(good);
    EXPECT_EQ(jni.pendingClass(), "") << good;
  }
}

// Latency 1: show returns at the blank that showed the frame, and its time
// is that blank's, whenever in the refresh the frame was given.
TEST_F(FrameLatency, OneReturnsAtTheBlankThatShowsTheFrame) {
  setUpScreen();
  EXPECT_EQ(lastShownNanos(), lastFlipNanos()) << "the set-up's second black frame";
  for (double drawing : {0.0, 0.25, 0.9, 1.5}) {
    const double given = sim::clockSeconds() + drawing * refresh;
    showFrameAfter(drawing);
    const double shown = sim::flipTimes().back();
    EXPECT_GT(shown, given) << drawing;
    EXPECT_LE(shown, given + refresh + 1e-7) << drawing;
    EXPECT_EQ(sim::clockSeconds(), shown) << drawing;
    EXPECT_EQ(lastShownNanos(), lastFlipNanos()) << drawing;
  }
  EXPECT_EQ(lateFrames(), 0);
}

// Latency 2: show returns with its flip on its way; the next lock waits for
// it, and its time is known from then on (or once DirectDraw reports it done).
TEST_F(FrameLatency, TwoReturnsWithTheFrameOnItsWay) {
  setUpScreen();
  const jlong setUpFrame = lastShownNanos();
  setFrameLatency(2);
  sim::passTime(0.25 * refresh);
  const double given = sim::clockSeconds();
  showFrames(1);
  const double first = sim::flipTimes().back();
  EXPECT_EQ(sim::clockSeconds(), given) << "no wait";
  EXPECT_GT(first, given);
  EXPECT_EQ(lastShownNanos(), setUpFrame) << "the frame is not on the screen yet";

  showFrames(1);
  EXPECT_EQ(sim::clockSeconds(), first) << "the lock waited for the flip before";
  EXPECT_GT(sim::flipTimes().back(), first);
  EXPECT_EQ(lastShownNanos(), std::llround(first * 1e9));

  // Done while the program drew: placed on the grid of refreshes, to within
  // the simulated refreshes' rounding to whole 100 ns ticks.
  sim::passTime(2.5 * refresh);
  EXPECT_NEAR(lastShownNanos(), lastFlipNanos(), 100);
  EXPECT_EQ(lateFrames(), 0);
}

struct LateCase {
  int latency;
  double framesPerSecond;
  double drawingRefreshes;  // the program's time before the frame
  double flipStall;         // refreshes the flip was run late
  jlong late;
};

class LateFrames : public FrameLatency, public ::testing::WithParamInterface<LateCase> {};

// Among frames at 60 Hz, one whose flip a busy machine ran late is counted;
// a program slow to give its frame is not late, nor are frames at its rate.
TEST_P(LateFrames, CountFramesShownAfterTheirRefresh) {
  const LateCase c = GetParam();
  setUpScreen();
  setFrameLatency(c.latency);
  setFrameRate(c.framesPerSecond);
  for (int i = 0; i < 3; ++i) showFrameAfter(0.1);
  EXPECT_EQ(lateFrames(), 0);
  showFrameAfter(c.drawingRefreshes, c.flipStall);
  for (int i = 0; i < 3; ++i) showFrameAfter(0.1);
  sim::passTime(4 * refresh);
  EXPECT_EQ(lateFrames(), c.late);
  EXPECT_NEAR(lastShownNanos(), lastFlipNanos(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateFrames,
    ::testing::Values(LateCase{1, 0, 0.1, 0, 0}, LateCase{1, 0, 2.5, 0, 0},
                      LateCase{1, 0, 0, 0.5, 0}, LateCase{1, 0, 0, 2.5, 1},
                      LateCase{2, 0, 0.1, 0, 0}, LateCase{2, 0, 2.5, 0, 0},
                      LateCase{2, 0, 0, 2.5, 1}, LateCase{1, 30, 0.1, 0, 0},
                      LateCase{1, 30, 2.5, 0, 0}, LateCase{1, 30, 0, 1.2, 1},
                      LateCase{2, 30, 0, 1.2, 1}));

// A new screen starts at latency 1 with no late frame, whatever the one
// before it had.
TEST_F(FrameLatency, ANewScreenStartsAtOneWithNoLateFrame) {
  setUpScreen();
  setFrameLatency(2);
  showFrameAfter(0, 2.5);
  showFrameAfter(0.1);
  EXPECT_EQ(lateFrames(), 1);
  Java_Corvane_releaseScreen(jni.env(), nullptr);
  ASSERT_EQ(jni.pendingClass(), "");

  initScreen(640, 480, "Game");
  EXPECT_EQ(lateFrames(), 0);
  showFrameAfter(0.25);
  EXPECT_EQ(sim::clockSeconds(), sim::flipTimes().back()) << "latency 1 again";
  EXPECT_EQ(lastShownNanos(), lastFlipNanos());
}

}  // namespace
