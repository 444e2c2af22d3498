// releaseScreen: leaving full screen gives the display and the window back,
// releases the DirectDraw objects and lets a new set-up follow.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fixture for releaseScreen. Its TearDown turns call recording back on before the base teardown,
// because the racing test switches recording off and must not leave a silent log for the next
// test.
class Release : public LibraryTest {
 protected:
  void TearDown() override {
    sim::recordCalls(true);
    LibraryTest::TearDown();
  }

  void releaseScreen() { Java_Corvane_releaseScreen(jni.env(), nullptr); }
};

TEST_F(Release, GivesBackTheDisplayAndTheWindowAndReleasesTheObjects) {
  const HWND game = setUpScreen();
  pixelsToScreen(1, 1, jni.array({0x123456}), 0, 1);
  // Clears the log so that the expected list below holds only release's own calls, not those of
  // set-up and the frame.
  sim::clearCalls();

  releaseScreen();

  EXPECT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  // The order is checked call by call. The display mode is restored and the cooperative level
  // dropped before any object is released. Surfaces go back buffer first, then primary, then the
  // DirectDraw object. The window is checked with IsWindow before its procedure is read back and
  // replaced. ShowCursor(1) undoes the hiding done at set-up, which is why the count below is 0.
  EXPECT_THAT(sim::calls(),
              ElementsAre("RestoreDisplayMode()", "SetCooperativeLevel(hwnd#1, 0x8)",
                          "Release(back buffer)", "Release(primary)", "Release(directDraw)",
                          "IsWindow(hwnd#1)", "GetWindowLongPtrA(hwnd#1, GWLP_WNDPROC)",
                          "SetWindowLongPtrA(hwnd#1, GWLP_WNDPROC, procedure)",
                          "SetWindowLongPtrA(hwnd#1, GWL_STYLE, 0x10CF0000)",
                          "SetClassLongPtrA(hwnd#1, GCLP_HBRBACKGROUND, null)",
                          "SetWindowTextA(hwnd#1, \"Game\")",
                          "SetWindowPos(hwnd#1, HWND_NOTOPMOST, 40, 30, 660, 520, 0x70)",
                          "RedrawWindow(hwnd#1, null, null, 0x485)", "ShowCursor(1)"));
  EXPECT_EQ(sim::screen().depth, 0u) << "the desktop's mode is back";
  EXPECT_EQ(sim::directDrawObjects(), 0);
  EXPECT_EQ(sim::liveSurfaces(), 0);
  EXPECT_EQ(sim::windowTitle(game), "Game");
  EXPECT_EQ(sim::windowStyle(game), 0x10CF0000);
  EXPECT_EQ(sim::classBackground(game), 0);
  EXPECT_EQ(sim::windowProcedure(game), &recordingWindowProc);
  EXPECT_EQ(sim::cursorShowCount(), 0);
  // The window paints again.
  EXPECT_EQ(sim::sendMessage(game, WM_PAINT, 0, 0), 1000 + WM_PAINT);
  EXPECT_THAT(messagesSeen, ElementsAre(WM_PAINT));
  // The library is as it was at load.
  EXPECT_FALSE(state().windowTakenOver);
  EXPECT_FALSE(state().flipChainReady);
  EXPECT_EQ(state().modeWidth, 1024u);
  EXPECT_EQ(state().depthCursor, 0u);
  EXPECT_EQ(platform().directDraw, nullptr);
  EXPECT_EQ(platform().targetWindow, nullptr);
  // Once released, a frame is refused with IllegalStateException instead of drawing into surfaces
  // that no longer exist.
  pixelsToScreen(1, 1, jni.array({1}), 0, 1);
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
}

