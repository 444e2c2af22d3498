// The JNI entry points of org.corvane.internal.Natives, the module's own
// natives class: each is Corvane's entry point of the same name, which a JVM
// looks up under the other class's name. Exported like Corvane's, so that
// every JVM finds them by its ordinary lookup, whichever class loader loaded
// the library, and nothing runs when the library is loaded.
#include <javah/Corvane.h>
#include <javah/org_corvane_internal_Natives.h>

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_initScreen(JNIEnv* env, jclass type,
                                                                   jint width, jint height,
                                                                   jstring title) {
  Java_Corvane_initScreen(env, type, width, height, title);
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_pixelsToScreen(
    JNIEnv* env, jclass type, jint x, jint y, jint width, jint height, jintArray pixels,
    jint offset, jint scansize) {
  Java_Corvane_pixelsToScreen(env, type, x, y, width, height, pixels, offset, scansize);
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_releaseScreen(JNIEnv* env, jclass type) {
  Java_Corvane_releaseScreen(env, type);
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_initWindow(JNIEnv* env, jclass type,
                                                                   jint width, jint height,
                                                                   jstring title, jint scaling) {
  Java_Corvane_initWindow(env, type, width, height, title, scaling);
}

JNIEXPORT jdouble JNICALL Java_org_corvane_internal_Natives_refreshRate(JNIEnv* env, jclass type) {
  return Java_Corvane_refreshRate(env, type);
}

JNIEXPORT void JNICALL Java_org_corvane_internal_Natives_setFrameRate(JNIEnv* env, jclass type,
                                                                     jdouble framesPerSecond) {
  Java_Corvane_setFrameRate(env, type, framesPerSecond);
}
