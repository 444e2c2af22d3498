// initScreen: the title, the window takeover, the subclass procedure, the
// full-screen set-up and the flip chain, on the simulated platform; which of
// several windows with the title initScreen and initWindow use.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class InitScreen : public LibraryTest {};

TEST_F(InitScreen, TakesOverTheWindowAndBuildsAClearedFlipChain) {
  addWindow("Other");
  const HWND game = addWindow("Game");
  addWindow("Later");

  initScreen(631, 479, "Game");

  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_THAT(
      sim::calls(),
      ElementsAre(
          "GetStringLength", "GetStringChars(isCopy=flag)", "ReleaseStringChars", "EnumWindows()",
          "GetWindowTextA(hwnd#1, 512)", "GetWindowTextA(hwnd#2, 512)", "IsWindowVisible(hwnd#2)",
          "SetWindowTextA(hwnd#2, \"Found Window!\")", "SetFocus(hwnd#2)", "SetCursor(null)",
          "ShowCursor(0)", "GetStockObject(4)", "SetFocus(hwnd#2)",
          "SetWindowLongPtrA(hwnd#2, GWL_STYLE, 0x80000000)",
          "SetClassLongPtrA(hwnd#2, GCLP_HBRBACKGROUND, stock#4)",
          "SetWindowLongPtrA(hwnd#2, GWLP_WNDPROC, procedure)",
          // Where the window was, for leaving full screen.
          "GetWindowRect(hwnd#2)", "DirectDrawCreate(null, out, null)",
          "SetCooperativeLevel(hwnd#2, 0x11)", "SetDisplayMode(640, 480, 32)",
          "CreateSurface(size=" + std::to_string(sizeof(DDSURFACEDESC)) +
              ", flags=0x21, caps=0x218, backBuffers=1, null)",
          "GetAttachedSurface(caps=0x4)", "GetMonitorFrequency(out)",
          // The first flip shows at once, at the refresh the clock is at;
          // the second is waited for until the next one shows it.
          "Lock(null, size=" + std::to_string(sizeof(DDSURFACEDESC)) + ", flags=0x8, 0x1, null)",
          "Unlock(locked)", "Flip(null, 0x1)", "GetFlipStatus(0x2)",
          "Lock(null, size=" + std::to_string(sizeof(DDSURFACEDESC)) + ", flags=0x8, 0x1, null)",
          "Unlock(locked)", "Flip(null, 0x1)", "GetFlipStatus(0x2)",
          "WaitForVerticalBlank(0x1, null)", "GetFlipStatus(0x2)"));
  EXPECT_EQ(sim::windowTitle(game), "Found Window!");
  EXPECT_EQ(sim::windowStyle(game), WS_POPUP);
  EXPECT_EQ(sim::classBackground(game), reinterpret_cast<LONG_PTR>(sim::stockObject(BLACK_BRUSH)));
  EXPECT_EQ(sim::windowProcedure(game), &screenWindowProc);
  EXPECT_EQ(platform().previousWindowProc, &recordingWindowProc);
  EXPECT_EQ(sim::focusWindow(), game);
  EXPECT_EQ(sim::cursorShowCount(), -1);
  EXPECT_EQ(platform().targetWindow, game);
  EXPECT_EQ(state().lockedPixels, nullptr);
  EXPECT_EQ(jni.outstandingPins(), 0);
}

TEST_F(InitScreen, ClearsBothBuffersToBlack) {
  addWindow("Game");
  initScreen(320, 200, "Game");
  const sim::Screen s = sim::screen();
  ASSERT_EQ(s.width, 320u);
  ASSERT_EQ(s.height, 200u);
  ASSERT_EQ(s.depth, 32u);
  for (const std::uint8_t* buffer : {s.front, s.back}) {
    for (DWORD y = 0; y < s.height; ++y) {
      const std::vector<std::uint8_t> row(buffer + std::ptrdiff_t(y) * s.pitch,
                                          buffer + std::ptrdiff_t(y) * s.pitch + s.width * 4);
      ASSERT_EQ(row, std::vector<std::uint8_t>(s.width * 4, 0)) << "row " << y;
    }
  }
  EXPECT_TRUE(sim::guardsIntact());
  EXPECT_EQ(sim::flipCount(), 2);
}

// Depth search: from 32 down, the first depth the display accepts.
struct DepthCase {
  std::vector<DWORD> accepted;
  std::vector<std::string> tried;
  std::uint32_t depth;
};

