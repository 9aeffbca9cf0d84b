// The command queue on its own, with the test acting as the emulator thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Emulator/EmuCommand.h"
#include "support/TestCommands.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whoever pops a command owns it, so each one is run and then deleted here.
void drainAll() {
  while (EmuCommand *c = CommandQueue::tryPop()) {
    c->execute();
    delete c;
  }
}

// The queue is reached through static calls and outlives each test, so a command left behind by
// one test would upset the counts of the next.
struct CommandQueueTest : ::testing::Test {
  void SetUp() override { drainAll(); }
  void TearDown() override { drainAll(); }
};

TEST_F(CommandQueueTest, TryPopOnEmptyQueueReturnsNullAtOnce) { EXPECT_EQ(CommandQueue::tryPop(), nullptr); }

TEST_F(CommandQueueTest, CommandsComeOutInPostingOrder) {
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) CommandQueue::post(new FunctionCmd([&order, i] { order.push_back(i); }));
  EXPECT_EQ(CommandQueue::runPending(), 5);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(CommandQueue::size(), 0u);
}

TEST_F(CommandQueueTest, PopWaitOnEmptyQueueTimesOutAfterAbout100Ms) {
  const auto t0 = Clock::now();
  EXPECT_EQ(CommandQueue::popWait(), nullptr);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  // duration_cast drops the fraction, and the bound leaves 5 ms for a wait that ends slightly
  // early.
  EXPECT_GE(ms, 95);
  EXPECT_LT(ms, 2000);  // generous: only guards against a wait that never ends
}

TEST_F(CommandQueueTest, PostedNoopEndsAWaitingPopAtOnce) {
  std::atomic<EmuCommand *> got{nullptr};
  std::atomic<bool> waiting{false};
  std::thread consumer([&] {
    waiting = true;
    got = CommandQueue::popWait();
  });
  while (!waiting) std::this_thread::yield();
  // The flag goes up just before popWait is entered, so this gives the consumer time to block; a
  // post that came first would be popped without any wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  NoopCmd::post();
  consumer.join();
  // The wait ended because of the command, not because the time ran out.
  ASSERT_NE(got.load(), nullptr);
  EXPECT_NE(dynamic_cast<NoopCmd *>(got.load()), nullptr);
  delete got.load();
}

TEST_F(CommandQueueTest, PostAndWaitReturnsOnlyAfterTheCommandRan) {
  std::atomic<bool> stop{false};
  std::thread consumer([&] {
    while (!stop) {
      if (EmuCommand *c = CommandQueue::popWait()) {
        c->execute();
        delete c;
      }
    }
  });
  for (int round = 0; round < 20; ++round) {
    bool done = false;  // written by the consumer, read here after the wait
    // The 2 ms sleep exposes an early return: done would still be false when it is checked.
    CommandQueue::postAndWait(new FunctionCmd([&done] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      done = true;
    }));
    EXPECT_TRUE(done) << "round " << round;
  }
  stop = true;
  // Posted after stop is set: the no-op wakes the consumer, which then sees the flag instead of
  // sitting out another timeout.
  NoopCmd::post();
  consumer.join();
}

TEST_F(CommandQueueTest, ManyProducersLoseNothingAndKeepEachProducersOrder) {
  constexpr int kProducers = 4, kEach = 500;
  // Plain ints are enough, since the commands that touch them run on the single consumer thread;
  // -1 lets the first i of 0 pass the i - 1 check.
  std::vector<int> lastSeen(kProducers, -1);
  std::atomic<int> outOfOrder{0}, executed{0};
  std::atomic<bool> stop{false};
  std::thread consumer([&] {
    // The size check keeps the consumer going after stop until the queue is empty.
    while (!stop || CommandQueue::size() > 0) {
      if (EmuCommand *c = CommandQueue::popWait()) {
        c->execute();
        delete c;
      }
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        CommandQueue::post(new FunctionCmd([&, p, i] {
          if (lastSeen[p] != i - 1) ++outOfOrder;
          lastSeen[p] = i;
          ++executed;
        }));
      }
    });
  }
  for (auto &t : producers) t.join();
  CommandQueue::postAndWait(nullptr);  // just the trailing no-op: everything before it has run
  stop = true;
  NoopCmd::post();
  consumer.join();
  // The consumer may leave its loop before it takes the last no-op.
  drainAll();
  EXPECT_EQ(executed.load(), kProducers * kEach);
  EXPECT_EQ(outOfOrder.load(), 0);
}

}  // namespace
