// The JNI entry points of the Java class Corvane: each acts on the one
// screen the class has, made at its first call, in that screen's turn.
#include <javah/Corvane.h>

#include <cstdio>

#include "Corvane.h"
#include "screens.h"

namespace {

// Runs `work` on Corvane's screen in its turn; `refused` when the call is
// refused (an exception is then pending).
template <typename Result, typename Work>
Result onCorvaneScreen(JNIEnv* env, Result refused, Work work) {
  const jlong handle = corvaneScreen(env);
  if (handle == 0) {
    return refused;
  }
  const ScreenCall call(env, handle);
  if (call.state() == nullptr) {
    return refused;
  }
  return work(*call.state());
}

}  // namespace

JNIEXPORT void JNICALL Java_Corvane_initScreen(JNIEnv* env, jclass, jint width, jint height,
                                               jstring title) {
  onCorvaneScreen(env, 0, [&](DisplayState& state) {
    initScreenEntry(env, state, width, height, title, true);
    return 0;
  });
}

JNIEXPORT void JNICALL Java_Corvane_pixelsToScreen(JNIEnv* env, jclass, jint, jint, jint width,
                                                   jint height, jintArray pixels, jint offset,
                                                   jint scansize) {
  onCorvaneScreen(env, 0, [&](DisplayState& state) {
    pixelsToScreenEntry(env, state, width, height, pixels, offset, scansize);
    return 0;
  });
}

JNIEXPORT void JNICALL Java_Corvane_releaseScreen(JNIEnv* env, jclass) {
  char unrestored[unrestoredCapacity];
  const bool complete = onCorvaneScreen(env, true, [&](DisplayState& state) {
    return releaseScreenEntry(state, unrestored, sizeof unrestored);
  });
  if (!complete) {
    char message[sizeof unrestored + 80];
    std::snprintf(message, sizeof message,
                  "the screen was released, but not everything could be restored: %s",
                  unrestored);
    throwJava(env, "java/lang/IllegalStateException", message);
  }
}

JNIEXPORT void JNICALL Java_Corvane_initWindow(JNIEnv* env, jclass, jint width, jint height,
                                               jstring title, jint scaling) {
  onCorvaneScreen(env, 0, [&](DisplayState& state) {
    initWindowEntry(env, state, width, height, title, scaling, true);
    return 0;
  });
}

JNIEXPORT jdouble JNICALL Java_Corvane_refreshRate(JNIEnv* env, jclass) {
  return onCorvaneScreen(env, 0.0,
                         [&](DisplayState& state) { return refreshRateEntry(env, state); });
}

JNIEXPORT void JNICALL Java_Corvane_setFrameRate(JNIEnv* env, jclass, jdouble framesPerSecond) {
  onCorvaneScreen(env, 0, [&](DisplayState& state) {
    setFrameRateEntry(env, state, framesPerSecond);
    return 0;
  });
}

JNIEXPORT void JNICALL Java_Corvane_setFrameLatency(JNIEnv* env, jclass, jint frames) {
  onCorvaneScreen(env, 0, [&](DisplayState& state) {
    setFrameLatencyEntry(env, state, frames);
    return 0;
  });
}

JNIEXPORT jlong JNICALL Java_Corvane_lastShownNanos(JNIEnv* env, jclass) {
  return onCorvaneScreen(env, jlong{-1},
                         [&](DisplayState& state) { return lastShownNanosEntry(env, state); });
}

JNIEXPORT jlong JNICALL Java_Corvane_lateFrames(JNIEnv* env, jclass) {
  return onCorvaneScreen(env, jlong{0},
                         [&](DisplayState& state) { return lateFramesEntry(env, state); });
}
