// The JNI entry points of org.corvane.internal.Natives, the module's own
// natives class: a screen addressed by handle, several at once. The outcomes
// the Java side acts on (no window with the title; a close that could not
// give everything back) are answered as values instead of being thrown.
// Exported like Corvane's, so that every JVM finds them by its ordinary
// lookup, whichever class loader loaded the library, and nothing runs when
// the library is loaded.
#include <javah/org_corvane_internal_Natives.h>

#include "Corvane.h"
#include "screens.h"

namespace {

// Runs `work` on the screen `handle` in its turn; `refused` when the call is
// refused (an exception is then pending).
template <typename Result, typename Work>
Result onScreen(JNIEnv* env, jlong handle, Result refused, Work work) {
  const ScreenCall call(env, handle);
  if (call.state() == nullptr) {
    return refused;
  }
  return work(*call.state());
}

}  // namespace

JNIEXPORT jlong JNICALL Java_org_corvane_internal_Natives_newScreen(JNIEnv* env, jclass) {
  return newScreen(env);
}

JNIEXPORT jboolean JNICALL Java_org_corvane_internal_Natives_initScreen(JNIEnv* env, jclass,
                                                                       jlong screen, jint width,
                                                                       jint height,
                                                                       jstring title) {
  return onScreen(env, screen, JNI_TRUE, [&](DisplayState& state) {
    return initScreenEntry(env, state, width, height, title, false) == SetUpOutcome::noWindow
               ? JNI_FALSE
               : JNI_TRUE;
  });
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_pixelsToScreen(
    JNIEnv* env, jclass, jlong screen, jint width, jint height, jintArray pixels, jint offset,
    jint scansize) {
  onScreen(env, screen, 0, [&](DisplayState& state) {
    pixelsToScreenEntry(env, state, width, height, pixels, offset, scansize);
    return 0;
  });
}

JNIEXPORT jstring JNICALL Java_org_corvane_internal_Natives_closeScreen(JNIEnv* env, jclass,
                                                                       jlong screen) {
  char unrestored[unrestoredCapacity];
  if (closeScreen(env, screen, unrestored, sizeof unrestored)) {
    return nullptr;
  }
  return env->NewStringUTF(unrestored);
}

JNIEXPORT jboolean JNICALL Java_org_corvane_internal_Natives_initWindow(JNIEnv* env, jclass,
                                                                       jlong screen, jint width,
                                                                       jint height, jstring title,
                                                                       jint scaling) {
  return onScreen(env, screen, JNI_TRUE, [&](DisplayState& state) {
    return initWindowEntry(env, state, width, height, title, scaling, false) ==
                   SetUpOutcome::noWindow
               ? JNI_FALSE
               : JNI_TRUE;
  });
}

JNIEXPORT jdouble JNICALL Java_org_corvane_internal_Natives_refreshRate(JNIEnv* env, jclass,
                                                                       jlong screen) {
  return onScreen(env, screen, 0.0,
                  [&](DisplayState& state) { return refreshRateEntry(env, state); });
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_setFrameRate(JNIEnv* env, jclass,
                                                                     jlong screen,
                                                                     jdouble framesPerSecond) {
  onScreen(env, screen, 0, [&](DisplayState& state) {
    setFrameRateEntry(env, state, framesPerSecond);
    return 0;
  });
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_setFrameLatency(JNIEnv* env, jclass,
                                                                        jlong screen,
                                                                        jint frames) {
  onScreen(env, screen, 0, [&](DisplayState& state) {
    setFrameLatencyEntry(env, state, frames);
    return 0;
  });
}

JNIEXPORT jlong JNICALL Java_org_corvane_internal_Natives_lastShownNanos(JNIEnv* env, jclass,
                                                                        jlong screen) {
  return onScreen(env, screen, jlong{-1},
                  [&](DisplayState& state) { return lastShownNanosEntry(env, state); });
}

JNIEXPORT jlong JNICALL Java_org_corvane_internal_Natives_lateFrames(JNIEnv* env, jclass,
                                                                    jlong screen) {
  return onScreen(env, screen, jlong{0},
                  [&](DisplayState& state) { return lateFramesEntry(env, state); });
}
