/*
 * Forwards lock operations to a pthread mutex, and routes a scoped lock's early release and its
 * destruction through one unlocking path.
 */
#include "Kestro/common/async/KS__Mutex.h"

#include <cassert>
#include <cstdio>

KS__Mutex::KS__Mutex() { pthread_mutex_init(&mutex_, nullptr); }

KS__Mutex::~KS__Mutex() { pthread_mutex_destroy(&mutex_); }

void KS__Mutex::lock() { pthread_mutex_lock(&mutex_); }

void KS__Mutex::unlock() { pthread_mutex_unlock(&mutex_); }

// Does not wait; any error code, not just a busy mutex, reads as false.
bool KS__Mutex::tryLock() { return pthread_mutex_trylock(&mutex_) == 0; }

KS__ScopedLock::KS__ScopedLock(KS__Mutex *mutex) : mutex_(mutex) {
  if (!mutex_) {
    assert(false && "KS__ScopedLock on a null mutex");
    std::fprintf(stderr, "KS__ScopedLock: null mutex, nothing locked\n");
    return;
  }
  mutex_->lock();
}

KS__ScopedLock::~KS__ScopedLock() { release(); }

void KS__ScopedLock::release() {
  if (mutex_) {
    mutex_->unlock();
    mutex_ = nullptr;
  }
}
