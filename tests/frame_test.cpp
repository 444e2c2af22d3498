// pixelsToScreen: the lock, the pin, the blit, the release, the flip (waited
// for until its vertical blank shows it), the lost-surface retries and the
// argument checks, on the simulated platform.
#include <string>
#include <vector>

#include "harness.h"

namespace {

using ::testing::ElementsAre;

// The line the simulation logs for locking the back buffer; the description size comes from
// sizeof, so the expectation follows the headers compiled against.
std::string lockCall() {
  return "Lock(null, size=" + std::to_string(sizeof(DDSURFACEDESC)) + ", flags=0x8, 0x1, null)";
}

class PixelsToScreen : public LibraryTest {
 protected:
  // A 4 x 2 frame at offset 1 with scansize 6, each pixel distinct.
  jintArray smallFrame() {
    // 13 elements: element 0 is filler before offset 1, rows start at 1 and 7, and each row's last
    // two elements are filler; fillers are 0x7F7F7F7F, so reading one shows as a wrong pixel.
    // Pixel (x, y) is e.g. 0x01010101 at (0, 0) and 0x02040404 at (3, 1).
    std::vector<jint> elements(1 + 6 * 2, 0x7F7F7F7F);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x)
        elements[1 + y * 6 + x] = 0x01000000 * (y + 1) + 0x010101 * (x + 1);
    }
    return jni.array(elements);
  }
  // Margins are (640 - 4) / 2 = 318 and (480 - 2) / 2 = 239; the four checks after the loop look
  // one pixel past each edge (317, 322, 238, 241), and `back` picks the back buffer.
  void expectSmallFrameOnScreen(bool back = false) {
    // 640 x 480 screen, 4 x 2 frame: left margin 318, top margin 239.
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(sim::pixel(318 + x, 239 + y, back), 0x01000000u * (y + 1) + 0x010101u * (x + 1))
            << x << "," << y;
      }
    }
    EXPECT_EQ(sim::pixel(317, 239, back), 0u);
    EXPECT_EQ(sim::pixel(322, 239, back), 0u);
    EXPECT_EQ(sim::pixel(318, 238, back), 0u);
    EXPECT_EQ(sim::pixel(318, 241, back), 0u);
  }
};

TEST_F(PixelsToScreen, LocksPinsBlitsReleasesUnlocksAndFlipsInThatOrder) {
  setUpScreen();
  const jintArray frame = smallFrame();
  bool drawnBeforeRelease = false;
  // Runs inside the release: it proves the blit into the back buffer is done while the array is
  // still pinned and the buffer still locked.
  jni.onRelease = [&] {
    drawnBeforeRelease = sim::pixel(318, 239, true) == 0x01010101u && sim::backBufferLocked();
  };

  pixelsToScreen(4, 2, frame, 1, 6);

  EXPECT_THAT(sim::calls(), ElementsAre(lockCall(), "GetPrimitiveArrayCritical(isCopy=null)",
                                        "ReleasePrimitiveArrayCritical(JNI_ABORT)",
                                        "Unlock(locked)", "Flip(null, 0x1)", "GetFlipStatus(0x2)",
                                        "WaitForVerticalBlank(0x1, null)", "GetFlipStatus(0x2)"));
  EXPECT_TRUE(drawnBeforeRelease);
  // The message, and so front(), is only evaluated when the check fails, that is when the list is
  // not empty.
  EXPECT_TRUE(jni.callsInCritical().empty()) << jni.callsInCritical().front();
  expectSmallFrameOnScreen();
  EXPECT_EQ(state().lockedPixels, nullptr);
  EXPECT_EQ(jni.outstandingPins(), 0);
  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_TRUE(sim::guardsIntact());
}

