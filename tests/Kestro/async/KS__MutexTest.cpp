/*
 * Checks that the scoped lock owns the mutex from construction until its first release or its
 * destructor, with tryLock as the probe for whether the mutex is free.
 */
#include "Kestro/common/async/KS__Mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(KS__ScopedLock, HoldsTheMutexUntilReleasedOnce) {
  KS__Mutex m;
  {
    KS__ScopedLock lock(&m);
    EXPECT_TRUE(lock.holds());
    EXPECT_FALSE(m.tryLock());
    lock.release();
    EXPECT_FALSE(lock.holds());
    lock.release();  // a second release does nothing
    EXPECT_TRUE(m.tryLock());
    m.unlock();
  }
  EXPECT_TRUE(m.tryLock());  // the destructor did not unlock again
  m.unlock();
}

TEST(KS__ScopedLock, DestructorReleasesAHeldLock) {
  KS__Mutex m;
  { KS__ScopedLock lock(&m); }
  EXPECT_TRUE(m.tryLock());
  m.unlock();
}

TEST(KS__ScopedLock, NullMutexAssertsInDebugAndLocksNothingInRelease) {
  // With NDEBUG the macro runs the statement in this process instead of expecting a death, so the
  // inner expectation counts there.
  EXPECT_DEBUG_DEATH(
      {
        KS__ScopedLock lock(nullptr);
        EXPECT_FALSE(lock.holds());
      },
      "null mutex");
}

TEST(KS__ScopedLock, SerialisesThreads) {
  KS__Mutex m;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        KS__ScopedLock lock(&m);
        ++counter;
      }
    });
  for (auto &t : threads) t.join();
  // Four threads add 10000 each; an increment lost between threads would leave the sum short.
  EXPECT_EQ(counter, 40000);
}

}  // namespace
