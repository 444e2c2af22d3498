// The process's screens, addressed by handle. A handle is never reused, so
// a call with a closed screen's handle reaches no other screen. Calls on
// one screen take turns in the order they came; calls on different screens
// run side by side.
#pragma once

#include <cstddef>

#include <jni.h>

#include "calls/calls.h"
#include "frame/state.h"

struct ScreenEntry;

// Makes a screen with nothing set up and answers its handle; 0, with an
// OutOfMemoryError pending, when it cannot be made.
jlong newScreen(JNIEnv* env);

// A call on the screen `handle`: holds its turn, and keeps the screen, for
// the call's length. state() is null when the call is refused, with an
// IllegalStateException pending: the screen is closed (or never was), or
// the call came from inside another call of the library on this thread (a
// window procedure run by a message that set-up sends would wait on itself).
class ScreenCall {
 public:
  ScreenCall(JNIEnv* env, jlong handle);
  ~ScreenCall();
  ScreenCall(const ScreenCall&) = delete;
  ScreenCall& operator=(const ScreenCall&) = delete;
  DisplayState* state() const;
  // Whether the screen was closed since the call got its turn (a close
  // from another thread ended its waits).
  bool closedSince() const;

 private:
  ScreenEntry* entry_ = nullptr;
  bool turnHeld_ = false;
};

// Closes the screen `handle`: no call from now on reaches it, a call on it
// that waits for the display stops waiting, and once that call has
// returned the screen is released (releaseScreenCall) and then freed. True
// when everything was given back, also when the screen is closed already
// or the call is refused (an exception is then pending); false with what
// could not be given back in `outcome`.
bool closeScreen(JNIEnv* env, jlong handle, Outcome& outcome);

// Throws IllegalStateException: the screen is closed.
void throwScreenClosed(JNIEnv* env);

// The handle of the screen that Corvane's exports act on, made at the first
// call that asks for it (0, with an OutOfMemoryError pending, when it cannot
// be made). It lives until the process ends.
jlong corvaneScreen(JNIEnv* env);