TEST_F(PixelsToScreen, FramesAtEveryDepthMatchTheDisplayFormat) {
  struct Case {
    std::vector<DWORD> accepted;
    std::uint32_t expected;
  };
  // Every pixel is 0xFF123456: 32 bpp keeps it whole, 24 bpp drops the top byte, and 16 bpp packs
  // 5-6-5 bits: (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3 = 2 << 11 | 13 << 5 | 10 =
  // 0x11AA.
  for (const Case& c : {Case{{32}, 0xFF123456u}, Case{{24}, 0x123456u}, Case{{16}, 0x11AAu}}) {
    // Called again so each depth starts on a reset simulation and a fresh screen.
    SetUp();
    sim::acceptDepths(c.accepted);
    setUpScreen(320, 200);
    // Five pixels: one group of four and one single pixel.
    pixelsToScreen(5, 1, jni.array(std::vector<jint>(5, static_cast<jint>(0xFF123456u))), 0, 5);
    // At 320 x 200 a 5 x 1 frame starts at (320 - 5) / 2 = 157 and row (200 - 1) / 2 = 99,
    // covering x 157 to 161.
    for (int x = 157; x < 162; ++x) {
      EXPECT_EQ(sim::pixel(x, 99), c.expected) << c.accepted[0] << " bpp, x " << x;
    }
    EXPECT_EQ(sim::pixel(156, 99), 0u);
    EXPECT_EQ(sim::pixel(162, 99), 0u);
    EXPECT_TRUE(sim::guardsIntact());
  }
}

TEST_F(PixelsToScreen, MarginsStayBlackInBothBuffers) {
  setUpScreen();
  const jintArray frame = smallFrame();
  // Two frames, so that after the flip both buffers of the chain have been drawn once.
  pixelsToScreen(4, 2, frame, 1, 6);
  pixelsToScreen(4, 2, frame, 1, 6);
  expectSmallFrameOnScreen();
  expectSmallFrameOnScreen(true);
}

TEST_F(PixelsToScreen, ALostChainIsRestoredBeforeEveryNewAttemptPausingWhileItStaysLost) {
  setUpScreen();
  // The log shows the pattern: the first failed lock is followed by a restore at once; each later
  // failed lock is followed by Sleep(10) before the next restore, until the third restore lets the
  // lock succeed.
  sim::loseSurfaces(2);  // the first two restores fail
  pixelsToScreen(4, 2, smallFrame(), 1, 6);
  EXPECT_THAT(
      sim::calls(),
      ElementsAre(lockCall(), "Restore(primary)", lockCall(), "Sleep(10)", "Restore(primary)",
                  lockCall(), "Sleep(10)", "Restore(primary)", lockCall(),
                  "GetPrimitiveArrayCritical(isCopy=null)",
                  "ReleasePrimitiveArrayCritical(JNI_ABORT)", "Unlock(locked)", "Flip(null, 0x1)",
                  "GetFlipStatus(0x2)", "WaitForVerticalBlank(0x1, null)", "GetFlipStatus(0x2)"));
  expectSmallFrameOnScreen();
}

TEST_F(PixelsToScreen, ALostChainRestoredAtOnceNeedsNoPause) {
  setUpScreen();
  // Lost, but the first restore succeeds: one restore and no pause.
  sim::loseSurfaces(0);
  pixelsToScreen(4, 2, smallFrame(), 1, 6);
  EXPECT_TRUE(callsNamed("Sleep").empty());
  EXPECT_THAT(callsNamed("Restore"), ElementsAre("Restore(primary)"));
  expectSmallFrameOnScreen();
}

TEST_F(PixelsToScreen, BothBuffersAreBlackAroundTheFrameAgainAfterARestore) {
  setUpScreen();
  const jintArray frame = smallFrame();
  sim::loseSurfaces(0);  // restored memory holds garbage
  pixelsToScreen(4, 2, frame, 1, 6);
  pixelsToScreen(4, 2, frame, 1, 6);
  expectSmallFrameOnScreen();
  expectSmallFrameOnScreen(true);
  const sim::Screen s = sim::screen();
  // Each buffer's first and last pixels, 4 bytes a pixel, must be black, not the garbage left by
  // the restore.
  for (const std::uint8_t* buffer : {s.front, s.back}) {
    EXPECT_EQ(buffer[0], 0);  // top-left corner
    EXPECT_EQ(buffer[std::ptrdiff_t(s.height - 1) * s.pitch + 4 * (s.width - 1)], 0);
  }
  EXPECT_TRUE(sim::guardsIntact());
}

