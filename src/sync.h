// The few thread primitives the core needs, on Windows' own locks and on
// POSIX threads elsewhere (the MinGW tool chain's C++ library has no
// std::mutex). Statically initialisable: no code runs at load.
#pragma once

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <cstdint>

class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
#ifdef _WIN32
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
#else
  ~Mutex() { pthread_mutex_destroy(&lock_); }
  void lock() { pthread_mutex_lock(&lock_); }
  void unlock() { pthread_mutex_unlock(&lock_); }
#endif

 private:
  friend class Condition;
#ifdef _WIN32
  SRWLOCK lock_ = SRWLOCK_INIT;
#else
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
#endif
};

class Condition {
 public:
  Condition() = default;
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;
#ifdef _WIN32
  void wait(Mutex& mutex) { SleepConditionVariableSRW(&condition_, &mutex.lock_, INFINITE, 0); }
  void wakeAll() { WakeAllConditionVariable(&condition_); }
#else
  ~Condition() { pthread_cond_destroy(&condition_); }
  void wait(Mutex& mutex) { pthread_cond_wait(&condition_, &mutex.lock_); }
  void wakeAll() { pthread_cond_broadcast(&condition_); }
#endif

 private:
#ifdef _WIN32
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
#else
  pthread_cond_t condition_ = PTHREAD_COND_INITIALIZER;
#endif
};

class MutexGuard {
 public:
  explicit MutexGuard(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexGuard() { mutex_.unlock(); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  Mutex& mutex_;
};

// A lock taken in the order it was asked for: a thread that loops on it
// (show after show) cannot keep another waiting (close, a setter) for more
// than one turn.
class FairLock {
 public:
  void lock() {
    MutexGuard guard(mutex_);
    const std::uint64_t ticket = next_++;
    while (serving_ != ticket) turn_.wait(mutex_);
  }
  void unlock() {
    MutexGuard guard(mutex_);
    ++serving_;
    turn_.wakeAll();
  }

 private:
  Mutex mutex_;
  Condition turn_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
};
