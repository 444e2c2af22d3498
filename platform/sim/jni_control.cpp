// JNI natives of the Java class SimulatedDisplay: the simulated desktop and
// display seen from Java, for the JVM tests and benchmarks. A null argument
// throws NullPointerException rather than reaching the simulation.
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "screen/setup.h"
#include "jni/screens.h"
#include "simulator.h"

namespace {

// Answers 0 to every message, so a window added from Java has a procedure that reset's
// WM_NCDESTROY and sendMessage can call; sendMessage aborts on a window without one.
LRESULT CALLBACK plainWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Throws `className` with `message` into the JVM and answers true when
// `missing`, so that a native can return at once.
bool throwIf(bool missing, JNIEnv* env, const char* className, const char* message) {
  if (missing) {
    // When the class cannot be found, FindClass leaves its own pending error and ThrowNew is
    // skipped; either way the caller returns with an exception pending.
    const jclass type = env->FindClass(className);
    if (type != nullptr) env->ThrowNew(type, message);
  }
  return missing;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_SimulatedDisplay_recordCalls(JNIEnv*, jclass, jboolean on) {
  // Only JNI_TRUE turns the log on; any other jboolean value turns it off.
  sim::recordCalls(on == JNI_TRUE);
}

JNIEXPORT jlong JNICALL Java_SimulatedDisplay_addWindow(JNIEnv* env, jclass, jstring title) {
  if (throwIf(title == nullptr, env, "java/lang/NullPointerException", "title is null")) return 0;
  // Titles are 8-bit text: keep the low byte of each UTF-16 code unit.
  const jsize length = env->GetStringLength(title);
  const jchar* chars = env->GetStringChars(title, nullptr);
  // A null answer means the JVM could not supply the characters and has an exception pending, so
  // the native returns 0 without touching the simulation.
  if (chars == nullptr) return 0;
  std::string bytes;
  // For example U+00E9 stays 0xE9, while U+20AC keeps only 0xAC.
  for (jsize i = 0; i < length; ++i) bytes += static_cast<char>(chars[i] & 0xFF);
  // Released before the simulation runs, so the characters are not held across addWindow.
  env->ReleaseStringChars(title, chars);
  // The window's address travels to Java as a jlong; windowTitle and windowStyle cast it back.
  // Java sees 0 only after a failure above.
  return reinterpret_cast<jlong>(sim::addWindow(bytes, plainWindowProc));
}

JNIEXPORT jstring JNICALL Java_SimulatedDisplay_windowTitle(JNIEnv* env, jclass, jlong window) {
  // Only 0 is refused here; any other number is handed to the simulation as a window.
  if (throwIf(window == 0, env, "java/lang/NullPointerException", "window is 0")) return nullptr;
  const std::string title = sim::windowTitle(reinterpret_cast<HWND>(window));
  return env->NewStringUTF(title.c_str());
}

JNIEXPORT jlong JNICALL Java_SimulatedDisplay_windowStyle(JNIEnv* env, jclass, jlong window) {
  if (throwIf(window == 0, env, "java/lang/NullPointerException", "window is 0")) return 0;
  // A fresh window answers 0x10CF0000; showWindow changes only its WS_VISIBLE bit.
  return sim::windowStyle(reinterpret_cast<HWND>(window));
}

JNIEXPORT void JNICALL Java_SimulatedDisplay_acceptDepths(JNIEnv* env, jclass, jintArray depths) {
  if (throwIf(depths == nullptr, env, "java/lang/NullPointerException", "depths is null")) return;
  std::vector<DWORD> accepted;
  const jsize count = env->GetArrayLength(depths);
  // The Java ints are copied out in one call, then widened one by one: a depth of -1 becomes
  // 0xFFFFFFFF, and an empty array accepts no depth at all.
  std::vector<jint> values(static_cast<std::size_t>(count));
  env->GetIntArrayRegion(depths, 0, count, values.data());
  for (jint depth : values) accepted.push_back(static_cast<DWORD>(depth));
  sim::acceptDepths(accepted);
}

JNIEXPORT jint JNICALL Java_SimulatedDisplay_width(JNIEnv*, jclass) {
  // Width, height and depth come from the mode in force; depth is 0 until a mode is set.
  return static_cast<jint>(sim::screen().width);
}

JNIEXPORT jint JNICALL Java_SimulatedDisplay_height(JNIEnv*, jclass) {
  return static_cast<jint>(sim::screen().height);
}

JNIEXPORT jint JNICALL Java_SimulatedDisplay_depth(JNIEnv*, jclass) {
  return static_cast<jint>(sim::screen().depth);
}

JNIEXPORT jint JNICALL Java_SimulatedDisplay_flipCount(JNIEnv*, jclass) { return sim::flipCount(); }

JNIEXPORT jintArray JNICALL Java_SimulatedDisplay_readScreen(JNIEnv* env, jclass) {
  const sim::Screen s = sim::screen();
  if (throwIf(s.front == nullptr, env, "java/lang/IllegalStateException", "no flip chain yet")) {
    return nullptr;
  }
  std::vector<jint> values;
  // The product is taken in size_t; a 640 x 480 mode reserves 307200 values.
  values.reserve(std::size_t{s.width} * s.height);
  for (DWORD y = 0; y < s.height; ++y) {
    for (DWORD x = 0; x < s.width; ++x) {
      // Row by row from the front buffer, so (x, y) lands at y * width + x: at 640 wide, (3, 2) is
      // index 1283.
      values.push_back(static_cast<jint>(sim::pixel(static_cast<int>(x), static_cast<int>(y))));
    }
  }
  // A null array leaves the JVM's out-of-memory error pending and is returned as it is.
  const jintArray result = env->NewIntArray(static_cast<jsize>(values.size()));
  if (result != nullptr) {
    env->SetIntArrayRegion(result, 0, static_cast<jsize>(values.size()), values.data());
  }
  return result;
}

JNIEXPORT jboolean JNICALL Java_SimulatedDisplay_guardsIntact(JNIEnv*, jclass) {
  return sim::guardsIntact() ? JNI_TRUE : JNI_FALSE;
}

// The library's blit alone, for comparison with a whole pixelsToScreen:
// locks the back buffer, pins the array once, times `runs` blits of the
// frame and returns the median in nanoseconds. Needs Corvane's screen set
// up; runs in its turn.
JNIEXPORT jlong JNICALL Java_SimulatedDisplay_medianBlitNanos(JNIEnv* env, jclass, jint width,
                                                              jint height, jintArray pixels,
                                                              jint offset, jint scansize,
                                                              jint runs) {
  if (throwIf(pixels == nullptr, env, "java/lang/NullPointerException", "pixels is null")) return 0;
  const jlong handle = corvaneScreen(env);
  // A zero handle, or a call without a state, ends the native with 0 at once.
  if (handle == 0) return 0;
  const ScreenCall call(env, handle);
  if (call.state() == nullptr) return 0;
  DisplayState& displayState = *call.state();
  // The frame must fit: width up to the mode's, height from 1 to the mode's, scansize at least
  // width, and the last pixel inside the array, all in 64 bits. With offset 0, 480 rows, scansize
  // 640 and width 640 that is 479 * 640 + 640 = 307200 ints, exactly a 640 x 480 array.
  if (!displayState.flipChainReady || runs <= 0 || width < 0 ||
      std::int64_t{width} > displayState.modeWidth || height <= 0 ||
      std::int64_t{height} > displayState.modeHeight || offset < 0 || scansize < width ||
      std::int64_t{offset} + std::int64_t{height - 1} * scansize + width >
          env->GetArrayLength(pixels)) {
    env->ThrowNew(env->FindClass("java/lang/IllegalArgumentException"),
                  "medianBlitNanos needs a set-up screen and a frame inside the array");
    return 0;
  }
  std::vector<std::int64_t> times(static_cast<std::size_t>(runs));
  // The buffer is locked before the array is pinned, and the pin is dropped before the frame is
  // presented, because no other JNI call may fall inside a critical region.
  lockFrameBuffer(displayState);
  void* elements = env->GetPrimitiveArrayCritical(pixels, nullptr);
  if (elements == nullptr) {
    // Pinning failed: the locked frame is abandoned instead of presented.
    abandonLockedFrame(displayState);
    return 0;
  }
  // offset counts pixels, not bytes: the pointer steps in 32-bit units.
  const auto* source = static_cast<const std::uint32_t*>(elements) + offset;
  for (auto& t : times) {
    const auto start = std::chrono::steady_clock::now();
    // Every run blits the same frame onto the same locked back buffer; only the blit lies inside
    // the timed span.
    blitFrame(displayState, source, width, height, scansize);
    t = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                             start)
            .count();
  }
  // JNI_ABORT drops any copy without writing it back, as the pixels were only read.
  env->ReleasePrimitiveArrayCritical(pixels, elements, JNI_ABORT);
  presentLockedFrame(displayState);
  // nth_element puts the (runs / 2)-th smallest time in place without a full sort; for an even
  // count that is the upper middle, index 2 of 4 runs.
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[static_cast<std::size_t>(runs / 2)];
}

}  // extern "C"
