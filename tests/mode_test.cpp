#include <gtest/gtest.h>

#include "frame/frame.h"
#include "screen/setup.h"
#include "windows_screen.h"

namespace {

struct ModeCase {
  int requestedWidth, requestedHeight;
  unsigned width, height;
};

class ModeLadder : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeLadder, PicksTheFirstModeThatHoldsThePicture) {
  const ModeCase c = GetParam();
  DisplayState state;
  chooseDisplayMode(state, c.requestedWidth, c.requestedHeight);
  EXPECT_EQ(state.modeWidth, c.width);
  EXPECT_EQ(state.modeHeight, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ModeLadder,
    ::testing::Values(
        ModeCase{320, 200, 320, 200}, ModeCase{0, 0, 320, 200}, ModeCase{-5, -5, 320, 200},
        ModeCase{320, 201, 320, 240}, ModeCase{320, 241, 320, 400}, ModeCase{320, 390, 320, 400},
        ModeCase{320, 401, 640, 480}, ModeCase{321, 390, 640, 400}, ModeCase{321, 200, 512, 384},
        ModeCase{500, 390, 640, 400}, ModeCase{512, 385, 640, 400}, ModeCase{640, 401, 640, 480},
        ModeCase{641, 100, 800, 600}, ModeCase{800, 600, 800, 600}, ModeCase{801, 100, 1024, 768},
        ModeCase{800, 601, 1024, 768}, ModeCase{-2147483647 - 1, 600, 800, 600}));

TEST(ModeChoice, ARequestThatFitsNoModeKeepsThePreviousChoice) {
  DisplayState state;
  chooseDisplayMode(state, 512, 384);
  chooseDisplayMode(state, 1280, 1024);
  EXPECT_EQ(state.modeWidth, 512u);
  EXPECT_EQ(state.modeHeight, 384u);
}

TEST(DisplayStateRecord, ANewScreenStartsWithTheInitialValues) {
  const DisplayState fresh;
  EXPECT_EQ(fresh.modeWidth, 1024u);
  EXPECT_EQ(fresh.modeHeight, 768u);
  EXPECT_EQ(DisplayState::depthPreference[fresh.depthCursor], 32u);
  EXPECT_EQ(DisplayState::depthPreference[3], 0u);
  EXPECT_EQ(fresh.lockedPixels, nullptr);
  EXPECT_FALSE(fresh.windowTakenOver);
  EXPECT_FALSE(fresh.flipChainReady);
  EXPECT_EQ(fresh.schedule.lastShownNanos, -1);
  EXPECT_EQ(fresh.schedule.latency, 1);
  EXPECT_EQ(fresh.schedule.framesPerSecond, 0);
  PlatformScreen* const platform = createPlatformScreen();
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(platform->backBuffer, nullptr);
  EXPECT_EQ(platform->targetWindow, nullptr);
  EXPECT_EQ(platform->previousWindowProc, nullptr);
  EXPECT_FALSE(platform->interrupted);
  EXPECT_EQ(platform->lastShown, -1);
  destroyPlatformScreen(platform);
}

}  // namespace
