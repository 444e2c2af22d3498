// The JNI entry points' work on a screen.
#include "Corvane.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "screen/claim.h"

static_assert(sizeof(jint) == sizeof(std::uint32_t), "a Java int is one 32-bit pixel");

void throwJava(JNIEnv* env, const char* className, const char* message) {
  const jclass type = env->FindClass(className);
  if (type != nullptr) {
    env->ThrowNew(type, message);
  }
}

namespace {

constexpr jsize titleCapacity = sizeof(DisplayState::targetTitle) - 1;
// The largest side of a picture in a window: far beyond any display, and
// small enough that no size computed from it overflows.
constexpr jint maxPictureSide = 16384;

// The message text of an exception must be modified UTF-8: keep printable
// ASCII and spell every other byte of the text as \xNN.
void quoteTitle(const char* title, char* out, std::size_t capacity) {
  std::size_t used = 0;
  for (const char* c = title; *c != '\0' && used + 5 < capacity; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out[used++] = static_cast<char>(byte);
    } else {
      used += static_cast<std::size_t>(std::snprintf(out + used, capacity - used, "\\x%02X", byte));
    }
  }
  out[used] = '\0';
}

// Copies the title into targetTitle as 8-bit text of at most 511
// characters: the low byte of each of its first 511 code units, which is
// how window titles are compared. False when the JVM could not hand out
// the characters (an OutOfMemoryError is then pending).
bool copyTitle(JNIEnv* env, DisplayState& state, jstring title) {
  const jsize length = env->GetStringLength(title);
  jboolean isCopy = JNI_FALSE;
  const jchar* chars = env->GetStringChars(title, &isCopy);
  if (chars == nullptr) {
    return false;
  }
  const jsize kept = length < 0 ? 0 : (length < titleCapacity ? length : titleCapacity);
  for (jsize i = 0; i < kept; ++i) {
    state.targetTitle[i] = static_cast<char>(chars[i] & 0xFF);
  }
  state.targetTitle[kept] = '\0';
  env->ReleaseStringChars(title, chars);
  return true;
}

// No window bears the title: throws IllegalStateException saying so, or
// only answers it, as the caller asked.
SetUpOutcome noWindow(JNIEnv* env, const DisplayState& state, bool throwIt) {
  if (!throwIt) {
    return SetUpOutcome::noWindow;
  }
  char quoted[sizeof DisplayState::targetTitle * 4];
  quoteTitle(state.targetTitle, quoted, sizeof quoted);
  char message[sizeof quoted + 64];
  std::snprintf(message, sizeof message, "no top-level window is titled \"%s\"", quoted);
  throwJava(env, "java/lang/IllegalStateException", message);
  return SetUpOutcome::thrown;
}

// Throws, and answers true, when a set-up cannot start: a null title, or a
// screen set up already.
bool setUpRefused(JNIEnv* env, const DisplayState& state, jstring title) {
  if (title == nullptr) {
    throwJava(env, "java/lang/NullPointerException", "title is null");
    return true;
  }
  if (state.windowTakenOver) {
    throwJava(env, "java/lang/IllegalStateException", "the screen is already set up");
    return true;
  }
  return false;
}

// Throws IllegalStateException, and answers true, when no screen is set up.
bool notSetUp(JNIEnv* env, const DisplayState& state) {
  if (state.flipChainReady) {
    return false;
  }
  throwJava(env, "java/lang/IllegalStateException",
            "the screen is not set up: call initScreen or initWindow first");
  return true;
}

// True when every row of the frame lies inside an array of `length`
// elements: 0 <= offset + r * scansize and offset + r * scansize + width
// <= length for r in 0 .. height - 1. The row starts are linear in r, so
// the first and the last row are the extremes.
bool rowsInsideArray(jint width, jint height, jint offset, jint scansize, jsize length) {
  const std::int64_t first = offset;
  const std::int64_t last = first + std::int64_t{height - 1} * scansize;
  const std::int64_t lowest = first < last ? first : last;
  const std::int64_t highest = first < last ? last : first;
  return lowest >= 0 && highest + width <= length;
}

