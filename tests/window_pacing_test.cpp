// Frames of a screen in a window paced by the display: each shown after the
// vertical blank, at most one a refresh, and at the program's rate when it
// set one; frames of a window that cannot be seen neither wait nor count.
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

TEST_F(WindowPacing, ANeverSeenFrameTakesNoTime) {
  Java_Corvane_setFrameRate(jni.env(), nullptr, 20);
  sim::minimiseWindow(game, true);
  const double before = sim::clockSeconds();
  EXPECT_TRUE(showFrames(10).empty());
  EXPECT_EQ(sim::clockSeconds(), before);
}

}  // namespace
