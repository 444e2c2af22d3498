// The JNI entry points of org.corvane.internal.Natives, the module's own
// natives class: Corvane's entry points, which a JVM looks up under the
// other class's name, except that the outcomes the Java side acts on (no
// window with the title; a release that could not give everything back)
// are answered as values instead of being thrown. Exported like Corvane's,
// so that every JVM finds them by its ordinary lookup, whichever class
// loader loaded the library, and nothing runs when the library is loaded.
#include <javah/Corvane.h>
#include <javah/org_corvane_internal_Natives.h>

#include "Corvane.h"

JNIEXPORT jboolean JNICALL Java_org_corvane_internal_Natives_initScreen(JNIEnv* env, jclass,
                                                                       jint width, jint height,
                                                                       jstring title) {
  return initScreenEntry(env, width, height, title, false) == SetUpOutcome::noWindow ? JNI_FALSE
                                                                                      : JNI_TRUE;
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_pixelsToScreen(
    JNIEnv* env, jclass type, jint x, jint y, jint width, jint height, jintArray pixels,
    jint offset, jint scansize) {
  Java_Corvane_pixelsToScreen(env, type, x, y, width, height, pixels, offset, scansize);
}

JNIEXPORT jstring JNICALL Java_org_corvane_internal_Natives_releaseScreen(JNIEnv* env, jclass) {
  char unrestored[unrestoredCapacity];
  if (releaseScreenEntry(env, unrestored, sizeof unrestored)) {
    return nullptr;
  }
  return env->NewStringUTF(unrestored);
}

JNIEXPORT jboolean JNICALL Java_org_corvane_internal_Natives_initWindow(JNIEnv* env, jclass,
                                                                       jint width, jint height,
                                                                       jstring title,
                                                                       jint scaling) {
  return initWindowEntry(env, width, height, title, scaling, false) == SetUpOutcome::noWindow
             ? JNI_FALSE
             : JNI_TRUE;
}

JNIEXPORT jdouble JNICALL Java_org_corvane_internal_Natives_refreshRate(JNIEnv* env, jclass type) {
  return Java_Corvane_refreshRate(env, type);
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_setFrameRate(JNIEnv* env, jclass type,
                                                                     jdouble framesPerSecond) {
  Java_Corvane_setFrameRate(env, type, framesPerSecond);
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_setFrameLatency(JNIEnv* env, jclass type,
                                                                        jint frames) {
  Java_Corvane_setFrameLatency(env, type, frames);
}

JNIEXPORT jlong JNICALL Java_org_corvane_internal_Natives_lastShownNanos(JNIEnv* env,
                                                                        jclass type) {
  return Java_Corvane_lastShownNanos(env, type);
}

JNIEXPORT jlong JNICALL Java_org_corvane_internal_Natives_lateFrames(JNIEnv* env, jclass type) {
  return Java_Corvane_lateFrames(env, type);
}