// A state as the screen had it when made: its platform's state stays.
void forgetSetUp(DisplayState& state) {
  PlatformScreen* const platform = state.platform;
  state = DisplayState{};
  state.platform = platform;
}

}  // namespace

SetUpOutcome initScreenEntry(JNIEnv* env, DisplayState& state, jint width, jint height,
                             jstring title, bool throwWhenNoWindow) {
  if (setUpRefused(env, state, title)) {
    return SetUpOutcome::thrown;
  }
  if (!copyTitle(env, state, title)) {
    return SetUpOutcome::thrown;
  }
  char holder[sizeof DisplayState::targetTitle];
  if (!claimFullScreen(&state, state.targetTitle, holder, sizeof holder)) {
    char quoted[sizeof holder * 4];
    quoteTitle(holder, quoted, sizeof quoted);
    char message[sizeof quoted + 120];
    std::snprintf(message, sizeof message,
                  "full screen is held by the screen of the window \"%s\": one full-screen "
                  "screen at a time on this platform",
                  quoted);
    throwJava(env, "java/lang/IllegalStateException", message);
    return SetUpOutcome::thrown;
  }
  if (!takeOverWindow(*state.platform, state.targetTitle)) {
    dropFullScreenClaim(&state);
    return noWindow(env, state, throwWhenNoWindow);
  }
  state.windowTakenOver = true;
  state.fullScreen = true;
  chooseDisplayMode(state, width, height);
  setUpFullScreen(state);
  return SetUpOutcome::done;
}

void pixelsToScreenEntry(JNIEnv* env, DisplayState& state, jint width, jint height,
                         jintArray pixels, jint offset, jint scansize) {
  if (notSetUp(env, state)) {
    return;
  }
  if (pixels == nullptr) {
    throwJava(env, "java/lang/NullPointerException", "pixels is null");
    return;
  }
  if (width < 0 || static_cast<std::int64_t>(width) > state.modeWidth ||
      static_cast<std::int64_t>(height) > state.modeHeight) {
    char message[160];
    std::snprintf(message, sizeof message, "frame %dx%d does not fit the %s %ux%u",
                  static_cast<int>(width), static_cast<int>(height),
                  state.fullScreen ? "display mode" : "picture",
                  static_cast<unsigned>(state.modeWidth), static_cast<unsigned>(state.modeHeight));
    throwJava(env, "java/lang/IllegalArgumentException", message);
    return;
  }
  if (height > 0) {
    const jsize length = env->GetArrayLength(pixels);
    if (!rowsInsideArray(width, height, offset, scansize, length)) {
      char message[200];
      std::snprintf(message, sizeof message,
                    "rows of %d pixels at offset %d, scansize %d, height %d lie outside an "
                    "array of %d",
                    static_cast<int>(width), static_cast<int>(offset), static_cast<int>(scansize),
                    static_cast<int>(height), static_cast<int>(length));
      throwJava(env, "java/lang/ArrayIndexOutOfBoundsException", message);
      return;
    }
  }

  lockFrameBuffer(state);
  if (height > 0) {
    clearAroundFrame(state, width, height);
  }
  // Pin the array without copying it, where the JVM can. Between the pin
  // and its release only the blit runs: no JNI call, no wait.
  void* const elements = env->GetPrimitiveArrayCritical(pixels, nullptr);
  if (elements == nullptr) {
    // The JVM has an OutOfMemoryError pending: give the buffer back unshown.
    abandonLockedFrame(state);
    return;
  }
  const auto* const base = static_cast<const std::uint32_t*>(elements);
  blitFrame(state, height > 0 ? base + offset : base, width, height, scansize);
  env->ReleasePrimitiveArrayCritical(pixels, elements, JNI_ABORT);
  presentLockedFrame(state);
}

bool releaseScreenEntry(DisplayState& state, char* unrestored, std::size_t capacity) {
  unrestored[0] = '\0';
  if (!state.windowTakenOver) {
    return true;  // nothing is set up: nothing to give back
  }
  char missed[400] = "";
  const bool complete = releaseScreen(*state.platform, missed, sizeof missed);
  dropFullScreenClaim(&state);
  // As when made: the next set-up starts afresh, its depth search from 32.
  forgetSetUp(state);
  if (!complete) {
    quoteTitle(missed, unrestored, capacity);
  }
  return complete;
}

