// Throwing a Java exception from the JNI edge.
#pragma once

#include <jni.h>

// Throws a new exception of the class `className` (a JNI class name).
inline void throwJava(JNIEnv* env, const char* className, const char* message) {
  const jclass type = env->FindClass(className);
  if (type != nullptr) {
    env->ThrowNew(type, message);
  }
}
