// The natives of the Java class Corvane: each acts on the one screen the
// class has, made at its first call, by Corvane's rules.
#include <javah/Corvane.h>

#include "jni/edge.h"
#include "jni/screens.h"

JNIEXPORT void JNICALL Java_Corvane_initScreen(JNIEnv* env, jclass, jint width, jint height,
                                               jstring title) {
  initScreenEdge(env, corvaneScreen(env), Caller::corvane, width, height, title, true);
}

JNIEXPORT void JNICALL Java_Corvane_pixelsToScreen(JNIEnv* env, jclass, jint, jint, jint width,
                                                   jint height, jintArray pixels, jint offset,
                                                   jint scansize) {
  pixelsToScreenEdge(env, corvaneScreen(env), Caller::corvane, width, height, pixels, offset,
                     scansize);
}

JNIEXPORT void JNICALL Java_Corvane_releaseScreen(JNIEnv* env, jclass) {
  releaseScreenEdge(env, corvaneScreen(env));
}

JNIEXPORT void JNICALL Java_Corvane_initWindow(JNIEnv* env, jclass, jint width, jint height,
                                               jstring title, jint scaling) {
  initWindowEdge(env, corvaneScreen(env), Caller::corvane, width, height, title, scaling, true);
}

JNIEXPORT jdouble JNICALL Java_Corvane_refreshRate(JNIEnv* env, jclass) {
  return refreshRateEdge(env, corvaneScreen(env));
}

JNIEXPORT void JNICALL Java_Corvane_setFrameRate(JNIEnv* env, jclass, jdouble framesPerSecond) {
  setFrameRateEdge(env, corvaneScreen(env), framesPerSecond);
}

JNIEXPORT void JNICALL Java_Corvane_setFrameLatency(JNIEnv* env, jclass, jint frames) {
  setFrameLatencyEdge(env, corvaneScreen(env), frames);
}

JNIEXPORT jlong JNICALL Java_Corvane_lastShownNanos(JNIEnv* env, jclass) {
  return lastShownNanosEdge(env, corvaneScreen(env));
}

JNIEXPORT jlong JNICALL Java_Corvane_lateFrames(JNIEnv* env, jclass) {
  return lateFramesEdge(env, corvaneScreen(env));
}
