// Frames of a screen in a window paced by the display: each shown after the
// vertical blank, at most one a refresh, and at the program's rate when it
// set one; frames of a window that cannot be seen neither wait nor count.
// When each frame reached the screen, and which were late.
#include <cmath>
#include <vector>

#include "window_harness.h"

namespace {

class WindowPacing : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    sim::setRefresh(60, 60, 60);
    game = addGameWindow(50, 60, 320, 240);
    initWindow(320, 240, "Game", 0);
    ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  }

  // Shows `count` frames and returns the clock's time of each frame shown.
  std::vector<double> showFrames(int count) {
    const jintArray pixels = jni.array(std::vector<jint>(320 * 240, 0x00FF00));
    const std::size_t before = sim::flipTimes().size();
    for (int i = 0; i < count; ++i) pixelsToScreen(320, 240, pixels, 0, 320);
    const std::vector<double> all = sim::flipTimes();
    return std::vector<double>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }

  static void expectSpacing(const std::vector<double>& shown, double refreshes) {
    for (std::size_t i = 1; i < shown.size(); ++i) {
      EXPECT_NEAR((shown[i] - shown[i - 1]) * 60, refreshes, 1e-4) << "frame " << i;
    }
  }

  HWND game = nullptr;
};

TEST_F(WindowPacing, ShowsEveryFrameAtTheNextRefresh) {
  const std::vector<double> shown = showFrames(10);
  ASSERT_EQ(shown.size(), 10u);
  expectSpacing(shown, 1);
  for (double at : shown) EXPECT_NEAR(at * 60, std::round(at * 60), 1e-4) << "on a refresh";
}

TEST_F(WindowPacing, ShowsFramesAtTheProgramsRate) {
  Java_Corvane_setFrameRate(jni.env(), nullptr, 20);
  ASSERT_EQ(jni.pendingClass(), "");
  const std::vector<double> shown = showFrames(10);
  ASSERT_EQ(shown.size(), 10u);
  expectSpacing(std::vector<double>(shown.begin() + 1, shown.end()), 3);
}

// Frames of a minimised window are dropped at their turn: a loop keeps its
// pace (the first at once, then one every 1/20 s) instead of spinning.
TEST_F(WindowPacing, ANeverSeenFrameKeepsThePace) {
  Java_Corvane_setFrameRate(jni.env(), nullptr, 20);
  sim::minimiseWindow(game, true);
  const double before = sim::clockSeconds();
  EXPECT_TRUE(showFrames(10).empty());
  EXPECT_NEAR(sim::clockSeconds() - before, 9.0 / 20, 2e-3);
}

// A refresh at 60 Hz; the simulated refreshes lie on whole 100 ns ticks
// of the clock (1e-7 s), so within one of their exact times.
constexpr double refresh = 1.0 / 60;

// The blit follows the vertical blank at once: at either latency, show
// returns with the frame on the screen, its time that blank's.
TEST_F(WindowPacing, EachFrameIsShownAtTheBlankItWaitedForAtEitherLatency) {
  for (jint latency : {1, 2}) {
    setFrameLatency(latency);
    for (double drawing : {0.0, 0.3, 1.6}) {
      sim::passTime(drawing * refresh);
      const double given = sim::clockSeconds();
      showFrames(1);
      const double shown = sim::flipTimes().back();
      EXPECT_GT(shown, given) << latency << ", " << drawing;
      EXPECT_LE(shown, given + refresh + 1e-7) << latency << ", " << drawing;
      EXPECT_EQ(sim::clockSeconds(), shown) << latency << ", " << drawing;
      EXPECT_EQ(lastShownNanos(), lastFlipNanos()) << latency << ", " << drawing;
    }
  }
  EXPECT_EQ(lateFrames(), 0);
}

struct WindowLate {
  double framesPerSecond;
  double drawingRefreshes;  // the program's time before the frame
  double waitStall;         // refreshes the wait for the blank was run late
  jlong late;
};

class WindowLateFrames : public WindowPacing, public ::testing::WithParamInterface<WindowLate> {};

// A frame whose wait for the blank a busy machine ran late is counted; a
// program slow to give its frame is not late.
TEST_P(WindowLateFrames, CountFramesShownAfterTheirRefresh) {
  const WindowLate c = GetParam();
  Java_Corvane_setFrameRate(jni.env(), nullptr, c.framesPerSecond);
  showFrames(3);
  sim::passTime(c.drawingRefreshes * refresh);
  if (c.waitStall > 0) sim::stallNext("WaitForVerticalBlank", c.waitStall * refresh);
  showFrames(3);
  EXPECT_EQ(lateFrames(), c.late);
  EXPECT_EQ(lastShownNanos(), lastFlipNanos());
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowLateFrames,
                         ::testing::Values(WindowLate{0, 0, 0, 0}, WindowLate{0, 2.5, 0, 0},
                                           WindowLate{0, 0, 2.5, 1}, WindowLate{20, 0, 0, 0},
                                           WindowLate{20, 0, 1.2, 1}));

// Nothing shows in a minimised window, not even the set-up's black frames:
// no frame's time is known until one is shown. The release forgets it all.
TEST_F(WindowPacing, NoTimeIsKnownBeforeAFrameIsShown) {
  setFrameLatency(2);
  sim::stallNext("WaitForVerticalBlank", 2.5 * refresh);
  showFrames(2);
  ASSERT_EQ(lateFrames(), 1);
  Java_Corvane_releaseScreen(jni.env(), nullptr);
  sim::minimiseWindow(game, true);
  initWindow(320, 240, "Game", 0);
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  EXPECT_EQ(lastShownNanos(), -1);
  showFrames(3);
  EXPECT_EQ(lastShownNanos(), -1);
  EXPECT_EQ(lateFrames(), 0);

  sim::minimiseWindow(game, false);
  const std::vector<double> shown = showFrames(1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(lastShownNanos(), std::llround(shown[0] * 1e9));
  EXPECT_EQ(state().schedule.latency, 1);
}

}  // namespace
