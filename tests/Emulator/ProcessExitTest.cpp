// The emulator thread is stopped and joined at process exit before the
// process-wide objects it uses are destroyed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "support/FakeEmulator.h"

namespace {

std::atomic<int> frames{0};
int baselineThreads = 0;  // threads of the process before GameManager existed (sanitizers add their own)

int threadCount() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/task")) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// The thread count once it holds still: a thread just joined can linger in
// /proc for a moment after join returns.
int settledThreadCount() {
  int n = threadCount();
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int m = threadCount();
    if (m == n) return n;
    n = m;
  }
  return n;
}

// Registered before GameManager exists, so it runs after GameManager and its
// board are gone: the emulator thread must have ended by then and no frame
// may run any more.
void afterEverything() {
  const int before = frames.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (settledThreadCount() > baselineThreads) {
    std::fprintf(stderr, "threads: %d, before: %d\n", threadCount(), baselineThreads);
    _exit(5);
  }
  _exit(frames.load() == before ? 0 : 3);
}

void startRunning() {
  GameManager &gm = GameManager::getInstance();
  auto *fake = new FakeEmulator();
  fake->onFrame = [](int) { ++frames; };
  EmulatorBootCmd::post(fake);
  EmulatorStartSinglePlayerCmd::post();
  NoopCmd::post();
  while (!gm.startGame()) std::this_thread::yield();
  gm.startStage(0, 0, -1, 1, -1);
  while (frames.load() < 100) std::this_thread::yield();
}

TEST(ProcessExit, ExitWhileFramesRunJoinsTheThreadFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::thread([] {}).join();  // a sanitizer starts its own helper thread with the first thread
        baselineThreads = settledThreadCount();
        std::atexit(afterEverything);
        startRunning();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ProcessExit, ExitWhileIdleEndsTheWaitAndJoins) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::thread([] {}).join();  // a sanitizer starts its own helper thread with the first thread
        baselineThreads = settledThreadCount();
        std::atexit(afterEverything);
        GameManager::getInstance();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ProcessExit, ExplicitShutdownStopsTheThreadAndIsIdempotent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        startRunning();
        GameManager &gm = GameManager::getInstance();
        gm.shutdown();
        const bool stopped = !gm.threadRunning();
        const int before = frames.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        gm.shutdown();
        _exit(stopped && frames.load() == before ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// The scene factory may boot before anything else asked for the manager.
TEST(ProcessExit, TheFirstBootCreatesTheManagerAndReturnsOnceTheSetIsLoaded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(20);  // a hang becomes a failure, not a stuck test
        auto *fake = new FakeEmulator();
        EmulatorBootCmd::post(fake);
        GameManager &gm = GameManager::getInstance();
        const bool ok = gm.booted && gm.emulator == fake && fake->loadGameCalls.load() == 1 && gm.threadRunning();
        std::fprintf(stderr, ok ? "booted\n" : "not booted\n");
        std::exit(ok ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "booted");
}

}  // namespace
