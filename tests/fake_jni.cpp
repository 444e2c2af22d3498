/*
 * Backs the fake JNI environment. The constructor fills every slot of the function table with a
 * trap that aborts naming its index, then puts in the ten functions the library uses and stores
 * the owning FakeJni in reserved0, which is how each fake function finds its object through `of`.
 * Strings, arrays and classes made here stay owned by the FakeJni until it is destroyed. Pinned
 * string characters and array elements are heap copies, counted in outstandingPins_ and freed on
 * release. Every fake function but ExceptionCheck goes through noteCall, so calls made while a
 * critical section is open are collected.
 */
#include "fake_jni.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// Where the calls are logged: the simulated platform's call log, or nowhere
// (tests/x11/jni_log.cpp).
namespace sim {
void record(const std::string& call);
}  // namespace sim

namespace {

// The table is treated as an array of pointers: its size over a pointer's size is the number of
// slots, each given its own trap.
constexpr std::size_t slotCount = sizeof(JNINativeInterface_) / sizeof(void*);

// One function per index, so the abort message names the slot that was reached; it is only ever
// reached through a cast pointer, and it never returns.
template <std::size_t Index>
void JNICALL unimplementedSlot() {
  std::fprintf(stderr, "fake JNI: function table slot %zu is not implemented\n", Index);
  std::fflush(stderr);
  std::abort();
}

// A fold over the index pack stores trap N in slot N for every N from 0 to slotCount - 1.
template <std::size_t... Index>
void fillWithTraps(void** slots, std::index_sequence<Index...>) {
  ((slots[Index] = reinterpret_cast<void*>(&unimplementedSlot<Index>)), ...);
}

FakeJni* owner(JNIEnv* env) { return &FakeJni::of(env); }

// Each call makes a new FakeClass, even for a name already looked up, so two lookups of one name
// give two different handles.
jclass JNICALL findClass(JNIEnv* env, const char* name) {
  FakeJni* jni = owner(env);
  jni->noteCall(std::string("FindClass(") + name + ")");
  auto type = std::make_unique<FakeClass>();
  type->name = name;
  jni->classes_.push_back(std::move(type));
  return jni->classes_.back().get();
}

// Only the newest exception is kept: a second ThrowNew overwrites the class and message, and a
// null message is stored as empty.
jint JNICALL throwNew(JNIEnv* env, jclass type, const char* message) {
  FakeJni* jni = owner(env);
  jni->noteCall("ThrowNew");
  jni->pendingClass_ = static_cast<FakeClass*>(type)->name;
  jni->pendingMessage_ = message == nullptr ? "" : message;
  sim::record("ThrowNew(" + jni->pendingClass_ + ")");
  return 0;
}

// Not a call the tests follow: it only asks, and changes nothing.
jboolean JNICALL exceptionCheck(JNIEnv* env) {
  return owner(env)->pendingClass().empty() ? JNI_FALSE : JNI_TRUE;
}

jsize JNICALL getStringLength(JNIEnv* env, jstring string) {
  owner(env)->noteCall("GetStringLength");
  sim::record("GetStringLength");
  return static_cast<jsize>(static_cast<FakeString*>(string)->units.size());
}

// On failure it returns null with an OutOfMemoryError pending, no message set and no pin counted;
// otherwise the copy ends with a 0 unit and counts as a pin until ReleaseStringChars.
const jchar* JNICALL getStringChars(JNIEnv* env, jstring string, jboolean* isCopy) {
  FakeJni* jni = owner(env);
  jni->noteCall("GetStringChars");
  sim::record(std::string("GetStringChars(isCopy=") + (isCopy == nullptr ? "null" : "flag") + ")");
  if (jni->failStringChars) {
    jni->pendingClass_ = "java/lang/OutOfMemoryError";
    return nullptr;
  }
  const std::u16string& units = static_cast<FakeString*>(string)->units;
  // A copy, as a JVM may hand out: freed by the release.
  auto* copy = new jchar[units.size() + 1];
  std::memcpy(copy, units.data(), units.size() * sizeof(jchar));
  copy[units.size()] = 0;
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  ++jni->outstandingPins_;
  return copy;
}

// Each release balances one GetStringChars: the pin count drops by one and the copy is freed.
void JNICALL releaseStringChars(JNIEnv* env, jstring, const jchar* chars) {
  FakeJni* jni = owner(env);
  jni->noteCall("ReleaseStringChars");
  sim::record("ReleaseStringChars");
  --jni->outstandingPins_;
  delete[] chars;
}

jsize JNICALL getArrayLength(JNIEnv* env, jarray array) {
  owner(env)->noteCall("GetArrayLength");
  return static_cast<jsize>(static_cast<FakeIntArray*>(array)->elements.size());
}

// Pins hand out a copy of the elements (as HotSpot does), so that a read
// through any other pointer, or after the release, is caught.
jint* pin(FakeJni* jni, jintArray array) {
  const auto& elements = static_cast<FakeIntArray*>(array)->elements;
  auto* copy = new jint[elements.size()];
  // The memcpy is skipped for an empty array, whose data() may be null; new still gives a distinct
  // pointer there.
  if (!elements.empty()) std::memcpy(copy, elements.data(), elements.size() * sizeof(jint));
  ++jni->outstandingPins_;
  // Kept so that unpin can tell a pointer this environment handed out from any other.
  jni->pinnedArrays_.push_back(copy);
  return copy;
}

// JNI release modes: 0 copies back and frees, JNI_COMMIT copies back and keeps the pin, JNI_ABORT
// frees without copying. onRelease runs first, while the copy is still pinned.
void unpin(FakeJni* jni, jintArray array, void* elements, jint mode, const char* name) {
  if (jni->onRelease) jni->onRelease();
  auto& stored = static_cast<FakeIntArray*>(array)->elements;
  const char* modeName = mode == JNI_ABORT ? "JNI_ABORT" : mode == 0 ? "0" : "JNI_COMMIT";
  auto& pinned = jni->pinnedArrays_;
  const auto found = std::find(pinned.begin(), pinned.end(), elements);
  if (found == pinned.end()) {
    // Not a pointer this environment handed out: nothing to release.
    sim::record(std::string(name) + "(not a pinned pointer, " + modeName + ")");
    return;
  }
  sim::record(std::string(name) + "(" + modeName + ")");
  if (mode != JNI_COMMIT) pinned.erase(found);
  if (mode != JNI_ABORT && !stored.empty()) {
    std::memcpy(stored.data(), elements, stored.size() * sizeof(jint));
  }
  if (mode != JNI_COMMIT) {
    --jni->outstandingPins_;
    delete[] static_cast<jint*>(elements);
  }
}

void* JNICALL getPrimitiveArrayCritical(JNIEnv* env, jarray array, jboolean* isCopy) {
  FakeJni* jni = owner(env);
  jni->noteCall("GetPrimitiveArrayCritical");
  sim::record(std::string("GetPrimitiveArrayCritical(isCopy=") +
              (isCopy == nullptr ? "null" : "flag") + ")");
  if (jni->failArrayElements) {
    jni->pendingClass_ = "java/lang/OutOfMemoryError";
    return nullptr;
  }
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  // Set only after the failure check, so calls that follow a failed pin are not counted as inside
  // a section.
  jni->inCritical_ = true;
  return pin(jni, static_cast<jintArray>(array));
}

void JNICALL releasePrimitiveArrayCritical(JNIEnv* env, jarray array, void* elements, jint mode) {
  FakeJni* jni = owner(env);
  // Cleared before noteCall, so the release itself is not listed among the calls made inside the
  // section.
  jni->inCritical_ = false;
  jni->noteCall("ReleasePrimitiveArrayCritical");
  unpin(jni, static_cast<jintArray>(array), elements, mode, "ReleasePrimitiveArrayCritical");
}

// Each byte becomes one UTF-16 unit, so only ASCII text comes back unchanged through ascii.
jstring JNICALL newStringUtf(JNIEnv* env, const char* utf) {
  FakeJni* jni = owner(env);
  jni->noteCall("NewStringUTF");
  return jni->string(std::string(utf));
}

}  // namespace

