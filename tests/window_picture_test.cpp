// What a screen in a window shows on the simulated desktop: the picture in
// the client area for each scaling, following the window, frames dropped
// while it cannot be seen, and lost surfaces restored.
#include <cmath>
#include <string>
#include <vector>

#include "window_harness.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Area {
  int left, top, width, height;
};

// Whether the desktop's pixel is the pattern's colour of one of the
// picture pixels that the client pixel (x, y) of `target` covers when
// `source` is stretched onto `target`: at whole multiples exactly one, at
// other ratios one or two along each side, so that any nearest-neighbour
// rounding passes but blending or a misplaced picture does not.
bool sampledFromUnder(std::uint32_t shown, int x, int y, const Area& source, const Area& target) {
  const double sx = double(source.width) / target.width, sy = double(source.height) / target.height;
  const int firstX = int(std::floor((x - target.left) * sx));
  const int lastX = int(std::floor((x - target.left + 1) * sx - 1e-9));
  const int firstY = int(std::floor((y - target.top) * sy));
  const int lastY = int(std::floor((y - target.top + 1) * sy - 1e-9));
  for (int py = firstY; py <= lastY; ++py) {
    for (int px = firstX; px <= lastX; ++px) {
      if (shown == std::uint32_t(patternPixel(source.left + px, source.top + py))) return true;
    }
  }
  return false;
}

// Checks the client area at `client` on the desktop: the picture's part
// `source` of the pattern shown on `target` (relative to the client area),
// black elsewhere in it, the desktop untouched around it (unless earlier
// frames were shown elsewhere, `aroundUntouched` false).
void expectPatternShown(const Area& client, const Area& source, const Area& target,
                        bool aroundUntouched = true) {
  for (int y = -1; y <= client.height; ++y) {
    for (int x = -1; x <= client.width; ++x) {
      const std::uint32_t shown = sim::desktopPixel(client.left + x, client.top + y);
      const bool inClient = x >= 0 && y >= 0 && x < client.width && y < client.height;
      const bool inTarget = x >= target.left && y >= target.top &&
                            x < target.left + target.width && y < target.top + target.height;
      if (!inClient) {
        if (!aroundUntouched) continue;
        ASSERT_EQ(shown, untouchedDesktop) << "outside the client area at " << x << "," << y;
      } else if (!inTarget) {
        ASSERT_EQ(shown & 0xFFFFFF, 0u) << "bar at " << x << "," << y;
      } else {
        ASSERT_TRUE(sampledFromUnder(shown & 0xFFFFFF, x, y, source, target))
            << "at " << x << "," << y << ": " << std::hex << shown;
      }
    }
  }
}

struct ScalingCase {
  const char* name;
  jint scaling;
  int pictureWidth, pictureHeight, clientWidth, clientHeight;
  Area source, target;
};

void PrintTo(const ScalingCase& c, std::ostream* out) { *out << c.name; }

class WindowScalings : public WindowTest, public ::testing::WithParamInterface<ScalingCase> {};

