#include "jni/screens.h"

#include <atomic>
#include <new>

#include "jni/throw.h"
#include "sync.h"

struct ScreenEntry {
  jlong handle = 0;
  DisplayState state;
  // Calls take the screen in turns, in the order they came.
  FairLock turn;
  // The calls and closings that hold the entry, guarded by the registry's
  // lock; and whether it is closing (then out of the list, freed once no one
  // holds it), set under that lock and read by a call that got its turn
  // without it.
  int users = 0;
  std::atomic<bool> closing{false};
  ScreenEntry* next = nullptr;
};

namespace {

// Guards the list of screens and the handles; held
// only for a few instructions, never while a screen's call runs.
Mutex registryLock;
ScreenEntry* firstEntry = nullptr;
jlong lastHandle = 0;
jlong corvaneHandle = 0;

// Whether this thread is inside a call already.
thread_local bool insideCall = false;

ScreenEntry* findEntry(jlong handle) {
  for (ScreenEntry* entry = firstEntry; entry != nullptr; entry = entry->next) {
    if (entry->handle == handle) return entry;
  }
  return nullptr;
}

void unlinkEntry(const ScreenEntry* gone) {
  for (ScreenEntry** link = &firstEntry; *link != nullptr; link = &(*link)->next) {
    if (*link == gone) {
      *link = gone->next;
      return;
    }
  }
}

// Made and listed under the registry's lock; null when out of memory.
ScreenEntry* makeEntry() {
  auto* entry = new (std::nothrow) ScreenEntry;
  if (entry == nullptr) return nullptr;
  entry->state.platform = createPlatformScreen();
  if (entry->state.platform == nullptr) {
    delete entry;
    return nullptr;
  }
  entry->handle = ++lastHandle;
  entry->next = firstEntry;
  firstEntry = entry;
  return entry;
}

void dropUse(ScreenEntry* entry) {
  bool free = false;
  {
    const MutexGuard guard(registryLock);
    free = --entry->users == 0 && entry->closing;
  }
  if (free) {
    destroyPlatformScreen(entry->state.platform);
    delete entry;
  }
}

bool refusedInside(JNIEnv* env) {
  if (insideCall) {
    throwJava(env, "java/lang/IllegalStateException",
              "called from inside another call of the library on the same thread");
  }
  return insideCall;
}

}  // namespace

void throwScreenClosed(JNIEnv* env) {
  throwJava(env, "java/lang/IllegalStateException", "the screen is closed");
}

jlong newScreen(JNIEnv* env) {
  ScreenEntry* entry = nullptr;
  {
    const MutexGuard guard(registryLock);
    entry = makeEntry();
  }
  if (entry == nullptr) {
    throwJava(env, "java/lang/OutOfMemoryError", "no memory for a screen");
    return 0;
  }
  return entry->handle;
}

jlong corvaneScreen(JNIEnv* env) {
  {
    const MutexGuard guard(registryLock);
    if (corvaneHandle == 0) {
      const ScreenEntry* entry = makeEntry();
      corvaneHandle = entry != nullptr ? entry->handle : 0;
    }
    if (corvaneHandle != 0) return corvaneHandle;
  }
  throwJava(env, "java/lang/OutOfMemoryError", "no memory for a screen");
  return 0;
}

ScreenCall::ScreenCall(JNIEnv* env, jlong handle) {
  if (refusedInside(env)) return;
  {
    const MutexGuard guard(registryLock);
    ScreenEntry* entry = findEntry(handle);
    if (entry != nullptr && !entry->closing) {
      ++entry->users;
      entry_ = entry;
    }
  }
  if (entry_ == nullptr) {
    throwScreenClosed(env);
    return;
  }
  entry_->turn.lock();
  turnHeld_ = true;
  insideCall = true;
  if (entry_->closing.load(std::memory_order_acquire)) {
    // Closed while this call waited for its turn.
    throwScreenClosed(env);
    insideCall = false;
    entry_->turn.unlock();
    turnHeld_ = false;
    dropUse(entry_);
    entry_ = nullptr;
  }
}

ScreenCall::~ScreenCall() {
  if (entry_ == nullptr) return;
  insideCall = false;
  entry_->turn.unlock();
  dropUse(entry_);
}

DisplayState* ScreenCall::state() const { return entry_ != nullptr ? &entry_->state : nullptr; }

bool ScreenCall::closedSince() const {
  return entry_ != nullptr && entry_->closing.load(std::memory_order_acquire);
}

bool closeScreen(JNIEnv* env, jlong handle, Outcome& outcome) {
  if (refusedInside(env)) return true;
  ScreenEntry* entry = nullptr;
  {
    const MutexGuard guard(registryLock);
    entry = findEntry(handle);
    if (entry == nullptr || entry->closing || handle == corvaneHandle) return true;
    entry->closing.store(true, std::memory_order_release);
    unlinkEntry(entry);
    ++entry->users;
  }
  // A frame that waits for its turn or for the display gives up the screen
  // at once; calls after it find the screen closed.
  interruptWaits(*entry->state.platform);
  entry->turn.lock();
  insideCall = true;
  const bool complete = releaseScreenCall(entry->state, outcome);
  insideCall = false;
  entry->turn.unlock();
  dropUse(entry);
  return complete;
}
