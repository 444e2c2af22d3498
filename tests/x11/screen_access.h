// The way of the X11 tests and benchmarks into a screen's platform state,
// by the screen's handle: the options that send its frames the way of
// servers without Present or Render, and which way they took. Nothing of
// the library offers these; only tests and benchmarks include this.
#pragma once

#include <jni.h>

#include <cstdlib>

#include "screen.h"
#include "jni/screens.h"

namespace x11test {

// Runs `work` on the platform state of the screen `handle`, in its turn.
template <typename Work>
auto onPlatformScreen(JNIEnv* env, jlong handle, Work work) {
  const ScreenCall call(env, handle);
  if (call.state() == nullptr) std::abort();  // a test's own mistake: no such screen
  return work(*call.state()->platform);
}

// Which ways frames set up from now on may take (both by default).
inline void allowWays(JNIEnv* env, jlong handle, bool present, bool serverScaling) {
  onPlatformScreen(env, handle, [&](PlatformScreen& screen) {
    screen.presentWhereOffered = present;
    screen.serverScalingWhereOffered = serverScaling;
    return 0;
  });
}

// Whether the screen's frames are presented (else put at once).
inline bool pacedByPresent(JNIEnv* env, jlong handle) {
  return onPlatformScreen(env, handle, [](PlatformScreen& screen) { return screen.chain.present; });
}

// Whether the server scales the screen's picture.
inline bool scaledByServer(JNIEnv* env, jlong handle) {
  return onPlatformScreen(env, handle,
                          [](PlatformScreen& screen) { return screen.chain.serverScales; });
}

}  // namespace x11test
