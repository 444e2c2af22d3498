// The JNI entry points of the Java class Corvane, and the display state.
#include "Corvane.h"

#include <javah/Corvane.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>

static_assert(sizeof(jint) == sizeof(std::uint32_t), "a Java int is one 32-bit pixel");

DisplayState displayState;

namespace {

constexpr jsize titleCapacity = sizeof(DisplayState::targetTitle) - 1;
// The largest side of a picture in a window: far beyond any display, and
// small enough that no size computed from it overflows.
constexpr jint maxPictureSide = 16384;

void throwJava(JNIEnv* env, const char* className, const char* message) {
  const jclass type = env->FindClass(className);
  if (type != nullptr) {
    env->ThrowNew(type, message);
  }
}

// Serialises the entry points: a second caller, on any thread, waits
// until the first has returned. Statically initialised: no code at load.
#ifdef _WIN32
SRWLOCK entryLock = SRWLOCK_INIT;
void acquireEntryLock() { AcquireSRWLockExclusive(&entryLock); }
void releaseEntryLock() { ReleaseSRWLockExclusive(&entryLock); }
#else
pthread_mutex_t entryLock = PTHREAD_MUTEX_INITIALIZER;
void acquireEntryLock() { pthread_mutex_lock(&entryLock); }
void releaseEntryLock() { pthread_mutex_unlock(&entryLock); }
#endif
// Whether this thread is inside an entry point already: a call from there
// (a window procedure run by a message that set-up sends) would wait on
// itself for ever, so it is refused instead.
thread_local bool insideEntry = false;

class EntryGuard {
 public:
  EntryGuard() : reentered_(insideEntry) {
    if (!reentered_) {
      acquireEntryLock();
      insideEntry = true;
    }
  }
  ~EntryGuard() {
    if (!reentered_) {
      insideEntry = false;
      releaseEntryLock();
    }
  }
  EntryGuard(const EntryGuard&) = delete;
  EntryGuard& operator=(const EntryGuard&) = delete;

  // Throws IllegalStateException when the call came from inside another.
  bool refused(JNIEnv* env) const {
    if (reentered_) {
      throwJava(env, "java/lang/IllegalStateException",
                "called from inside another call of the library on the same thread");
    }
    return reentered_;
  }

