// Shared fixture: a fresh simulated platform, a fresh state of Corvane's
// screen and a fake JNI environment for every test.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calls/calls.h"
#include "frame/frame.h"
#include "report/report.h"
#include "screen/setup.h"
#include "fake_jni.h"
#include "javah/Corvane.h"
#include "javah/org_corvane_internal_Natives.h"
#include "jni/screens.h"
#include "simulator.h"
#include "windows_screen.h"

// A window procedure that notes what reaches it and answers 1000 + message.
LRESULT CALLBACK recordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern std::vector<UINT> messagesSeen;

// A window procedure that runs `onSetText` (when set) whenever the window's
// title is set, on the thread that sets it, and answers 0.
LRESULT CALLBACK runsOnSetText(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern std::function<void()> onSetText;

// Escapes text for a death test's (POSIX extended) regular expression.
std::string literal(const std::string& text);

// The calls a process in a death test makes from the failure on: the
// message box and the exit, echoed to standard error by the simulation.
std::string fatalReportCalls(int number, const std::string& message);

// The state of the screen that Corvane's exports act on, reached through
// its handle in a call that gives its turn back at once: for a test's
// thread to look at or change between the library's calls.
DisplayState& corvaneState();

// Gives Corvane's screen back as new: what the test before left set up is
// released (on the simulated world it left), and the screen's state, the
// platform's too, made afresh.
void freshCorvaneScreen();

class LibraryTest : public ::testing::Test {
 protected:
  // Released at the end of every test, while the simulated world it was set
  // up on is still there, and at the start (a test may begin again).
  void TearDown() override { freshCorvaneScreen(); }

  void SetUp() override {
    freshCorvaneScreen();
    sim::reset();
    messagesSeen.clear();
    onSetText = nullptr;
  }

  static DisplayState& state() { return corvaneState(); }
  static PlatformScreen& platform() { return *corvaneState().platform; }

  HWND addWindow(const std::string& title) { return sim::addWindow(title, recordingWindowProc); }

  void initScreen(jint width, jint height, const std::string& title) {
    Java_Corvane_initScreen(jni.env(), nullptr, width, height, jni.string(title));
  }

  // Sets up a screen at 640 x 480 on a window titled "Game" and clears the log.
  HWND setUpScreen(jint width = 640, jint height = 480) {
    const HWND window = addWindow("Game");
    initScreen(width, height, "Game");
    EXPECT_EQ(jni.pendingClass(), "");
    sim::clearCalls();
    return window;
  }

  void pixelsToScreen(jint width, jint height, jintArray pixels, jint offset, jint scansize) {
    Java_Corvane_pixelsToScreen(jni.env(), nullptr, 0, 0, width, height, pixels, offset, scansize);
  }

  void setFrameLatency(jint frames) { Java_Corvane_setFrameLatency(jni.env(), nullptr, frames); }
  jlong lastShownNanos() { return Java_Corvane_lastShownNanos(jni.env(), nullptr); }
  jlong lateFrames() { return Java_Corvane_lateFrames(jni.env(), nullptr); }
  // The simulated clock's time of the refresh the newest flip (or blit onto
  // the desktop) shows at, in nanoseconds.
  static jlong lastFlipNanos() { return std::llround(sim::flipTimes().back() * 1e9); }

  std::vector<std::string> callsNamed(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : sim::calls()) {
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
  }

  FakeJni jni;
};