TEST_F(Release, ASecondSetUpTakesAnyWindowAndSearchesTheDepthFrom32Again) {
  // The first set-up can only find 16 bpp, so its depth search ends there. With 32 accepted
  // afterwards, the SetDisplayMode call at 32 proves the search starts over rather than resuming
  // at 16.
  sim::acceptDepths({16});
  const HWND first = setUpScreen(320, 200);
  ASSERT_EQ(sim::screen().depth, 16u);
  releaseScreen();
  ASSERT_EQ(jni.pendingClass(), "");

  sim::acceptDepths({32, 24, 16});
  const HWND second = addWindow("Menu");
  sim::clearCalls();
  initScreen(800, 600, "Menu");
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  EXPECT_THAT(callsNamed("SetDisplayMode"), ElementsAre("SetDisplayMode(800, 600, 32)"));
  // The newly added "Menu" window is the one taken over and retitled. The first window keeps the
  // "Game" title that release restored.
  EXPECT_EQ(sim::windowTitle(second), "Found Window!");
  EXPECT_EQ(sim::windowTitle(first), "Game");
  // The count is -1: the new set-up hid the cursor once, and the earlier release left no extra
  // show count behind.
  EXPECT_EQ(sim::cursorShowCount(), -1);

  pixelsToScreen(2, 1, jni.array({0x00ABCDEF, 0x00FEDCBA}), 0, 2);
  ASSERT_EQ(jni.pendingClass(), "");
  // A 2x1 frame is centred on 800x600: left = (800-2)/2 = 399 and top = (600-1)/2 = 299. Its two
  // pixels therefore land at 399 and 400 on row 299, and 398 stays black.
  EXPECT_EQ(sim::pixel(399, 299), 0x00ABCDEFu);
  EXPECT_EQ(sim::pixel(400, 299), 0x00FEDCBAu);
  EXPECT_EQ(sim::pixel(398, 299), 0u);
  EXPECT_EQ(sim::directDrawObjects(), 1);

  // And full screen can be left and entered again, any number of times.
  for (int round = 0; round < 3; ++round) {
    releaseScreen();
    ASSERT_EQ(jni.pendingClass(), "");
    initScreen(640, 480, "Menu");
    ASSERT_EQ(jni.pendingClass(), "") << round;
  }
  // After three more leave-and-enter rounds there is still one DirectDraw object and one hiding of
  // the cursor, so no round leaks either.
  EXPECT_EQ(sim::directDrawObjects(), 1);
  EXPECT_EQ(sim::cursorShowCount(), -1);
  EXPECT_EQ(sim::windowProcedure(second), &screenWindowProc);
  // Taking the window over again never records screenWindowProc as its own previous procedure. If
  // it did, messages would loop.
  EXPECT_EQ(platform().previousWindowProc, &recordingWindowProc);
}

TEST_F(Release, WithoutASetUpDoesNothing) {
  addWindow("Game");
  sim::clearCalls();
  releaseScreen();
  EXPECT_EQ(jni.pendingClass(), "");
  // With no set-up, release makes no call at all. This also holds after a completed release, and
  // the cursor count below is not raised.
  EXPECT_TRUE(sim::calls().empty());
  releaseScreen();  // twice in a row, too
  setUpScreen();
  releaseScreen();
  sim::clearCalls();
  releaseScreen();
  EXPECT_TRUE(sim::calls().empty());
  EXPECT_EQ(sim::cursorShowCount(), 0);
}

// What cannot be restored is named; everything else is still given back.
struct Unrestorable {
  // name becomes the test's suffix, arrange makes one restoring step fail after set-up, and named
  // is the text the exception message must contain.
  const char* name;
  void (*arrange)(HWND window);
  const char* named;
};

// Passes everything to screenWindowProc, so our subclass stays in the chain beneath it and cannot
// be unhooked.
LRESULT CALLBACK laterSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Another program's subclass, installed over ours: it passes everything on.
  return CallWindowProcA(&screenWindowProc, window, message, wParam, lParam);
}

const Unrestorable unrestorables[] = {
    {"DisplayMode", [](HWND) { sim::failCall("RestoreDisplayMode", DDERR_GENERIC); },
     "the display mode"},
    {"Title", [](HWND) { sim::failCall("SetWindowTextA", DDERR_GENERIC); }, "the title"},
    {"Place", [](HWND) { sim::failCall("SetWindowPos", DDERR_GENERIC); }, "the window's place"},
    {"WindowGone", [](HWND window) { sim::destroyWindow(window); },
     "the window (it no longer exists)"},
    {"ProcedureReplaced", [](HWND window) { sim::replaceProcedure(window, laterSubclass); },
     "the window procedure (another was installed over ours"},
};

class ReleaseFailures : public Release, public ::testing::WithParamInterface<Unrestorable> {};

TEST_P(ReleaseFailures, AreReportedAfterEverythingElseWasReleased) {
  const HWND game = setUpScreen();
  GetParam().arrange(game);
  releaseScreen();

  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  EXPECT_THAT(jni.pendingMessage(),
              HasSubstr("the screen was released, but not everything could be restored: " +
                        std::string(GetParam().named)));
  // Even when one step fails, the objects, surfaces, cursor and takeover flag are all given back.
  EXPECT_EQ(sim::directDrawObjects(), 0);
  EXPECT_EQ(sim::liveSurfaces(), 0);
  EXPECT_EQ(sim::cursorShowCount(), 0);
  EXPECT_FALSE(state().windowTakenOver);
  // Whatever failed, the library can set up again.
  jni.clearPending();
  // Makes these two calls succeed again so the new set-up runs unhindered. A fresh window is added
  // because the WindowGone case destroyed the first one.
  sim::failCall("RestoreDisplayMode", DD_OK);
  sim::failCall("SetWindowTextA", DD_OK);
  const HWND other = addWindow("Again");
  initScreen(320, 240, "Again");
  EXPECT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  EXPECT_EQ(sim::windowTitle(other), "Found Window!");
}

