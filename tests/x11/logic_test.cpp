// The X11 platform's plain functions, each tested alone: the text of
// titles, the choice among windows of a title, the monitor that holds a
// window and a mode's refresh rate. (Where the picture goes, on a monitor or
// in a window, is the core's placement: tests/placement_test.cpp.)
// GoogleTest first: Xlib's headers, which these bring, define None and Bool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "monitor.h"
#include "refreshes.h"
#include "text.h"
#include "window.h"

namespace {

std::string lowBytes(const std::string& utf8, std::size_t capacity = 512) {
  std::vector<char> out(capacity, '\x55');
  const std::size_t written = x11::lowBytesOfUtf8(
      reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), out.data(), capacity);
  EXPECT_EQ(out[written], '\0');
  return std::string(out.data(), written);
}

struct TitleCase {
  const char* what;
  std::string utf8;
  std::string expected;
};

TEST(X11Logic, TitlesReadAsTheLowByteOfEachUtf16CodeUnit) {
  const TitleCase cases[] = {
      {"ASCII", "Corvane Demo", "Corvane Demo"},
      {"Latin-1 letters keep their code", "Zo\xC3\xAB \xC3\x89", "Zo\xEB \xC9"},
      {"U+0141 becomes its low byte 0x41", "\xC5\x81", "A"},
      {"the euro sign U+20AC", "\xE2\x82\xAC!", "\xAC!"},
      {"U+1F600: surrogates D83D DE00, the second ends the title", "a\xF0\x9F\x98\x80z", "a="},
      {"U+1F47D: surrogates D83D DC7D", "\xF0\x9F\x91\xBD", "=}"},
      {"a zero character ends the title", std::string("ab\0cd", 5), "ab"},
      {"U+0100 has a zero low byte and ends the title", "x\xC4\x80y", "x"},
      {"a lead byte cut off at the end", "ok\xC3", "ok\xFD"},
      {"overlong forms are malformed", "\xC0\x80", "\xFD\xFD"},
      {"surrogates encoded in UTF-8 are malformed", "\xED\xA0\x80", "\xFD\xFD\xFD"},
      {"a bad continuation keeps the byte after it", "\xE2\x82z", "\xFDz"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xFD\xFD\xFD\xFD"},
  };
  for (const TitleCase& c : cases) {
    EXPECT_EQ(lowBytes(c.utf8), c.expected) << c.what;
  }
}

TEST(X11Logic, TitlesKeepAtMostCapacityMinusOneBytes) {
  const std::string long600(600, 'x');
  EXPECT_EQ(lowBytes(long600), std::string(511, 'x'));
  // Two-byte characters: 511 of them fit, the rest is cut.
  std::string accents;
  for (int i = 0; i < 600; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(lowBytes(accents), std::string(511, '\xE9'));
  // A surrogate pair that does not fit whole keeps its first half.
  EXPECT_EQ(lowBytes("ab\xF0\x9F\x91\xBD", 4), "ab=");
  EXPECT_EQ(lowBytes("anything", 1), "");
}

TEST(X11Logic, Latin1TextIsWrittenAsUtf8) {
  char out[16];
  EXPECT_EQ(x11::latin1ToUtf8("Found Window!", out, sizeof out), 13u);
  EXPECT_STREQ(out, "Found Window!");
  EXPECT_EQ(x11::latin1ToUtf8("\xC9t\xE9", out, sizeof out), 5u);
  EXPECT_STREQ(out, "\xC3\x89t\xC3\xA9");
  // A character that does not fit whole is left out.
  char small[4];
  EXPECT_EQ(x11::latin1ToUtf8("ab\xE9", small, sizeof small), 2u);
  EXPECT_STREQ(small, "ab");
  // Each way round gives the original 8-bit text back.
  const std::string all = [] {
    std::string s;
    for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
    return s;
  }();
  char utf8[1024];
  const std::size_t length = x11::latin1ToUtf8(all.c_str(), utf8, sizeof utf8);
  EXPECT_EQ(lowBytes(std::string(utf8, length)), all);
}

TEST(X11Logic, TheMonitorThatHoldsAWindowIsTheOneUnderItsCentreElseTheOneItOverlapsMost) {
  // Two monitors side by side, of different heights, and one below them.
  const x11::Area monitors[] = {{0, 0, 1024, 768}, {1024, 0, 1280, 1024}, {0, 1024, 800, 600}};
  struct Case {
    x11::Area window;
    std::size_t expected;
  };
  const Case cases[] = {
      {{10, 10, 300, 200}, 0},     {{1100, 50, 300, 200}, 1},
      {{0, 0, 2304, 1024}, 1},      // the whole screen: its centre is on the right one
      {{900, 0, 300, 200}, 1},      // across the seam, the centre (1050) on the right
      {{800, 0, 400, 200}, 0},      // the centre at 1000: the left one
      {{100, 900, 300, 300}, 2},    // below the left monitor, centre on the lower one
      {{900, 780, 200, 200}, 1},    // centre (1000, 880) on none: the most overlap
      {{-500, -500, 100, 100}, 0},  // on none, overlapping none: the first
      {{10, 1100, 100, 100}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::monitorHolding(monitors, 3, c.window), c.expected)
        << c.window.x << "," << c.window.y << " " << c.window.width << "x" << c.window.height;
  }
}

TEST(X11Logic, OfTheWindowsWithTheTitleTheTopmostShownOneIsChosen) {
  // inputOnly, viewable, WM_STATE's state, width, height
  const x11::TitledWindow leader{false, false, -1, 1, 1};      // a toolkit's hidden leader
  const x11::TitledWindow inputOnly{true, false, -1, 1, 1};     // its input window
  const x11::TitledWindow inputOnlyBig{true, true, -1, 400, 300};
  const x11::TitledWindow mapped{false, true, -1, 400, 300};    // no window manager
  const x11::TitledWindow managed{false, true, 1, 398, 275};    // in a manager's frame
  const x11::TitledWindow minimised{false, false, 3, 400, 300};
  const x11::TitledWindow normalUnmapped{false, false, 1, 400, 300};  // being mapped by the manager
  const x11::TitledWindow unmapped{false, false, -1, 400, 300};  // never shown, or on its way
  const x11::TitledWindow withdrawn{false, false, 0, 400, 300};
  struct Case {
    const char* what;
    std::vector<x11::TitledWindow> windows;  // topmost first
    std::size_t index;
    bool pending;
  };
  const Case cases[] = {
      {"none", {}, 0, false},
      {"the leader and its input window above the frame", {leader, inputOnly, managed}, 2, false},
      {"the leader above a mapped frame", {leader, mapped}, 1, false},
      {"only the leader and an InputOnly one: nothing to wait for", {leader, inputOnlyBig}, 2,
       false},
      {"of two shown, the topmost", {mapped, managed}, 0, false},
      {"a minimised frame is the program's", {unmapped, minimised}, 1, false},
      {"a frame the manager is mapping", {leader, normalUnmapped}, 1, false},
      {"a never-shown frame above a shown one", {unmapped, leader, mapped}, 2, false},
      {"only an unmapped frame: it may be on its way", {leader, unmapped}, 2, true},
      {"a withdrawn frame may be shown again", {withdrawn}, 1, true},
  };
  for (const Case& c : cases) {
    const x11::TitledChoice choice = x11::chooseTitledWindow(c.windows.data(), c.windows.size());
    EXPECT_EQ(choice.index, c.index) << c.what;
    if (choice.index == c.windows.size()) {
      EXPECT_EQ(choice.pending, c.pending) << c.what;
    }
  }
}

}  // namespace

// Timings of common modes, as a modeline gives them.
TEST(X11Logic, AModesRefreshRateIsItsDotClockOverItsTotalSize) {
  struct Case {
    unsigned long dotClock;
    unsigned totalWidth, totalHeight;
    bool interlaced, doubleScan;
    double hz;
  };
  const Case cases[] = {
      {148500000, 2200, 1125, false, false, 60.0},    // 1920x1080 at 60
      {297000000, 2200, 1125, false, false, 120.0},   // the same at 120
      {325080000, 2080, 1111, false, false, 140.68},  // 1920x1080 at 144 (reduced blanking)
      {25175000, 800, 525, false, false, 59.94},      // 640x480
      {74250000, 2200, 1125, true, false, 60.0},      // 1920x1080i: two fields a frame
      {25175000, 800, 525, false, true, 29.97},       // a double-scanned mode
      {0, 0, 0, false, false, 0},                     // a virtual server's mode
      {148500000, 0, 1125, false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(
        x11::modeRefreshRate(c.dotClock, c.totalWidth, c.totalHeight, c.interlaced, c.doubleScan),
        c.hz, 0.01)
        << c.dotClock << " / " << c.totalWidth << "x" << c.totalHeight;
  }
}
