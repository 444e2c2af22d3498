// A screen in a window on the X11 platform, against a real X server, with a
// window of our own standing in for an AWT frame: its content window spans
// the frame's insets beyond the window, as AWT's does. Every way the
// picture reaches the window: scaled by the server, scaled by the library
// and presented, and (in the run without Present) scaled by the library
// and put at once.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "javah/Corvane.h"
#include "x11/screen_access.h"

namespace {

Display* eyes() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

// Checks the area of the screen at (areaX, areaY) against a picture of
// width x height scaled to `fit` (in the area's coordinates), black around:
// a screen pixel wholly inside one picture pixel's block must have its
// colour, one on an edge between blocks the colour of one it touches.
// Returns the pixels wrong, and the pixels checked wholly inside a block.
struct Checked {
  int wrong = 0;
  int inside = 0;
};
Checked checkArea(const std::vector<jint>& picture, int width, int height, int fitX, int fitY,
                  int fitWidth, int fitHeight, int areaX, int areaY, int areaWidth,
                  int areaHeight) {
  Display* d = eyes();
  XSync(d, False);
  XImage* shot = XGetImage(d, DefaultRootWindow(d), areaX, areaY, static_cast<unsigned>(areaWidth),
                           static_cast<unsigned>(areaHeight), AllPlanes, ZPixmap);
  Checked out;
  if (shot == nullptr) {
    out.wrong = -1;
    return out;
  }
  for (int y = 0; y < areaHeight; ++y) {
    for (int x = 0; x < areaWidth; ++x) {
      const unsigned long seen = XGetPixel(shot, x, y) & 0xFFFFFF;
      bool ok = false;
      const long dx = x - fitX, dy = y - fitY;
      if (dx < 0 || dy < 0 || dx >= fitWidth || dy >= fitHeight) {
        ok = seen == 0;
      } else {
        const long c0 = dx * width / fitWidth, c1 = ((dx + 1) * width - 1) / fitWidth;
        const long r0 = dy * height / fitHeight, r1 = ((dy + 1) * height - 1) / fitHeight;
        if (c0 == c1 && r0 == r1) ++out.inside;
        for (long r = r0; r <= r1 && !ok; ++r) {
          for (long c = c0; c <= c1 && !ok; ++c) {
            ok = seen == (static_cast<unsigned long>(picture[r * width + c]) & 0xFFFFFF);
          }
        }
      }
      if (!ok && out.wrong++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " of the area: " << std::hex << seen;
      }
    }
  }
  XDestroyImage(shot);
  return out;
}

TEST(X11HostWindow, ThePictureFillsTheClientAreaWhoeverScalesIt) {
  Display* d = eyes();
  ASSERT_NE(d, nullptr) << "no X display";
  const bool withoutPresent = std::getenv("CORVANE_TEST_WITHOUT_PRESENT") != nullptr;
  FakeJni jni;
  const jlong corvane = corvaneScreen(jni.env());
  // Whatever the tests before left set up.
  Java_Corvane_releaseScreen(jni.env(), nullptr);
  jni.clearPending();

  const int screen = DefaultScreen(d);
  const Window frame =
      XCreateSimpleWindow(d, RootWindow(d, screen), 40, 30, 500, 300, 0, 0, WhitePixel(d, screen));
  XStoreName(d, frame, "Host Window");
  // Insets of 3 at the sides and 20 at the top, as AWT's content window has them.
  const Window content = XCreateSimpleWindow(d, frame, -3, -20, 506, 323, 0, 0, 0xFF00FF);
  XMapWindow(d, content);
  XMapWindow(d, frame);
  XSync(d, False);

  std::mt19937 random(17);
  std::vector<jint> picture(160 * 120);
  for (jint& p : picture) p = static_cast<jint>(random());
  jintArray array = jni.array(picture);
  struct Case {
    bool serverScales;
    int scaling;  // aspect, integer, stretch
    int fitX, fitY, fitWidth, fitHeight;
  };
  const Case cases[] = {
      {true, 2, 0, 0, 500, 300},     // 3.125 x 2.5
      {true, 0, 50, 0, 400, 300},    // 2.5
      {false, 2, 0, 0, 500, 300},    // the column table
      {false, 1, 90, 30, 320, 240},  // twice: the whole-number rows
  };
  for (const Case& c : cases) {
    if (withoutPresent && c.serverScales) continue;  // the server scales only presented frames
    x11test::allowWays(jni.env(), corvane, !withoutPresent, c.serverScales);
    Java_Corvane_initWindow(jni.env(), nullptr, 160, 120, jni.string(std::string("Host Window")),
                            c.scaling);
    ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
    EXPECT_EQ(x11test::scaledByServer(jni.env(), corvane), c.serverScales && !withoutPresent);
    for (int f = 0; f < 3; ++f) {
      Java_Corvane_pixelsToScreen(jni.env(), nullptr, 0, 0, 160, 120, array, 0, 160);
    }
    const Checked checked =
        checkArea(picture, 160, 120, c.fitX, c.fitY, c.fitWidth, c.fitHeight, 40, 30, 500, 300);
    EXPECT_EQ(checked.wrong, 0) << "scaling " << c.scaling << ", by the server " << c.serverScales;
    EXPECT_GT(checked.inside, c.fitWidth * c.fitHeight / 2);
    Java_Corvane_releaseScreen(jni.env(), nullptr);
    ASSERT_EQ(jni.pendingClass(), "") << jni.pendingMessage();
  }
  x11test::allowWays(jni.env(), corvane, !withoutPresent, true);
  // The window is as it was: its size, its name, no child of ours left.
  XWindowAttributes attributes;
  XGetWindowAttributes(d, frame, &attributes);
  EXPECT_EQ(attributes.width, 500);
  EXPECT_EQ(attributes.height, 300);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(d, content, &root, &parent, &children, &count);
  if (children != nullptr) XFree(children);
  EXPECT_EQ(count, 0u);
  XDestroyWindow(d, frame);
  XSync(d, False);
}

}  // namespace