class DepthSearch : public LibraryTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthSearch, SettlesOnTheDeepestAcceptedDepth) {
  const DepthCase c = GetParam();
  sim::acceptDepths(c.accepted);
  addWindow("Game");
  initScreen(640, 480, "Game");
  EXPECT_THAT(callsNamed("SetDisplayMode"), ElementsAreArray(c.tried));
  EXPECT_EQ(DisplayState::depthPreference[state().depthCursor], c.depth);
  EXPECT_EQ(sim::screen().depth, c.depth);
  EXPECT_TRUE(sim::guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, DepthSearch,
    ::testing::Values(
        DepthCase{{32, 24, 16}, {"SetDisplayMode(640, 480, 32)"}, 32},
        DepthCase{{24, 16}, {"SetDisplayMode(640, 480, 32)", "SetDisplayMode(640, 480, 24)"}, 24},
        DepthCase{{16},
                  {"SetDisplayMode(640, 480, 32)", "SetDisplayMode(640, 480, 24)",
                   "SetDisplayMode(640, 480, 16)"},
                  16}));

// Every failing set-up step ends the process with its report.
struct SetupFailure {
  const char* failingCall;
  int number;
  const char* message;
};

class SetupFailures : public LibraryTest, public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(SetupFailures, ShowTheReportAndExitWithCodeOne) {
  const SetupFailure c = GetParam();
  addWindow("Game");
  sim::failCall(c.failingCall, DDERR_GENERIC);
  EXPECT_EXIT(
      {
        sim::echoCalls(true);
        initScreen(800, 600, "Game");
      },
      ::testing::ExitedWithCode(1), literal(fatalReportCalls(c.number, c.message)) + "$");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SetupFailures,
    ::testing::Values(SetupFailure{"DirectDrawCreate", 157, "Couldn't init DirectDraw"},
                      SetupFailure{"SetCooperativeLevel", 160,
                                   "Couldn't set DirectDraw cooperative level"},
                      SetupFailure{"SetDisplayMode", 174, "Couldn't set display mode 800x600"},
                      SetupFailure{"CreateSurface", 183, "Couldn't create primary surface"},
                      SetupFailure{"GetAttachedSurface", 190, "Couldn't attach to primary surface"},
                      SetupFailure{"Lock", 565, "Couldn't lock surface"}),
    [](const auto& testInfo) { return std::string(testInfo.param.failingCall); });

TEST_F(InitScreen, ADisplayRefusingEveryDepthReportsTheModeAfterTryingAllThree) {
  sim::acceptDepths({});
  addWindow("Game");
  EXPECT_EXIT(
      {
        sim::echoCalls(true);
        initScreen(631, 479, "Game");
      },
      ::testing::ExitedWithCode(1),
      literal("call: SetDisplayMode(640, 480, 32)\ncall: SetDisplayMode(640, 480, 24)\n"
              "call: SetDisplayMode(640, 480, 16)\n" +
              fatalReportCalls(174, "Couldn't set display mode 640x480")) +
          "$");
}

TEST_F(InitScreen, ARequestBeyondTheLadderUsesTheInitialMode) {
  addWindow("Game");
  initScreen(1000, 700, "Game");
  EXPECT_THAT(callsNamed("SetDisplayMode"), ElementsAre("SetDisplayMode(1024, 768, 32)"));
}

// Titles are sought by the low byte of each UTF-16 code unit.
TEST_F(InitScreen, SeeksTheLowByteOfEachCharacter) {
  const HWND a = addWindow("A");
  Java_Corvane_initScreen(jni.env(), nullptr, 320, 200, jni.string(std::u16string(u"\u0141")));
  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_EQ(platform().targetWindow, a);
}

TEST_F(InitScreen, AnEmptyTitleTakesTheFirstWindowWithoutATitle) {
  addWindow("Named");
  const HWND untitled = addWindow("");
  addWindow("");
  initScreen(320, 200, "");
  EXPECT_EQ(platform().targetWindow, untitled);
}

// Of several windows with the title, the first shown one in enumeration
// order is used (minimised ones count as shown), else the first hidden one;
// the search reads each window's title and asks IsWindowVisible only of
// those whose title matches, and ends at the first shown match. Each case
// runs through initScreen (the takeover) and initWindow.
enum class Look { shown, hidden, minimised };

struct TitleSearchCase {
  const char* name;
  std::vector<std::pair<std::string, Look>> windows;  // in enumeration order
  int chosen;                                         // hwnd#chosen is used
  std::vector<std::string> search;                    // the calls after EnumWindows()
};

void PrintTo(const TitleSearchCase& searchCase, std::ostream* out) { *out << searchCase.name; }

std::string textCall(int window) {
  return "GetWindowTextA(hwnd#" + std::to_string(window) + ", 512)";
}
std::string visibleCall(int window) {
  return "IsWindowVisible(hwnd#" + std::to_string(window) + ")";
}

class TitleSearch : public LibraryTest, public ::testing::WithParamInterface<TitleSearchCase> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    for (const auto& [title, look] : GetParam().windows) {
      const HWND window = addWindow(title);
      sim::showWindow(window, look != Look::hidden);
      sim::minimiseWindow(window, look == Look::minimised);
      windows.push_back(window);
      styles.push_back(sim::windowStyle(window));
    }
    chosen = windows.at(std::size_t(GetParam().chosen) - 1);
  }

  // The calls from EnumWindows() on that read titles and visibility.
  std::vector<std::string> searchCalls() const {
    std::vector<std::string> found;
    bool inSearch = false;
    for (const std::string& call : sim::calls()) {
      if (inSearch && call.rfind("GetWindowTextA(", 0) != 0 &&
          call.rfind("IsWindowVisible(", 0) != 0) {
        break;
      }
      if (inSearch) found.push_back(call);
      inSearch = inSearch || call == "EnumWindows()";
    }
    return found;
  }

  // Every window but the chosen one keeps its title and style.
  void expectOthersUntouched() const {
    for (std::size_t i = 0; i < windows.size(); ++i) {
      if (windows[i] == chosen) continue;
      EXPECT_EQ(sim::windowTitle(windows[i]), GetParam().windows[i].first) << "hwnd#" << i + 1;
      EXPECT_EQ(sim::windowStyle(windows[i]), styles[i]) << "hwnd#" << i + 1;
    }
  }

  std::vector<HWND> windows;
  std::vector<LONG_PTR> styles;
  HWND chosen = nullptr;
};