FakeJni::FakeJni() {
  void* slots[slotCount];
  fillWithTraps(slots, std::make_index_sequence<slotCount>{});
  // The table's slots are named fields, so the traps are copied over the whole struct at once; the
  // assignments below then replace the traps for the implemented functions.
  std::memcpy(static_cast<void*>(&table_), slots, sizeof table_);
  // reserved0 points back at us: the library never reads it.
  table_.reserved0 = this;
  table_.FindClass = findClass;
  table_.ThrowNew = throwNew;
  table_.ExceptionCheck = exceptionCheck;
  table_.GetStringLength = getStringLength;
  table_.GetStringChars = getStringChars;
  table_.ReleaseStringChars = releaseStringChars;
  table_.GetArrayLength = getArrayLength;
  table_.GetPrimitiveArrayCritical = getPrimitiveArrayCritical;
  table_.ReleasePrimitiveArrayCritical = releasePrimitiveArrayCritical;
  table_.NewStringUTF = newStringUtf;
  // env_ points into this object's own table_, so a FakeJni must stay where it was made; the
  // header deletes copying.
  env_.functions = &table_;
}

FakeJni& FakeJni::of(JNIEnv* env) { return *static_cast<FakeJni*>(env->functions->reserved0); }

// Outside a critical section the name is dropped; nothing keeps a log of all calls.
void FakeJni::noteCall(const std::string& name) {
  if (inCritical_) callsInCritical_.push_back(name);
}

jstring FakeJni::string(const std::u16string& units) {
  auto object = std::make_unique<FakeString>();
  object->units = units;
  FakeString* raw = object.get();
  strings_.push_back(std::move(object));
  return raw;
}

jstring FakeJni::string(const std::string& ascii) {
  return string(std::u16string(ascii.begin(), ascii.end()));
}

std::string FakeJni::ascii(jstring string) {
  const std::u16string& units = static_cast<FakeString*>(string)->units;
  return std::string(units.begin(), units.end());
}

jintArray FakeJni::array(std::vector<jint> elements) {
  auto object = std::make_unique<FakeIntArray>();
  object->elements = std::move(elements);
  FakeIntArray* raw = object.get();
  arrays_.push_back(std::move(object));
  return raw;
}
