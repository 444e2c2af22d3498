// The library-wide display state and the core's internal operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include <jni.h>

#include "frame/rows.h"
#include "platform.h"

// A rectangle of the screen, in pixels; `known` false when a buffer's
// content outside black is not known.
struct DrawnArea {
  bool known;
  std::uint32_t left, top, width, height;
};

struct DisplayState {
  // Colour depths tried at set-up, deepest first; 0 ends the list.
  static constexpr std::uint32_t depthPreference[4] = {32, 24, 16, 0};

  std::uint32_t modeWidth = 1024;
  std::uint32_t modeHeight = 768;
  // Index into depthPreference: the depth of the display mode once set up.
  std::size_t depthCursor = 0;
  // Set once a window is taken over, and once the flip chain is ready.
  bool windowTakenOver = false;
  bool flipChainReady = false;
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
};

// The one instance. Its initial values are static data: no code runs at load.
extern DisplayState displayState;

// The JNI entry points' work, shared by the exports of Corvane (which throw
// every failure as an exception) and of org.corvane.internal.Natives (which
// answer the outcomes the Java side acts on as values, so that it never
// needs to read an exception's message). Each serialises itself with the
// other entry points.

// How a set-up ended.
enum class SetUpOutcome {
  done,      // the screen is set up
  noWindow,  // no window bears the title; nothing was changed
  thrown,    // an exception is pending
};
// initScreen and initWindow; with throwWhenNoWindow, a missing window is
// thrown as IllegalStateException too.
SetUpOutcome initScreenEntry(JNIEnv* env, jint width, jint height, jstring title,
                             bool throwWhenNoWindow);
SetUpOutcome initWindowEntry(JNIEnv* env, jint width, jint height, jstring title, jint scaling,
                             bool throwWhenNoWindow);
// releaseScreen: false when something could not be given back, `unrestored`
// then naming what, as printable ASCII (other bytes spelled \xNN). True when
// everything was, when nothing was set up, and when the call was refused
// (an exception is then pending).
constexpr std::size_t unrestoredCapacity = 1600;
bool releaseScreenEntry(JNIEnv* env, char* unrestored, std::size_t capacity);

// frame/
// Locks the back buffer into lockedPixels and lockedPitch, ending the
// process with report 565 when the platform cannot hand it out.
void lockFrameBuffer();
// Shows the locked back buffer and nulls lockedPixels.
void presentLockedFrame();
// Gives the locked back buffer back unshown and nulls lockedPixels.
void abandonLockedFrame();
// Sets every pixel of the locked back buffer to zero (black).
void clearLockedBuffer();
// Clears both buffers of a new flip chain: the screen shows black.
void clearFlipChain();
// Makes every pixel of the locked back buffer outside the centred frame of
// width x height black, clearing only what the buffer's last frame drew
// there (everything when that is unknown), and records the new frame's
// rectangle for the buffer.
void clearAroundFrame(std::int32_t width, std::int32_t height);
void blitFrame(const std::uint32_t* source, std::int32_t width, std::int32_t height,
               std::int32_t scansize);

// screen/
void chooseDisplayMode(std::int32_t requestedWidth, std::int32_t requestedHeight);
// Enters full screen through the platform at the selected mode, searching
// the depth from depthCursor, and clears the new flip chain; ends the
// process with the failed step's report.
void setUpFullScreen();
// Shows a picture of width x height in the found window through the
// platform, at the desktop's depth, and clears its buffers. Returns null on
// success, else what failed (the platform has then made nothing).
const char* setUpWindow(std::uint32_t width, std::uint32_t height, Scaling scaling);

// report/
// Formats the report of a failure with its fixed number and ends the
// process with it. Never returns.
[[noreturn]] void fatalError(std::int32_t number, const char* message);
