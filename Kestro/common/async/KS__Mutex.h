#pragma once

#include <pthread.h>

// A plain (non-recursive) pthread mutex owned by value.
class KS__Mutex {
 public:
  KS__Mutex();
  ~KS__Mutex();
  KS__Mutex(const KS__Mutex &) = delete;
  KS__Mutex &operator=(const KS__Mutex &) = delete;

  void lock();
  void unlock();
  bool tryLock();

  pthread_mutex_t *native() { return &mutex_; }

 private:
  pthread_mutex_t mutex_;
};

// Holds a KS__Mutex locked from construction until release() or destruction.
// A null mutex is a programming error: it fails an assertion in debug builds
// and is ignored (nothing is locked) in release builds.
class KS__ScopedLock {
 public:
  explicit KS__ScopedLock(KS__Mutex *mutex);
  ~KS__ScopedLock();
  KS__ScopedLock(const KS__ScopedLock &) = delete;
  KS__ScopedLock &operator=(const KS__ScopedLock &) = delete;

  // Unlocks once and forgets the mutex; later calls do nothing.
  void release();
  bool holds() const { return mutex_ != nullptr; }

 private:
  KS__Mutex *mutex_;
};