 private:
  bool reentered_;
};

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
bool copyTitle(JNIEnv* env, jstring title) {
  DisplayState& state = displayState;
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
SetUpOutcome noWindow(JNIEnv* env, bool throwIt) {
  if (!throwIt) {
    return SetUpOutcome::noWindow;
  }
  char quoted[sizeof DisplayState::targetTitle * 4];
  quoteTitle(displayState.targetTitle, quoted, sizeof quoted);
  char message[sizeof quoted + 64];
  std::snprintf(message, sizeof message, "no top-level window is titled \"%s\"", quoted);
  throwJava(env, "java/lang/IllegalStateException", message);
  return SetUpOutcome::thrown;
}

// Throws, and answers true, when a set-up cannot start: a null title, or a
// screen set up already.
bool setUpRefused(JNIEnv* env, jstring title) {
  if (title == nullptr) {
    throwJava(env, "java/lang/NullPointerException", "title is null");
    return true;
  }
  if (displayState.windowTakenOver) {
    throwJava(env, "java/lang/IllegalStateException", "the screen is already set up");
    return true;
  }
  return false;
}

// Throws IllegalStateException, and answers true, when no screen is set up.
bool notSetUp(JNIEnv* env) {
  if (displayState.flipChainReady) {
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

}  // namespace

SetUpOutcome initScreenEntry(JNIEnv* env, jint width, jint height, jstring title,
                             bool throwWhenNoWindow) {
  const EntryGuard serialised;
  if (serialised.refused(env)) {
    return SetUpOutcome::thrown;
  }
  DisplayState& state = displayState;
  if (setUpRefused(env, title)) {
    return SetUpOutcome::thrown;
  }
  if (!copyTitle(env, title)) {
    return SetUpOutcome::thrown;
  }
  if (!takeOverWindow(state.targetTitle)) {
    return noWindow(env, throwWhenNoWindow);
  }
  state.windowTakenOver = true;
  chooseDisplayMode(width, height);
  setUpFullScreen();
  return SetUpOutcome::done;
}

JNIEXPORT void JNICALL Java_Corvane_initScreen(JNIEnv* env, jclass, jint width, jint height,
                                               jstring title) {
  initScreenEntry(env, width, height, title, true);
}

JNIEXPORT void JNICALL Java_Corvane_pixelsToScreen(JNIEnv* env, jclass, jint, jint, jint width,
                                                   jint height, jintArray pixels, jint offset,
                                                   jint scansize) {
  const EntryGuard serialised;
  if (serialised.refused(env)) {
    return;
  }
  DisplayState& state = displayState;
  if (notSetUp(env)) {
    return;
  }
  if (pixels == nullptr) {
    throwJava(env, "java/lang/NullPointerException", "pixels is null");
    return;
  }
  if (width < 0 || static_cast<std::int64_t>(width) > state.modeWidth ||
      static_cast<std::int64_t>(height) > state.modeHeight) {
    char message[160];
    std::snprintf(message, sizeof message, "frame %dx%d does not fit the display mode %ux%u",
                  static_cast<int>(width), static_cast<int>(height),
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

  lockFrameBuffer();
  if (height > 0) {
    clearAroundFrame(width, height);
  }
  // Pin the array without copying it, where the JVM can. Between the pin
  // and its release only the blit runs: no JNI call, no wait.
  void* const elements = env->GetPrimitiveArrayCritical(pixels, nullptr);
  if (elements == nullptr) {
    // The JVM has an OutOfMemoryError pending: give the buffer back unshown.
    abandonLockedFrame();
    return;
  }
  const auto* const base = static_cast<const std::uint32_t*>(elements);
  blitFrame(height > 0 ? base + offset : base, width, height, scansize);
  env->ReleasePrimitiveArrayCritical(pixels, elements, JNI_ABORT);
  presentLockedFrame();
}

bool releaseScreenEntry(JNIEnv* env, char* unrestored, std::size_t capacity) {
  unrestored[0] = '\0';
  const EntryGuard serialised;
  if (serialised.refused(env)) {
    return true;
  }
  if (!displayState.windowTakenOver) {
    return true;  // nothing is set up: nothing to give back
  }
  char missed[400] = "";
  const bool complete = releaseScreen(missed, sizeof missed);
  // As at load: the next set-up starts afresh, its depth search from 32.
  displayState = DisplayState{};
  if (!complete) {
    quoteTitle(missed, unrestored, capacity);
  }
  return complete;
}

JNIEXPORT void JNICALL Java_Corvane_releaseScreen(JNIEnv* env, jclass) {
  char unrestored[unrestoredCapacity];
  if (!releaseScreenEntry(env, unrestored, sizeof unrestored)) {
    char message[sizeof unrestored + 80];
    std::snprintf(message, sizeof message,
                  "the screen was released, but not everything could be restored: %s",
                  unrestored);
    throwJava(env, "java/lang/IllegalStateException", message);
  }
}

SetUpOutcome initWindowEntry(JNIEnv* env, jint width, jint height, jstring title, jint scaling,
                             bool throwWhenNoWindow) {
  const EntryGuard serialised;
  if (serialised.refused(env)) {
    return SetUpOutcome::thrown;
  }
  DisplayState& state = displayState;
  if (setUpRefused(env, title)) {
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
  if (!copyTitle(env, title)) {
    return SetUpOutcome::thrown;
  }
  if (!findWindow(state.targetTitle)) {
    return noWindow(env, throwWhenNoWindow);
  }
  state.windowTakenOver = true;
  const char* failure = setUpWindow(static_cast<std::uint32_t>(width),
                                    static_cast<std::uint32_t>(height),
                                    static_cast<Scaling>(scaling));
  if (failure != nullptr) {
    char unrestored[400] = "";
    releaseScreen(unrestored, sizeof unrestored);
    displayState = DisplayState{};
    char message[160];
    std::snprintf(message, sizeof message, "the screen in the window could not be set up: %s",
                  failure);
    throwJava(env, "java/lang/IllegalStateException", message);
    return SetUpOutcome::thrown;
  }
  return SetUpOutcome::done;
}

JNIEXPORT void JNICALL Java_Corvane_initWindow(JNIEnv* env, jclass, jint width, jint height,
                                               jstring title, jint scaling) {
  initWindowEntry(env, width, height, title, scaling, true);
}

JNIEXPORT jdouble JNICALL Java_Corvane_refreshRate(JNIEnv* env, jclass) {
  const EntryGuard serialised;
  if (serialised.refused(env)) {
    return 0;
  }
  if (notSetUp(env)) {
    return 0;
  }
  return refreshRate();
}

JNIEXPORT void JNICALL Java_Corvane_setFrameRate(JNIEnv* env, jclass, jdouble framesPerSecond) {
  const EntryGuard serialised;
  if (serialised.refused(env)) {
    return;
  }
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
  if (notSetUp(env)) {
    return;
  }
  setFrameRate(framesPerSecond);
}

JNIEXPORT void JNICALL Java_Corvane_setFrameLatency(JNIEnv* env, jclass, jint frames) {
  const EntryGuard serialised;
  if (serialised.refused(env)) {
    return;
  }
  if (frames != 1 && frames != 2) {
    char message[96];
    std::snprintf(message, sizeof message, "frame latency %d: must be 1 or 2 frames",
                  static_cast<int>(frames));
    throwJava(env, "java/lang/IllegalArgumentException", message);
    return;
  }
  if (notSetUp(env)) {
    return;
  }
  setFrameLatency(frames);
}

JNIEXPORT jlong JNICALL Java_Corvane_lastShownNanos(JNIEnv* env, jclass) {
  const EntryGuard serialised;
  if (serialised.refused(env) || notSetUp(env)) {
    return -1;
  }
  return lastShownNanos();
}

JNIEXPORT jlong JNICALL Java_Corvane_lateFrames(JNIEnv* env, jclass) {
  const EntryGuard serialised;
  if (serialised.refused(env) || notSetUp(env)) {
    return 0;
  }
  return static_cast<jlong>(lateFrames());
}