INSTANTIATE_TEST_SUITE_P(Steps, ReleaseFailures, ::testing::ValuesIn(unrestorables),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Release, AProcedureLeftInPlacePassesPaintingOnAndServesTheNextTakeover) {
  const HWND game = setUpScreen();
  sim::replaceProcedure(game, laterSubclass);
  releaseScreen();
  ASSERT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  jni.clearPending();
  // Our procedure stays beneath laterSubclass. Painting goes through both procedures and reaches
  // the window's own procedure exactly once.
  EXPECT_EQ(sim::windowProcedure(game), &laterSubclass);
  EXPECT_EQ(sim::sendMessage(game, WM_PAINT, 0, 0), 1000 + WM_PAINT);
  EXPECT_THAT(messagesSeen, ElementsAre(WM_PAINT));

  // Taken over again, the window keeps the chain as it is (ours is still in
  // it) and WM_PAINT is swallowed once more, with no loop through ours.
  sim::clearCalls();
  initScreen(640, 480, "Game");
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  // No GWLP_WNDPROC write is logged: the existing chain is reused, and WM_PAINT returns 0 because
  // ours swallows it again.
  EXPECT_TRUE(callsNamed("SetWindowLongPtrA(hwnd#1, GWLP_WNDPROC").empty());
  messagesSeen.clear();
  EXPECT_EQ(sim::sendMessage(game, WM_PAINT, 0, 0), 0);
  EXPECT_EQ(sim::sendMessage(game, 0x0100, 0, 0), 1000 + 0x0100);
  EXPECT_THAT(messagesSeen, ElementsAre(0x0100u));

  // Left again, then destroyed: the window's last message goes down the
  // chain once, and ours forgets the window, whose handle may be another's
  // next: a message for it no longer reaches the procedure it passed on to.
  releaseScreen();
  ASSERT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  jni.clearPending();
  messagesSeen.clear();
  // Destruction delivers WM_NCDESTROY down the chain once. After that, a direct call to
  // screenWindowProc returns 0 and reaches nothing, so messagesSeen is unchanged.
  sim::destroyWindow(game);
  EXPECT_THAT(messagesSeen, ElementsAre(WM_NCDESTROY));
  EXPECT_EQ(screenWindowProc(game, 0x0100, 0, 0), 0);
  EXPECT_THAT(messagesSeen, ElementsAre(WM_NCDESTROY));
}

TEST_F(Release, RacingFramesOnAnotherThreadNeverOverlapsOne) {
  setUpScreen(320, 200);
  // The call log is not shared between threads, so recording is off. The one-unit delay on Lock
  // keeps each frame inside its lock long enough for the release to overlap it.
  sim::recordCalls(false);
  sim::delayCall("Lock", 1);
  std::atomic<bool> stop{false};
  std::atomic<int> shown{0}, refused{0}, other{0};
  std::thread presenter([&] {
    FakeJni own;
    const jintArray frame = own.array(std::vector<jint>(16 * 8, 0x00FF00));
    while (!stop) {
      Java_Corvane_pixelsToScreen(own.env(), nullptr, 0, 0, 16, 8, frame, 0, 16);
      const std::string outcome = own.pendingClass();
      own.clearPending();
      if (outcome.empty()) {
        ++shown;
      } else if (outcome == "java/lang/IllegalStateException") {
        ++refused;
      } else {
        ++other;
      }
      // Each call must unpin its array even when refused. A pin left outstanding counts as an
      // unexpected outcome.
      if (own.outstandingPins() != 0) ++other;
    }
  });
  while (shown < 20) std::this_thread::yield();
  const int refusedBeforeRelease = refused;
  releaseScreen();
  while (refused < 20) std::this_thread::yield();
  stop = true;
  presenter.join();

  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_EQ(refusedBeforeRelease, 0) << "frames before the release were all shown";
  EXPECT_EQ(other.load(), 0);
  // Nothing is left locked: neither the back buffer nor the saved pointer to its pixels.
  EXPECT_FALSE(sim::backBufferLocked());
  EXPECT_EQ(sim::directDrawObjects(), 0);
  EXPECT_EQ(sim::liveSurfaces(), 0);
  EXPECT_EQ(state().lockedPixels, nullptr);
}

TEST_F(Release, FromInsideAnotherCallOnTheSameThreadIsRefused) {
  // The window leaves full screen whenever its title changes, on the thread
  // that changes it.
  const HWND window = sim::addWindow("Game", runsOnSetText);
  // With set-text delivery on, SetWindowTextA runs runsOnSetText, which calls onSetText on the
  // same thread while initScreen is still under way.
  sim::deliverSetText(true);
  FakeJni inner;
  std::string releasingOutcome;
  onSetText = [&] {
    Java_Corvane_releaseScreen(inner.env(), nullptr);
    releasingOutcome = inner.pendingClass();
    inner.clearPending();
  };
  initScreen(320, 200, "Game");
  onSetText = nullptr;

  // The inner release is refused, while the outer set-up completes: the window is retitled and the
  // flip chain is ready.
  EXPECT_EQ(releasingOutcome, "java/lang/IllegalStateException");
  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_EQ(sim::windowTitle(window), "Found Window!");
  EXPECT_TRUE(state().flipChainReady);
}

}  // namespace
