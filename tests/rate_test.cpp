// The refresh rate and frames at the program's rate on the Windows platform,
// over the simulated display and its simulated clock.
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
                     -std::numeric_limits<double>::infinity()}) {
    setFrameRate(bad);
    EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalArgumentException") << bad;
    jni.clearPending();
  }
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

}  // namespace