TEST_P(WindowScalings, ShowThePictureExactlyInTheClientArea) {
  const ScalingCase& c = GetParam();
  addGameWindow(12, 33, c.clientWidth, c.clientHeight);
  initWindow(c.pictureWidth, c.pictureHeight, "Game", c.scaling);
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  showPattern(c.pictureWidth, c.pictureHeight);
  ASSERT_EQ(jni.pendingClass(), "");
  expectPatternShown({12, 33, c.clientWidth, c.clientHeight}, c.source, c.target);
  EXPECT_TRUE(sim::guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowScalings,
    ::testing::Values(
        ScalingCase{"aspect_twice", 0, 320, 240, 640, 480, {0, 0, 320, 240}, {0, 0, 640, 480}},
        ScalingCase{"aspect_non_whole", 0, 320, 240, 1000, 700, {0, 0, 320, 240},
                    {33, 0, 933, 700}},
        ScalingCase{"aspect_tall", 0, 320, 240, 400, 700, {0, 0, 320, 240}, {0, 200, 400, 300}},
        ScalingCase{"integer_twice_centred", 1, 320, 240, 1000, 700, {0, 0, 320, 240},
                    {180, 110, 640, 480}},
        ScalingCase{"integer_centre_of_larger_picture", 1, 320, 240, 301, 201,
                    {9, 19, 301, 201}, {0, 0, 301, 201}},
        ScalingCase{"stretch_non_whole", 2, 320, 240, 1000, 700, {0, 0, 320, 240},
                    {0, 0, 1000, 700}},
        ScalingCase{"stretch_shrinks", 2, 320, 240, 200, 100, {0, 0, 320, 240},
                    {0, 0, 200, 100}}),
    [](const ::testing::TestParamInfo<ScalingCase>& tested) {
      return std::string(tested.param.name);
    });

class WindowFrames : public WindowTest {};

TEST_F(WindowFrames, SmallerThanThePictureAreCentredInItWithBlackAround) {
  addGameWindow(50, 60, 640, 480);
  initWindow(320, 240, "Game", 1);
  showPattern(320, 240);
  const int width = 20, height = 10;
  pixelsToScreen(width, height, patternFrame(width, height), 0, width);
  // The frame at (150, 115) of the picture, at twice its size.
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int px = x / 2 - 150, py = y / 2 - 115;
      const bool inFrame = px >= 0 && py >= 0 && px < width && py < height;
      ASSERT_EQ(sim::desktopPixel(50 + x, 60 + y) & 0xFFFFFF,
                inFrame ? std::uint32_t(patternPixel(px, py)) : 0u)
          << x << "," << y;
    }
  }
}

TEST_F(WindowFrames, FollowTheWindowMovedAndResized) {
  const HWND game = addGameWindow(50, 60, 640, 480);
  initWindow(320, 240, "Game", 1);
  showPattern(320, 240);
  placeClientArea(game, 300, 200, 700, 500);
  showPattern(320, 240);
  expectPatternShown({300, 200, 700, 500}, {0, 0, 320, 240}, {30, 10, 640, 480}, false);
  placeClientArea(game, 5, 40, 330, 250);
  showPattern(320, 240);
  expectPatternShown({5, 40, 330, 250}, {0, 0, 320, 240}, {5, 5, 320, 240}, false);
}

TEST_F(WindowFrames, PaintTheBarsAgainOverTheWindowsOwnPaint) {
  const HWND game = addGameWindow(50, 60, 640, 400);
  initWindow(320, 240, "Game", 0);
  showPattern(320, 240);
  sim::paintClientArea(game, 0x00FFFFFF);  // the window's background, as after uncovering it
  showPattern(320, 240);
  expectPatternShown({50, 60, 640, 400}, {0, 0, 320, 240}, {53, 0, 533, 400});
}

struct Unseen {
  const char* name;
  void (*hide)(HWND);
  void (*show)(HWND);
};

void PrintTo(const Unseen& u, std::ostream* out) { *out << u.name; }

class UnseenWindows : public WindowTest, public ::testing::WithParamInterface<Unseen> {};

// A window that cannot be seen costs a few questions a frame and no wait,
// and shows the next frame once it can be seen again.
TEST_P(UnseenWindows, DropFramesAtOnceAndShowTheNextOneWhenSeenAgain) {
  const HWND game = addGameWindow(50, 60, 320, 240);
  initWindow(320, 240, "Game", 0);
  GetParam().hide(game);
  sim::clearCalls();
  showPattern(320, 240);
  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_THAT(callsNamed("Blt"), IsEmpty());
  EXPECT_THAT(callsNamed("WaitForVerticalBlank"), IsEmpty());
  EXPECT_THAT(callsNamed("Sleep"), IsEmpty());
  EXPECT_EQ(sim::desktopPixel(60, 70), 0u) << "the cleared picture stays";
  GetParam().show(game);
  showPattern(320, 240);
  expectPatternShown({50, 60, 320, 240}, {0, 0, 320, 240}, {0, 0, 320, 240});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnseenWindows,
    ::testing::Values(
        Unseen{"minimised", [](HWND w) { sim::minimiseWindow(w, true); },
               [](HWND w) { sim::minimiseWindow(w, false); }},
        Unseen{"hidden", [](HWND w) { sim::showWindow(w, false); },
               [](HWND w) { sim::showWindow(w, true); }},
        Unseen{"empty_client_area", [](HWND w) { sim::moveWindow(w, 40, 30, 20, 40); },
               [](HWND w) { sim::moveWindow(w, 40, 30, 340, 280); }}),
    [](const ::testing::TestParamInfo<Unseen>& tested) { return std::string(tested.param.name); });