TEST_P(TitleSearch, InitScreenTakesOverTheChosenWindow) {
  initScreen(320, 200, "Game");
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  EXPECT_THAT(searchCalls(), ElementsAreArray(GetParam().search));
  EXPECT_EQ(platform().targetWindow, chosen);
  EXPECT_EQ(sim::windowTitle(chosen), "Found Window!");
  EXPECT_EQ(sim::windowProcedure(chosen), &screenWindowProc);
  const std::string number = std::to_string(GetParam().chosen);
  EXPECT_THAT(callsNamed("SetCooperativeLevel"),
              ElementsAre("SetCooperativeLevel(hwnd#" + number + ", 0x11)"));
  expectOthersUntouched();
}

TEST_P(TitleSearch, InitWindowShowsTheScreenInTheChosenWindow) {
  Java_Corvane_initWindow(jni.env(), nullptr, 320, 240, jni.string("Game"), 0);
  ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  EXPECT_THAT(searchCalls(), ElementsAreArray(GetParam().search));
  EXPECT_EQ(platform().targetWindow, chosen);
  const std::string number = std::to_string(GetParam().chosen);
  EXPECT_THAT(callsNamed("SetHWnd"), ElementsAre("SetHWnd(clipper#1, 0x0, hwnd#" + number + ")"));
  EXPECT_EQ(sim::windowTitle(chosen), "Game");
  EXPECT_EQ(sim::windowStyle(chosen), styles.at(std::size_t(GetParam().chosen) - 1));
  expectOthersUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TitleSearch,
    ::testing::Values(
        TitleSearchCase{"HiddenFirstThenShown",
                        {{"Game", Look::hidden}, {"Game", Look::shown}},
                        2,
                        {textCall(1), visibleCall(1), textCall(2), visibleCall(2)}},
        TitleSearchCase{
            "OtherTitlesAreNotAskedAndTheFirstShownEndsTheSearch",
            {{"Other", Look::shown},
             {"Game", Look::hidden},
             {"Other", Look::hidden},
             {"Game", Look::shown},
             {"Game", Look::shown}},
            4,
            {textCall(1), textCall(2), visibleCall(2), textCall(3), textCall(4), visibleCall(4)}},
        TitleSearchCase{"TwoShownTheFirst",
                        {{"Game", Look::shown}, {"Game", Look::shown}},
                        1,
                        {textCall(1), visibleCall(1)}},
        TitleSearchCase{"OnlyHiddenTheFirst",
                        {{"Game", Look::hidden}, {"Other", Look::shown}, {"Game", Look::hidden}},
                        1,
                        {textCall(1), visibleCall(1), textCall(2), textCall(3), visibleCall(3)}},
        TitleSearchCase{"MinimisedCountsAsShown",
                        {{"Game", Look::hidden}, {"Game", Look::minimised}, {"Game", Look::shown}},
                        2,
                        {textCall(1), visibleCall(1), textCall(2), visibleCall(2)}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(InitScreen, ComparesExactlyAndCaseSensitively) {
  addWindow("game");
  addWindow("Game ");
  const HWND exact = addWindow("Game");
  initScreen(320, 200, "Game");
  EXPECT_EQ(platform().targetWindow, exact);
}

TEST_F(InitScreen, LongTitlesAreComparedByTheirFirst511Characters) {
  const std::string long600(600, 'x');
  // A window whose title is longer than 511 is read as its first 511...
  const HWND window = addWindow(long600);
  initScreen(320, 200, std::string(511, 'x'));
  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_EQ(platform().targetWindow, window);
}

TEST_F(InitScreen, ASoughtTitleLongerThan511IsSoughtByItsFirst511) {
  const HWND window = addWindow(std::string(600, 'y'));
  initScreen(320, 200, std::string(600, 'y') + "tail");
  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_EQ(platform().targetWindow, window);
  EXPECT_EQ(std::string(state().targetTitle), std::string(511, 'y'));
}

// The subclass procedure.
TEST_F(InitScreen, SwallowsPaintAndPassesEverythingElseOn) {
  const HWND game = setUpScreen();
  EXPECT_EQ(sim::sendMessage(game, WM_PAINT, 0, 0), 0);
  EXPECT_THAT(sim::calls(), ElementsAre("ValidateRect(hwnd#1, null)"));
  EXPECT_TRUE(messagesSeen.empty());

  sim::clearCalls();
  const UINT wmKeyDown = 0x0100;
  EXPECT_EQ(sim::sendMessage(game, wmKeyDown, 0x41, 7), 1000 + LRESULT{wmKeyDown});
  EXPECT_THAT(sim::calls(), ElementsAre("CallWindowProcA(hwnd#1, 0x100, 0x41)"));
  EXPECT_THAT(messagesSeen, ElementsAre(wmKeyDown));
}

TEST_F(InitScreen, AMessageArrivingWhileTheProcedureIsInstalledGoesToTheDefault) {
  addWindow("Game");
  const UINT wmSize = 0x0005;
  sim::sendDuringSubclass(wmSize);
  initScreen(320, 200, "Game");
  EXPECT_THAT(callsNamed("DefWindowProcA"), ElementsAre("DefWindowProcA(hwnd#1, 0x5, 0x0)"));
  EXPECT_TRUE(messagesSeen.empty());
}

// Caller mistakes become Java exceptions, and nothing is touched.
TEST_F(InitScreen, ANullTitleThrowsNullPointerException) {
  addWindow("Game");
  Java_Corvane_initScreen(jni.env(), nullptr, 640, 480, nullptr);
  EXPECT_EQ(jni.pendingClass(), "java/lang/NullPointerException");
  EXPECT_THAT(sim::calls(), ElementsAre("ThrowNew(java/lang/NullPointerException)"));
}

TEST_F(InitScreen, NoWindowWithTheTitleThrowsAndTouchesNothing) {
  const HWND other = addWindow("Other");
  initScreen(640, 480, "Gam\xE9");
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  EXPECT_EQ(jni.pendingMessage(), "no top-level window is titled \"Gam\\xE9\"");
  EXPECT_EQ(sim::windowTitle(other), "Other");
  EXPECT_EQ(sim::windowProcedure(other), &recordingWindowProc);
  EXPECT_EQ(sim::cursorShowCount(), 0);
  EXPECT_TRUE(callsNamed("DirectDrawCreate").empty());
  EXPECT_TRUE(callsNamed("Set").empty());
  EXPECT_EQ(platform().targetWindow, nullptr);

  // The caller may open the window and try again.
  jni.clearPending();
  const HWND game = addWindow("Gam\xE9");
  initScreen(640, 480, "Gam\xE9");
  EXPECT_EQ(jni.pendingClass(), "");
  EXPECT_EQ(platform().targetWindow, game);
}

TEST_F(InitScreen, ASecondCallThrowsAndSubclassesNothingTwice) {
  const HWND game = setUpScreen();
  addWindow("Game");
  initScreen(640, 480, "Found Window!");
  EXPECT_EQ(jni.pendingClass(), "java/lang/IllegalStateException");
  // The title is read and given back; nothing of the platform is called.
  EXPECT_THAT(sim::calls(),
              ElementsAre("GetStringLength", "GetStringChars(isCopy=flag)", "ReleaseStringChars",
                          "ThrowNew(java/lang/IllegalStateException)"));
  EXPECT_EQ(platform().previousWindowProc, &recordingWindowProc);
  EXPECT_EQ(sim::windowProcedure(game), &screenWindowProc);
  EXPECT_EQ(sim::directDrawObjects(), 1);
}

TEST_F(InitScreen, StringCharsYieldingNothingReturnsAtOnce) {
  addWindow("Game");
  jni.failStringChars = true;
  initScreen(640, 480, "Game");
  EXPECT_EQ(jni.pendingClass(), "java/lang/OutOfMemoryError");
  EXPECT_THAT(sim::calls(), ElementsAre("GetStringLength", "GetStringChars(isCopy=flag)"));
  EXPECT_EQ(platform().targetWindow, nullptr);
}

}  // namespace