TEST_F(PixelsToScreen, ALockFailingOtherwiseEndsTheProcessBeforeThePin) {
  setUpScreen();
  sim::failCall("Lock", DDERR_GENERIC);
  const jintArray frame = smallFrame();
  // The anchors require the echoed output to be exactly the lock and then the fatal report, so no
  // pin or other call may follow the lock.
  EXPECT_EXIT(
      {
        sim::echoCalls(true);
        pixelsToScreen(4, 2, frame, 1, 6);
      },
      ::testing::ExitedWithCode(1),
      "^" + literal("call: " + lockCall() + "\n" + fatalReportCalls(565, "Couldn't lock surface")) +
          "$");
}

// Neither failure ends the process: both calls pin and flip, lockedPixels is cleared anyway, and
// the frame stays in the back buffer.
TEST_F(PixelsToScreen, FailedUnlockAndFlipStopNeitherThisCallNorTheNext) {
  setUpScreen();
  sim::failCall("Unlock", DDERR_GENERIC);
  sim::failCall("Flip", DDERR_GENERIC);
  const jintArray frame = smallFrame();
  pixelsToScreen(4, 2, frame, 1, 6);
  pixelsToScreen(4, 2, frame, 1, 6);
  EXPECT_EQ(callsNamed("Flip").size(), 2u);
  EXPECT_EQ(callsNamed("GetPrimitiveArrayCritical").size(), 2u);
  EXPECT_EQ(state().lockedPixels, nullptr);
  expectSmallFrameOnScreen(true);  // never flipped to the front
}

TEST_F(PixelsToScreen, HeightZeroOrLessStillLocksPinsReleasesAndFlips) {
  setUpScreen();
  for (jint height : {0, -3}) {
    sim::clearCalls();
    // An offset far outside the array is harmless when no row is read.
    pixelsToScreen(4, height, jni.array({1, 2}), 1000, 6);
    EXPECT_EQ(jni.pendingClass(), "");
    EXPECT_THAT(sim::calls(), ElementsAre(lockCall(), "GetPrimitiveArrayCritical(isCopy=null)",
                                          "ReleasePrimitiveArrayCritical(JNI_ABORT)",
                                          "Unlock(locked)", "Flip(null, 0x1)", "GetFlipStatus(0x2)",
                                          "WaitForVerticalBlank(0x1, null)", "GetFlipStatus(0x2)"));
  }
}

TEST_F(PixelsToScreen, BeforeInitScreenThrowsIllegalState) {
  addWindow("Game");
  pixelsToScreen(4, 2, smallFrame(), 1, 6);
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  // ThrowNew is the only call logged: no platform call is made before the screen exists.
  EXPECT_THAT(sim::calls(), ElementsAre("ThrowNew(java/lang/IllegalStateException)"));
}

TEST_F(PixelsToScreen, ANullArrayThrowsNullPointerException) {
  setUpScreen();
  pixelsToScreen(4, 2, nullptr, 0, 4);
  EXPECT_EQ(jni.pendingClass(), "java/lang/NullPointerException");
  EXPECT_THAT(sim::calls(), ElementsAre("ThrowNew(java/lang/NullPointerException)"));
}

struct BadArguments {
  const char* name;
  jint width, height, offset, scansize, length;
  const char* exception;
};

class PixelsToScreenArguments : public PixelsToScreen,
                                public ::testing::WithParamInterface<BadArguments> {};