SetUpOutcome initWindowEntry(JNIEnv* env, DisplayState& state, jint width, jint height,
                             jstring title, jint scaling, bool throwWhenNoWindow) {
  if (setUpRefused(env, state, title)) {
    return SetUpOutcome::thrown;
  }
  if (scaling < 0 || scaling > 2) {
    char message[96];
    std::snprintf(message, sizeof message,
                  "scaling %d is none of 0 (aspect), 1 (integer) and 2 (stretch)",
                  static_cast<int>(scaling));
    throwJava(env, "java/lang/IllegalArgumentException", message);
    return SetUpOutcome::thrown;
  }
  if (width <= 0 || height <= 0 || width > maxPictureSide || height > maxPictureSide) {
    char message[120];
    std::snprintf(message, sizeof message, "picture %dx%d: each side must be 1 to %d pixels",
                  static_cast<int>(width), static_cast<int>(height), maxPictureSide);
    throwJava(env, "java/lang/IllegalArgumentException", message);
    return SetUpOutcome::thrown;
  }
  if (!copyTitle(env, state, title)) {
    return SetUpOutcome::thrown;
  }
  if (!findWindow(*state.platform, state.targetTitle)) {
    return noWindow(env, state, throwWhenNoWindow);
  }
  state.windowTakenOver = true;
  const char* failure = setUpWindow(state, static_cast<std::uint32_t>(width),
                                    static_cast<std::uint32_t>(height),
                                    static_cast<Scaling>(scaling));
  if (failure != nullptr) {
    char unrestored[400] = "";
    releaseScreen(*state.platform, unrestored, sizeof unrestored);
    forgetSetUp(state);
    char message[160];
    std::snprintf(message, sizeof message, "the screen in the window could not be set up: %s",
                  failure);
    throwJava(env, "java/lang/IllegalStateException", message);
    return SetUpOutcome::thrown;
  }
  return SetUpOutcome::done;
}

double refreshRateEntry(JNIEnv* env, DisplayState& state) {
  if (notSetUp(env, state)) {
    return 0;
  }
  return refreshRate(*state.platform);
}

void setFrameRateEntry(JNIEnv* env, DisplayState& state, jdouble framesPerSecond) {
  // Below one frame a minute a frame's wait would outlast any program's
  // patience, and its arithmetic the clocks' range.
  constexpr double slowestRate = 1.0 / 60;
  const bool everyRefresh = framesPerSecond == 0;
  if (!everyRefresh && !(framesPerSecond >= slowestRate && std::isfinite(framesPerSecond))) {
    char message[128];
    std::snprintf(message, sizeof message,
                  "frame rate %g: must be 0 (every refresh) or a finite number of at least 1/60 "
                  "(a frame a minute)",
                  framesPerSecond);
    throwJava(env, "java/lang/IllegalArgumentException", message);
    return;
  }
  if (notSetUp(env, state)) {
    return;
  }
  setScheduleRate(state.schedule, framesPerSecond, refreshRate(*state.platform));
}

void setFrameLatencyEntry(JNIEnv* env, DisplayState& state, jint frames) {
  if (frames != 1 && frames != 2) {
    char message[96];
    std::snprintf(message, sizeof message, "frame latency %d: must be 1 or 2 frames",
                  static_cast<int>(frames));
    throwJava(env, "java/lang/IllegalArgumentException", message);
    return;
  }
  if (notSetUp(env, state)) {
    return;
  }
  state.schedule.latency = frames;
}

jlong lastShownNanosEntry(JNIEnv* env, DisplayState& state) {
  if (notSetUp(env, state)) {
    return -1;
  }
  learnFrameNews(state, false);
  return state.schedule.lastShownNanos;
}

jlong lateFramesEntry(JNIEnv* env, DisplayState& state) {
  if (notSetUp(env, state)) {
    return 0;
  }
  learnFrameNews(state, false);
  return static_cast<jlong>(state.schedule.late.late);
}
