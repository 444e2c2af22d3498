// A screen's state in the core, and the core's internal operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include <jni.h>

#include "frame/rows.h"
#include "frame/scale.h"
#include "frame/schedule.h"
#include "platform.h"

// A rectangle of the screen, in pixels; `known` false when a buffer's
// content outside black is not known.
struct DrawnArea {
  bool known;
  std::uint32_t left, top, width, height;
};

// One screen's state in the core: what it shows and what its buffers hold.
// Each screen has its own, made with the screen and freed with it.
struct DisplayState {
  // Colour depths tried at set-up, deepest first; 0 ends the list.
  static constexpr std::uint32_t depthPreference[4] = {32, 24, 16, 0};

  // The platform's state of the same screen; set for the screen's life.
  PlatformScreen* platform = nullptr;
  std::uint32_t modeWidth = 1024;
  std::uint32_t modeHeight = 768;
  // Index into depthPreference: the depth of the display mode once set up.
  std::size_t depthCursor = 0;
  // Set once a window is taken over, and once the flip chain is ready.
  bool windowTakenOver = false;
  bool flipChainReady = false;
  // Full screen (takeover), not a picture in a window.
  bool fullScreen = false;
  // Memory of the back buffer while it is locked; null otherwise.
  std::uint8_t* lockedPixels = nullptr;
  std::int32_t lockedPitch = 0;
  // The locked buffer's size in pixels.
  std::uint32_t lockedWidth = 0;
  std::uint32_t lockedHeight = 0;
  // What each buffer of the flip chain holds outside black: the rectangle
  // last drawn into it, or unknown (after the platform rebuilt the buffers,
  // whose memory then holds garbage, or a failed flip, after which it is
  // unsure which buffer is the back one). backBufferIndex names the buffer
  // that the next lock hands out.
  DrawnArea drawnArea[2]{};
  int backBufferIndex = 0;
  char targetTitle[512]{};
  // Which stores write frames that may or may not stay in the caches.
  StoreTiming storeTiming;
  // The frames' rate, latency and times on the screen.
  FrameSchedule schedule;
  // Where the platform leaves scaling to the core: the source columns.
  ScaleColumns scaleColumns;
};

// The JNI entry points' work on one screen, shared by the exports of
// Corvane (which act on the one screen they make and throw every failure
// as an exception) and of org.corvane.internal.Natives (which address a
// screen by handle and answer the outcomes the Java side acts on as
// values, so that it never needs to read an exception's message). The
// caller holds the screen's turn (screens.h).

// How a set-up ended.
enum class SetUpOutcome {
  done,      // the screen is set up
  noWindow,  // no window bears the title; nothing was changed
  thrown,    // an exception is pending
};
// initScreen and initWindow; with throwWhenNoWindow, a missing window is
// thrown as IllegalStateException too.
SetUpOutcome initScreenEntry(JNIEnv* env, DisplayState& state, jint width, jint height,
                             jstring title, bool throwWhenNoWindow);
SetUpOutcome initWindowEntry(JNIEnv* env, DisplayState& state, jint width, jint height,
                             jstring title, jint scaling, bool throwWhenNoWindow);
void pixelsToScreenEntry(JNIEnv* env, DisplayState& state, jint width, jint height,
                         jintArray pixels, jint offset, jint scansize);
// releaseScreen: false when something could not be given back, `unrestored`
// then naming what, as printable ASCII (other bytes spelled \xNN). True when
// everything was, and when nothing was set up. Afterwards the screen is as
// when it was made.
constexpr std::size_t unrestoredCapacity = 1600;
bool releaseScreenEntry(DisplayState& state, char* unrestored, std::size_t capacity);
double refreshRateEntry(JNIEnv* env, DisplayState& state);
void setFrameRateEntry(JNIEnv* env, DisplayState& state, jdouble framesPerSecond);
void setFrameLatencyEntry(JNIEnv* env, DisplayState& state, jint frames);
jlong lastShownNanosEntry(JNIEnv* env, DisplayState& state);
jlong lateFramesEntry(JNIEnv* env, DisplayState& state);

// Throws a new exception of the class `className` (a JNI class name).
void throwJava(JNIEnv* env, const char* className, const char* message);

// frame/
// Locks the back buffer into lockedPixels and lockedPitch, ending the
// process with report 565 when the platform cannot hand it out.
void lockFrameBuffer(DisplayState& state);
// Shows the locked back buffer, at its turn, and nulls lockedPixels.
void presentLockedFrame(DisplayState& state);
// Learns what became of the frames on their way to the screen, and with
// `wait` waits until none is.
void learnFrameNews(DisplayState& state, bool wait);
// Gives the locked back buffer back unshown and nulls lockedPixels.
void abandonLockedFrame(DisplayState& state);
// Sets every pixel of the locked back buffer to zero (black).
void clearLockedBuffer(const DisplayState& state);
// Clears both buffers of a new flip chain: the screen shows black.
void clearFlipChain(DisplayState& state);
// Makes every pixel of the locked back buffer outside the centred frame of
// width x height black, clearing only what the buffer's last frame drew
// there (everything when that is unknown), and records the new frame's
// rectangle for the buffer.
void clearAroundFrame(DisplayState& state, std::int32_t width, std::int32_t height);
void blitFrame(DisplayState& state, const std::uint32_t* source, std::int32_t width,
               std::int32_t height, std::int32_t scansize);

// screen/
void chooseDisplayMode(DisplayState& state, std::int32_t requestedWidth,
                       std::int32_t requestedHeight);
// Enters full screen through the platform at the selected mode, searching
// the depth from depthCursor, and clears the new flip chain; ends the
// process with the failed step's report.
void setUpFullScreen(DisplayState& state);
// Shows a picture of width x height in the found window through the
// platform, at the desktop's depth, and clears its buffers. Returns null on
// success, else what failed (the platform has then made nothing).
const char* setUpWindow(DisplayState& state, std::uint32_t width, std::uint32_t height,
                        Scaling scaling);

// report/
// Formats the report of a failure with its fixed number and ends the
// process with it. Never returns.
[[noreturn]] void fatalError(DisplayState& state, std::int32_t number, const char* message);