// Each case must throw the named exception with ThrowNew as the only call logged, and the flip
// count is expected to stay at 2.
TEST_P(PixelsToScreenArguments, AreRejectedBeforeAnythingIsLocked) {
  const BadArguments c = GetParam();
  setUpScreen();  // 640 x 480
  pixelsToScreen(c.width, c.height, jni.array(std::vector<jint>(std::size_t(c.length))), c.offset,
                 c.scansize);
  EXPECT_EQ(jni.pendingClass(), c.exception);
  EXPECT_THAT(sim::calls(), ElementsAre(std::string("ThrowNew(") + c.exception + ")"));
  EXPECT_EQ(sim::flipCount(), 2);
}

constexpr const char* iae = "java/lang/IllegalArgumentException";
constexpr const char* aioobe = "java/lang/ArrayIndexOutOfBoundsException";
constexpr jint intMax = 2147483647;

// Worked cases: LastRowPastTheEnd reads rows at 1 to 4 and 5 to 8 from an 8-element array, and
// index 8 is past the end; FirstRowPastTheEnd reads 5 to 8; NegativeScansizeBelowTheStart has rows
// at 4, 0 and -4; RowStartsOverflow32Bits reaches 2 * intMax; OffsetPlusWidthOverflows32Bits
// reaches intMax - 1 + 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelsToScreenArguments,
    ::testing::Values(BadArguments{"NegativeWidth", -1, 2, 0, 4, 8, iae},
                      BadArguments{"WiderThanTheMode", 641, 1, 0, 641, 641, iae},
                      BadArguments{"TallerThanTheMode", 1, 481, 0, 1, 481, iae},
                      BadArguments{"NegativeOffset", 4, 2, -1, 4, 8, aioobe},
                      BadArguments{"LastRowPastTheEnd", 4, 2, 1, 4, 8, aioobe},
                      BadArguments{"FirstRowPastTheEnd", 4, 1, 5, 4, 8, aioobe},
                      BadArguments{"NegativeScansizeBelowTheStart", 4, 3, 4, -4, 8, aioobe},
                      BadArguments{"RowStartsOverflow32Bits", 4, 3, 0, intMax, 8, aioobe},
                      BadArguments{"OffsetPlusWidthOverflows32Bits", 4, 1, intMax - 1, 4, 8,
                                   aioobe}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PixelsToScreen, RowsExactlyFillingTheArrayOrReadBottomUpAreAccepted) {
  setUpScreen();
  // The last row ends at the array's end.
  pixelsToScreen(4, 2, jni.array(std::vector<jint>(10, 0x00FFFFFF)), 0, 6);
  EXPECT_EQ(jni.pendingClass(), "");
  // A negative scansize walks the rows upwards from the offset.
  std::vector<jint> upward(8, 0);
  upward[4] = 0x00ABCDEF;  // first row
  upward[0] = 0x00123456;  // second row
  pixelsToScreen(1, 2, jni.array(upward), 4, -4);
  EXPECT_EQ(jni.pendingClass(), "");
  // A 1 x 2 frame at 640 x 480 lands at column (640 - 1) / 2 = 319, rows 239 and 240.
  EXPECT_EQ(sim::pixel(319, 239) & 0xFFFFFF, 0xABCDEFu);
  EXPECT_EQ(sim::pixel(319, 240) & 0xFFFFFF, 0x123456u);
}

TEST_F(PixelsToScreen, APinYieldingNothingUnlocksWithoutFlipping) {
  setUpScreen();
  jni.failArrayElements = true;
  pixelsToScreen(4, 2, smallFrame(), 1, 6);
  EXPECT_EQ(jni.pendingClass(), "java/lang/OutOfMemoryError");
  // With no pin there is no release and no flip, but the lock is still given back by Unlock.
  EXPECT_THAT(sim::calls(),
              ElementsAre(lockCall(), "GetPrimitiveArrayCritical(isCopy=null)", "Unlock(locked)"));
  EXPECT_EQ(state().lockedPixels, nullptr);
  EXPECT_FALSE(sim::backBufferLocked());

  // The next frame goes through.
  jni.failArrayElements = false;
  jni.clearPending();
  pixelsToScreen(4, 2, smallFrame(), 1, 6);
  expectSmallFrameOnScreen();
}

}  // namespace
