// initWindow on the simulated desktop: the DirectDraw objects of a screen in
// a window, the window left as it is, the checks against full screen, set-up
// failures and the release.
#include <string>
#include <vector>

#include "window_harness.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string lockCall(int picture) {
  return "Lock(picture#" + std::to_string(picture) + ", null, size=" +
         std::to_string(sizeof(DDSURFACEDESC)) + ", flags=0x8, 0x1, null)";
}

class InitWindow : public WindowTest {
 protected:
  std::vector<std::string> fills() const {
    std::vector<std::string> found;
    for (const std::string& call : callsNamed("Blt(")) {
      if (call.find(", fill ") != std::string::npos) found.push_back(call);
    }
    return found;
  }
};

TEST_F(InitWindow, MakesTheDesktopSurfaceClippedToTheWindowAndTwoPictures) {
  const HWND game = addGameWindow();
  initWindow(320, 240, "Game", 1);
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();

  const std::string size = std::to_string(sizeof(DDSURFACEDESC));
  const std::vector<std::string> setUp = callsFrom("DirectDrawCreate");
  ASSERT_GE(setUp.size(), 11u);
  EXPECT_THAT(std::vector<std::string>(setUp.begin(), setUp.begin() + 11),
              ElementsAre("DirectDrawCreate(null, out, null)",
                          "SetCooperativeLevel(hwnd#1, 0x8)", "GetDisplayMode(size=" + size + ")",
                          "CreateSurface(size=" + size + ", flags=0x1, caps=0x200, null): desktop",
                          "CreateClipper(0x0, out, null)", "SetHWnd(clipper#1, 0x0, hwnd#1)",
                          "SetClipper(desktop, clipper#1)",
                          "CreateSurface(size=" + size + ", flags=0x7, caps=0x840, 320x240, null): picture#1",
                          "CreateSurface(size=" + size + ", flags=0x7, caps=0x840, 320x240, null): picture#2",
                          "GetMonitorFrequency(out)", lockCall(1)));
  EXPECT_THAT(callsNamed("Set"), ElementsAre("SetCooperativeLevel(hwnd#1, 0x8)",
                                             "SetHWnd(clipper#1, 0x0, hwnd#1)",
                                             "SetClipper(desktop, clipper#1)"))
      << "nothing of the window is set";
  EXPECT_THAT(callsNamed("SetDisplayMode"), IsEmpty());
  EXPECT_THAT(callsNamed("ShowCursor"), IsEmpty());
  EXPECT_EQ(sim::windowTitle(game), "Game");
  EXPECT_EQ(sim::windowStyle(game), 0x10CF0000);
  EXPECT_EQ(sim::classBackground(game), 0);
  EXPECT_EQ(sim::windowProcedure(game), &recordingWindowProc);
  EXPECT_EQ(sim::cursorShowCount(), 0);
  EXPECT_EQ(sim::focusWindow(), nullptr);
  EXPECT_EQ(sim::screen().depth, 0u) << "no display mode was set";
  EXPECT_EQ(state().modeWidth, 320u);
  EXPECT_EQ(state().modeHeight, 240u);
  EXPECT_THAT(messagesSeen, IsEmpty());
}

TEST_F(InitWindow, ClearsBothPicturesSoTheClientAreaShowsBlack) {
  const HWND game = addGameWindow(100, 90, 300, 200);
  initWindow(100, 50, "Game", 0);
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  const RECT client = sim::clientRect(game);
  for (int y = client.top - 2; y < client.bottom + 2; ++y) {
    for (int x = client.left - 2; x < client.right + 2; ++x) {
      const bool inside = x >= client.left && x < client.right && y >= client.top && y < client.bottom;
      ASSERT_EQ(sim::desktopPixel(x, y), inside ? 0u : untouchedDesktop) << x << "," << y;
    }
  }
  EXPECT_TRUE(sim::guardsIntact());
}

TEST_F(InitWindow, StretchesIntoTheCanvasThenCopiesItAfterTheVerticalBlank) {
  addGameWindow(50, 60, 640, 400);
  initWindow(320, 240, "Game", 1);
  ASSERT_EQ(jni.pendingClass(), "");
  sim::clearCalls();

  showPattern(320, 240);

  // 320 x 240 once in 640 x 400: at (160, 80) of the canvas, which goes
  // whole onto the client area at (50, 60) of the desktop.
  EXPECT_THAT(sim::calls(),
              ElementsAre(lockCall(1), "GetPrimitiveArrayCritical(isCopy=null)",
                          "ReleasePrimitiveArrayCritical(JNI_ABORT)", "Unlock(picture#1, locked)",
                          "IsWindowVisible(hwnd#1)", "IsIconic(hwnd#1)", "GetClientRect(hwnd#1)",
                          "ClientToScreen(hwnd#1)",
                          "Blt(picture#3, 160,80-480,320, picture#1, 0,0-320,240, 0x1000000)",
                          "WaitForVerticalBlank(0x1, null)",
                          "Blt(desktop, 50,60-690,460, picture#3, 0,0-640,400, 0x1000000)"));
  sim::clearCalls();
  showPattern(320, 240);
  EXPECT_EQ(callsNamed("Lock").front(), lockCall(2)) << "the pictures take turns";
  EXPECT_THAT(callsNamed("Blt(picture#3"),
              ElementsAre("Blt(picture#3, 160,80-480,320, picture#2, 0,0-320,240, 0x1000000)"));
}

