// A Screen's frame delay on the simulated display: a call returns the delay
// after its frame's refresh and the next frame still makes the following
// one; a delay learnt from the program's drawing; the refused combinations;
// full screen and windows, each screen with its own delay.
#include <cmath>
#include <string>
#include <vector>

#include "window_harness.h"

namespace {

class FrameDelayTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    sim::setRefresh(60, 60, 60);
  }
  void TearDown() override {
    for (const jlong handle : opened) {
      Java_org_corvane_internal_Natives_closeScreen(jni.env(), nullptr, handle);
    }
    WindowTest::TearDown();
  }

  jlong windowScreen(const char* title, int left) {
    const HWND window = addWindow(title);
    placeClientArea(window, left, 40, 128, 96);
    const jlong handle = Java_org_corvane_internal_Natives_newScreen(jni.env(), nullptr);
    opened.push_back(handle);
    EXPECT_TRUE(Java_org_corvane_internal_Natives_initWindow(jni.env(), nullptr, handle, 64, 48,
                                                             jni.string(title), 0, JNI_TRUE));
    EXPECT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
    return handle;
  }
  jlong fullScreen() {
    addWindow("Game");
    const jlong handle = Java_org_corvane_internal_Natives_newScreen(jni.env(), nullptr);
    opened.push_back(handle);
    EXPECT_TRUE(Java_org_corvane_internal_Natives_initScreen(jni.env(), nullptr, handle, 64, 48,
                                                             jni.string("Game"), JNI_TRUE));
    EXPECT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
    return handle;
  }

  void setDelay(jlong handle, double ms) {
    Java_org_corvane_internal_Natives_setFrameDelay(jni.env(), nullptr, handle, ms);
  }
  // Shows a frame; answers the seconds from its refresh to the call's return.
  double show(jlong handle) {
    Java_org_corvane_internal_Natives_pixelsToScreen(jni.env(), nullptr, handle, 64, 48, frame, 0,
                                                     64);
    EXPECT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
    return sim::clockSeconds() - sim::flipTimes().back();
  }
  jlong lateFrames(jlong handle) {
    return Java_org_corvane_internal_Natives_lateFrames(jni.env(), nullptr, handle);
  }

  std::vector<jlong> opened;
  jintArray frame = jni.array(std::vector<jint>(64 * 48, 0x336699));
};

// Each call returns the delay after its frame's refresh; a program that
// draws within the rest of the refresh shows a frame at every refresh.
TEST_F(FrameDelayTest, ACallReturnsTheDelayAfterItsRefreshAndTheNextFrameMakesTheNext) {
  for (const bool full : {false, true}) {
    const jlong handle = full ? fullScreen() : windowScreen("Left", 20);
    setDelay(handle, 10);
    EXPECT_DOUBLE_EQ(Java_org_corvane_internal_Natives_frameDelay(jni.env(), nullptr, handle), 10);
    show(handle);
    const std::size_t first = sim::flipTimes().size();
    for (int i = 0; i < 30; ++i) {
      sim::passTime(0.004);  // drawing
      EXPECT_NEAR(show(handle), 0.010, 0.0005) << full << " frame " << i;
    }
    const std::vector<double> flips = sim::flipTimes();
    for (std::size_t i = first; i < flips.size(); ++i) {
      EXPECT_NEAR((flips[i] - flips[i - 1]) * 60, 1, 1e-3) << full << " frame " << i;
    }
    EXPECT_EQ(lateFrames(handle), 0) << full;
    Java_org_corvane_internal_Natives_closeScreen(jni.env(), nullptr, handle);
  }
}

// A learnt delay leaves the program's drawing a margin before the refresh:
// within a second what it read is on the screen within its drawing and
// 4 ms, at every refresh.
TEST_F(FrameDelayTest, ALearntDelayFollowsTheProgramsDrawing) {
  const jlong handle = windowScreen("Left", 20);
  Java_org_corvane_internal_Natives_setAutoFrameDelay(jni.env(), nullptr, handle);
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  for (int i = 0; i < 120; ++i) {
    show(handle);
    const double returned = sim::clockSeconds();
    sim::passTime(0.003);
    show(handle);
    if (i >= 60) {
      ASSERT_LE(sim::flipTimes().back() - returned, 0.003 + 0.004) << "frame " << i;
    }
  }
  EXPECT_GT(Java_org_corvane_internal_Natives_frameDelay(jni.env(), nullptr, handle), 9.0);
  EXPECT_EQ(lateFrames(handle), 0);
}

// Screens side by side keep their own delays.
TEST_F(FrameDelayTest, EachScreenHasItsOwnDelay) {
  const jlong left = windowScreen("Left", 20);
  const jlong right = windowScreen("Right", 300);
  setDelay(left, 4);
  setDelay(right, 12);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(show(left), 0.004, 0.0005);
    EXPECT_NEAR(show(right), 0.012, 0.0005);
  }
}

TEST_F(FrameDelayTest, RefusedDelaysAndCombinations) {
  const jlong handle = windowScreen("Left", 20);
  JNIEnv* env = jni.env();
  struct Refusal {
    const char* name;
    std::function<void()> call;
    const char* thrown;
    const char* message;
  };
  const Refusal refusals[] = {
      {"negative", [&] { setDelay(handle, -1); }, "java/lang/IllegalArgumentException",
       "frame delay -1 ms: must be 0 or more"},
      {"NaN", [&] { setDelay(handle, std::nan("")); }, "java/lang/IllegalArgumentException",
       "frame delay nan ms: must be 0 or more"},
      {"a refresh", [&] { setDelay(handle, 16.7); }, "java/lang/IllegalArgumentException",
       "frame delay 16.7 ms: must be less than a refresh, 16.667 ms at 60.00 Hz"},
      {"a frame's turn",
       [&] {
         Java_org_corvane_internal_Natives_setFrameRate(env, nullptr, handle, 30);
         setDelay(handle, 20);
         setDelay(handle, 40);
       },
       "java/lang/IllegalArgumentException",
       "frame delay 40 ms: must be less than a frame's turn, 33.333 ms at 30 frames a second"},
      {"latency 2 after a delay",
       [&] { Java_org_corvane_internal_Natives_setFrameLatency(env, nullptr, handle, 2); },
       "java/lang/IllegalStateException",
       "frame latency 2 cannot go with a frame delay, which waits for each frame to be on the "
       "screen: set the delay to 0 first"},
      {"a delay at latency 2",
       [&] {
         setDelay(handle, 0);
         Java_org_corvane_internal_Natives_setFrameLatency(env, nullptr, handle, 2);
         setDelay(handle, 5);
       },
       "java/lang/IllegalStateException",
       "a frame delay needs frame latency 1: at 2 a call returns before its frame is on the "
       "screen"},
      {"a learnt delay at latency 2",
       [&] { Java_org_corvane_internal_Natives_setAutoFrameDelay(env, nullptr, handle); },
       "java/lang/IllegalStateException",
       "a frame delay needs frame latency 1: at 2 a call returns before its frame is on the "
       "screen"},
      {"closed",
       [&] {
         Java_org_corvane_internal_Natives_closeScreen(env, nullptr, handle);
         setDelay(handle, 5);
       },
       "java/lang/IllegalStateException", "the screen is closed"},
  };
  for (const Refusal& r : refusals) {
    r.call();
    EXPECT_EQ(jni.pendingClass(), r.thrown) << r.name;
    EXPECT_EQ(jni.pendingMessage(), r.message) << r.name;
    jni.clearPending();
  }
}

}  // namespace