TEST_F(WindowFrames, OfADestroyedWindowAreDroppedAndTheReleaseStillFreesEverything) {
  const HWND game = addGameWindow();
  initWindow(320, 240, "Game", 0);
  showPattern(320, 240);
  sim::destroyWindow(game);
  sim::clearCalls();
  for (int i = 0; i < 3; ++i) showPattern(320, 240);
  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_THAT(callsNamed("Blt"), IsEmpty());
  releaseScreen();
  EXPECT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  EXPECT_THAT(callsNamed("RedrawWindow"), IsEmpty());
  EXPECT_EQ(sim::directDrawObjects(), 0);
  EXPECT_EQ(sim::liveSurfaces(), 0);
  EXPECT_EQ(sim::liveClippers(), 0);
}

class WindowLostSurfaces : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    game = addGameWindow(50, 60, 640, 480);
    initWindow(320, 240, "Game", 1);
    // A grey frame: the pattern shows only once a frame after the loss did.
    pixelsToScreen(320, 240, jni.array(std::vector<jint>(320 * 240, 0x808080)), 0, 320);
    sim::clearCalls();
  }
  static void expectWholePattern() {
    expectPatternShown({50, 60, 640, 480}, {0, 0, 320, 240}, {0, 0, 640, 480});
  }
  HWND game = nullptr;
};

// A mode change loses the desktop's surface; the pictures in system memory
// keep their content, so the frame is drawn again at once.
TEST_F(WindowLostSurfaces, TheDesktopIsRestoredAndTheFrameShownAtOnce) {
  sim::loseSurfaces(0);
  showPattern(320, 240);
  EXPECT_THAT(callsNamed("Restore"), ElementsAre("Restore(desktop)"));
  EXPECT_THAT(callsNamed("Sleep"), IsEmpty());
  expectWholePattern();
}

// Lost pictures are restored with the lock (their content gone, so the
// core draws the whole picture again), and again when a blit finds the
// other one lost; a lost canvas is made anew, and the frame still shows.
TEST_F(WindowLostSurfaces, LostPicturesAreRestoredTheCanvasMadeAnewAndTheFrameShown) {
  sim::losePictures();
  showPattern(320, 240);
  EXPECT_THAT(callsNamed("Restore"),
              ElementsAre("Restore(picture#2)", "Restore(picture#1)", "Restore(desktop)"));
  EXPECT_THAT(callsNamed("Release(p"), ElementsAre("Release(picture#3)"));
  EXPECT_EQ(callsNamed("CreateSurface").size(), 1u);
  expectWholePattern();
  showPattern(320, 240);
  expectWholePattern();
  EXPECT_TRUE(sim::guardsIntact());
}

// While the display is held elsewhere each frame tries one restore, pauses
// 10 ms and is dropped: nothing spins, nothing blocks.
TEST_F(WindowLostSurfaces, WhileTheDisplayIsHeldElsewhereFramesPauseAndAreDropped) {
  sim::loseSurfaces(3, DDERR_WRONGMODE);
  for (int frame = 0; frame < 3; ++frame) {
    sim::clearCalls();
    showPattern(320, 240);
    EXPECT_THAT(callsNamed("Restore"), ElementsAre("Restore(desktop)")) << frame;
    EXPECT_THAT(callsNamed("Sleep"), ElementsAre("Sleep(10)")) << frame;
    EXPECT_EQ(jni.pendingClass(), "");
  }
  sim::clearCalls();
  showPattern(320, 240);
  EXPECT_THAT(callsNamed("Sleep"), IsEmpty());
  expectWholePattern();
}