// The canvas, in the pictures' pixel format given explicitly, is black
// around the picture's place once made; a client area of another size gets
// a canvas of its own, the old one released.
TEST_F(InitWindow, MakesTheCanvasWithItsBarsAgainWhenTheClientAreaChangesSize) {
  const HWND game = addGameWindow(50, 60, 640, 400);
  initWindow(320, 240, "Game", 1);
  const std::string size = std::to_string(sizeof(DDSURFACEDESC));
  const std::vector<std::string> made =
      callsFrom("CreateSurface(size=" + size + ", flags=0x1007, caps=0x840, 640x400");
  ASSERT_GE(made.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(made.begin(), made.begin() + 5),
              ElementsAre("CreateSurface(size=" + size +
                              ", flags=0x1007, caps=0x840, 640x400, null): picture#3",
                          "Blt(picture#3, 0,0-640,80, fill 0x0, 0x1000400)",
                          "Blt(picture#3, 0,320-640,400, fill 0x0, 0x1000400)",
                          "Blt(picture#3, 0,80-160,320, fill 0x0, 0x1000400)",
                          "Blt(picture#3, 480,80-640,320, fill 0x0, 0x1000400)"));
  EXPECT_EQ(callsNamed("CreateSurface").size(), 4u) << "one canvas for both clearing frames";
  placeClientArea(game, 50, 60, 320, 300);
  sim::clearCalls();
  showPattern(320, 240);
  EXPECT_THAT(callsNamed("CreateSurface"),
              ElementsAre("CreateSurface(size=" + size + ", flags=0x1007, caps=0x840, 320x300, null): picture#4"));
  EXPECT_THAT(callsNamed("Release(p"), ElementsAre("Release(picture#3)"));
  EXPECT_THAT(fills(),
              ElementsAre("Blt(picture#4, 0,0-320,30, fill 0x0, 0x1000400)",
                          "Blt(picture#4, 0,270-320,300, fill 0x0, 0x1000400)"));
  EXPECT_EQ(sim::liveSurfaces(), 4) << "the desktop, two pictures and one canvas";
  sim::clearCalls();
  showPattern(320, 240);
  EXPECT_THAT(callsNamed("CreateSurface"), IsEmpty());
  EXPECT_THAT(fills(), IsEmpty()) << "the bars stay in the canvas";
}

TEST_F(InitWindow, RejectsFramesLargerThanThePicture) {
  addGameWindow();
  initWindow(320, 240, "Game");
  for (const auto& size : {std::pair<jint, jint>{321, 240}, {320, 241}}) {
    sim::clearCalls();
    pixelsToScreen(size.first, size.second, jni.array(std::vector<jint>(400 * 300)), 0,
                   size.first);
    EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalArgumentException");
    EXPECT_THAT(jni.pendingMessage(), HasSubstr("does not fit the picture 320x240"));
    EXPECT_THAT(callsNamed("Lock"), IsEmpty());
    jni.clearPending();
  }
}

TEST_F(InitWindow, AndInitScreenRefuseEachOtherWhileAScreenIsSetUp) {
  addGameWindow();
  initWindow(320, 240, "Game");
  ASSERT_EQ(jni.pendingClass(), "");
  sim::clearCalls();
  initScreen(640, 480, "Game");
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  EXPECT_EQ(jni.pendingMessage(), "the screen is already set up");
  EXPECT_THAT(callsNamed("SetDisplayMode"), IsEmpty());
  EXPECT_THAT(callsNamed("SetWindowTextA"), IsEmpty());
  jni.clearPending();
  releaseScreen();
  ASSERT_EQ(jni.pendingClass(), "");

  initScreen(640, 480, "Game");
  ASSERT_EQ(jni.pendingClass(), "");
  sim::clearCalls();
  initWindow(320, 240, "Found Window!");
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  EXPECT_EQ(jni.pendingMessage(), "the screen is already set up");
  EXPECT_THAT(callsNamed("CreateClipper"), IsEmpty());
}