// A change of the desktop's size (the user's, or a program that leaves its
// full-screen mode at another size) leaves the desktop's surface unable to
// be restored: it goes (DirectDraw has one primary surface at a time), one
// is made for the new mode, clipped to the window again, and the frame
// shows; later frames use it as they did the first.
TEST_F(WindowLostSurfaces, AfterTheDesktopChangesSizeANewDesktopSurfaceShowsTheFrame) {
  sim::changeDesktopMode(1280, 1024, 32);
  showPattern(320, 240);
  EXPECT_THAT(callsNamed("Restore"), ElementsAre("Restore(desktop)"));
  EXPECT_THAT(callsFrom("Release(desktop)"),
              ::testing::IsSupersetOf({"SetClipper(desktop, clipper#1)"}));
  EXPECT_THAT(callsNamed("Sleep"), IsEmpty());
  expectWholePattern();
  EXPECT_EQ(sim::liveSurfaces(), 4);  // the new desktop's, the two pictures, the canvas
  EXPECT_EQ(sim::liveClippers(), 1);
  sim::clearCalls();
  showPattern(320, 240);
  EXPECT_THAT(callsNamed("Restore"), IsEmpty());
  expectWholePattern();
  EXPECT_TRUE(sim::guardsIntact());
}

// When no surface can be made for the new mode there is none: each frame
// pauses and is dropped, and tries again, until one can be made.
TEST_F(WindowLostSurfaces, WithoutASurfaceForTheNewSizeFramesPauseUntilOneIsMade) {
  sim::changeDesktopMode(800, 600, 32);
  sim::failCall("CreateSurface", DDERR_OUTOFMEMORY);
  for (int frame = 0; frame < 2; ++frame) {
    sim::clearCalls();
    showPattern(320, 240);
    EXPECT_THAT(callsNamed("Sleep"), ElementsAre("Sleep(10)")) << frame;
    EXPECT_EQ(jni.pendingClass(), "");
    EXPECT_EQ(sim::liveSurfaces(), 3) << frame;  // the pictures and the canvas
    EXPECT_EQ(sim::desktopPixel(50 + 320, 60 + 240), untouchedDesktop) << frame;
  }
  sim::failCall("CreateSurface", DD_OK);
  sim::clearCalls();
  showPattern(320, 240);
  EXPECT_THAT(callsNamed("Sleep"), IsEmpty());
  expectWholePattern();
  EXPECT_EQ(sim::liveClippers(), 1);
}

// At another depth the pictures, in the old pixel format, cannot be shown:
// each frame pauses and is dropped, the desktop untouched, until the
// desktop is back at the pictures' format; then the surface made in that
// mode is restored. A canvas made meanwhile (the window changed size) is in
// the pictures' format too, and serves once the depth is back.
TEST_F(WindowLostSurfaces, AtAnotherDepthFramesAreDroppedUntilTheDepthComesBack) {
  const auto desktopSurfacesMade = [] {
    int made = 0;
    for (const std::string& call : sim::calls()) {
      made += call.rfind("CreateSurface", 0) == 0 && call.find("): desktop") != std::string::npos;
    }
    return made;
  };
  sim::changeDesktopMode(1024, 768, 16);
  for (int frame = 0; frame < 2; ++frame) {
    if (frame == 1) placeClientArea(game, 50, 60, 600, 480);
    sim::clearCalls();
    showPattern(320, 240);
    EXPECT_EQ(desktopSurfacesMade(), 0) << frame;
    EXPECT_THAT(callsNamed("Sleep"), ElementsAre("Sleep(10)")) << frame;
    EXPECT_EQ(jni.pendingClass(), "");
    EXPECT_EQ(sim::desktopPixel(50 + 320, 60 + 240), 0x5A5Au) << frame;
  }
  sim::changeDesktopMode(1024, 768, 32);
  sim::clearCalls();
  showPattern(320, 240);
  EXPECT_EQ(desktopSurfacesMade(), 0);
  EXPECT_THAT(callsNamed("CreateSurface"), IsEmpty());  // the canvas made at 16 bits serves
  expectPatternShown({50, 60, 600, 480}, {0, 0, 320, 240}, {140, 120, 320, 240}, false);
  EXPECT_TRUE(sim::guardsIntact());
}

TEST_F(WindowLostSurfaces, APictureThatCannotBeRestoredEndsWithReport565) {
  sim::losePictures();
  sim::failCall("Restore", DDERR_OUTOFMEMORY);
  sim::echoCalls(true);
  EXPECT_EXIT(showPattern(320, 240), ::testing::ExitedWithCode(1),
              literal(fatalReportCalls(565, "Couldn't lock surface")));
}

}  // namespace