TEST_F(InitWindow, ReleaseFreesEverythingRepaintsTheWindowAndASecondOneFollows) {
  const HWND game = addGameWindow();
  initWindow(320, 240, "Game");
  showPattern(320, 240);
  sim::clearCalls();
  releaseScreen();
  EXPECT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  EXPECT_THAT(sim::calls(),
              ElementsAre("Release(picture#3)", "Release(picture#1)", "Release(picture#2)",
                          "Release(desktop)",
                          "Release(clipper#1)", "Release(directDraw)", "IsWindow(hwnd#1)",
                          "RedrawWindow(hwnd#1, null, null, 0x85)"));
  EXPECT_EQ(sim::directDrawObjects(), 0);
  EXPECT_EQ(sim::liveSurfaces(), 0);
  EXPECT_EQ(sim::liveClippers(), 0);
  EXPECT_EQ(sim::windowTitle(game), "Game");
  EXPECT_EQ(sim::windowStyle(game), 0x10CF0000);
  EXPECT_EQ(sim::cursorShowCount(), 0);
  EXPECT_FALSE(state().windowTakenOver);
  EXPECT_FALSE(platform().windowed);

  const HWND menu = sim::addWindow("Menu", recordingWindowProc);
  placeClientArea(menu, 300, 200, 200, 100);
  initWindow(200, 100, "Menu", 2);
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  showPattern(200, 100);
  EXPECT_EQ(sim::desktopPixel(300 + 7, 200 + 9), std::uint32_t(patternPixel(7, 9)));
  EXPECT_EQ(sim::directDrawObjects(), 1);
  releaseScreen();
  EXPECT_EQ(sim::liveSurfaces(), 0);
  EXPECT_EQ(sim::liveClippers(), 0);
}

struct SetUpFailure {
  const char* call;
  const char* message;
};

void PrintTo(const SetUpFailure& f, std::ostream* out) { *out << f.call; }

class InitWindowFailure : public WindowTest,
                          public ::testing::WithParamInterface<SetUpFailure> {};

// A failed step throws, leaves nothing made and the window as it was, and
// a later set-up succeeds.
TEST_P(InitWindowFailure, ThrowsReleasesWhatWasMadeAndLetsALaterOneSucceed) {
  const HWND game = addGameWindow();
  sim::failCall(GetParam().call, DDERR_GENERIC);
  initWindow(320, 240, "Game");
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  EXPECT_EQ(jni.pendingMessage(),
            std::string("the screen in the window could not be set up: ") + GetParam().message);
  EXPECT_EQ(sim::directDrawObjects(), 0);
  EXPECT_EQ(sim::liveSurfaces(), 0);
  EXPECT_EQ(sim::liveClippers(), 0);
  EXPECT_EQ(sim::windowTitle(game), "Game");
  EXPECT_EQ(sim::windowStyle(game), 0x10CF0000);
  EXPECT_FALSE(state().windowTakenOver);

  jni.clearPending();
  sim::failCall(GetParam().call, DD_OK);
  initWindow(320, 240, "Game");
  EXPECT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, InitWindowFailure,
    ::testing::Values(SetUpFailure{"DirectDrawCreate", "the display could not be opened"},
                      SetUpFailure{"SetCooperativeLevel", "the display could not be opened"},
                      SetUpFailure{"GetDisplayMode", "the display could not be opened"},
                      SetUpFailure{"CreateSurface", "the picture's buffers could not be made"},
                      SetUpFailure{"CreateClipper", "the picture's buffers could not be made"},
                      SetUpFailure{"SetHWnd", "the picture's buffers could not be made"},
                      SetUpFailure{"SetClipper", "the picture's buffers could not be made"}),
    [](const ::testing::TestParamInfo<SetUpFailure>& tested) {
      return std::string(tested.param.call);
    });

struct DesktopFormat {
  const char* name;
  DWORD depth, greenMask;
  bool accepted;
};

void PrintTo(const DesktopFormat& f, std::ostream* out) { *out << f.name; }

class DesktopFormats : public WindowTest, public ::testing::WithParamInterface<DesktopFormat> {};

// The pictures take the desktop's format, which the core must be able to write.
TEST_P(DesktopFormats, AreShownExactlyOrRefused) {
  const DesktopFormat& format = GetParam();
  sim::desktopMode(1024, 768, format.depth, format.greenMask);
  addGameWindow(50, 60, 64, 48);
  initWindow(32, 24, "Game", 1);
  if (!format.accepted) {
    EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
    EXPECT_EQ(jni.pendingMessage(),
              "the screen in the window could not be set up: the desktop's pixels are not of 32, "
              "24 or 16 bits");
    EXPECT_EQ(sim::directDrawObjects(), 0);
    EXPECT_EQ(sim::liveSurfaces(), 0);
    return;
  }
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  showPattern(32, 24);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(desktopRgb(50 + x, 60 + y, format.depth),
                atDepth(std::uint32_t(patternPixel(x / 2, y / 2)), format.depth))
          << x << "," << y;
    }
  }
  EXPECT_TRUE(sim::guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(All, DesktopFormats,
                         ::testing::Values(DesktopFormat{"rgb32", 32, 0, true},
                                           DesktopFormat{"rgb24", 24, 0, true},
                                           DesktopFormat{"rgb565", 16, 0x7E0, true},
                                           DesktopFormat{"rgb555", 16, 0x3E0, false},
                                           DesktopFormat{"palette8", 8, 0, false}),
                         [](const ::testing::TestParamInfo<DesktopFormat>& tested) {
                           return std::string(tested.param.name);
                         });

}  // namespace
