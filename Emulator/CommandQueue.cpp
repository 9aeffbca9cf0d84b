#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "Emulator/EmuCommand.h"

namespace {

// Namespace-scope objects with constant-initialisable constructors, so the
// queue is usable before main and outlives every function-local static.
std::mutex queueMutex;
std::condition_variable queueCondition;  // both directions: not empty, and empty

std::deque<EmuCommand *> &commands() {
  // Leaked on purpose: a command posted during static destruction still finds the queue.
  static auto *q = new std::deque<EmuCommand *>();
  return *q;
}

}  // namespace

void CommandQueue::post(EmuCommand *command) {
  if (!command) return;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    commands().push_back(command);
  }
  queueCondition.notify_all();
}

void CommandQueue::postAndWait(EmuCommand *command) {
  std::unique_lock<std::mutex> lock(queueMutex);
  if (command) commands().push_back(command);
  commands().push_back(new NoopCmd());
  queueCondition.notify_all();
  // The consumer pops a command only after it ran the one before, so the
  // queue is empty only once the given command has finished (the trailing
  // no-op is what makes that hold when the command is the last one).
  queueCondition.wait(lock, [] { return commands().empty(); });
}

EmuCommand *CommandQueue::tryPop() {
  EmuCommand *command = nullptr;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    if (commands().empty()) return nullptr;
    command = commands().front();
    commands().pop_front();
  }
  queueCondition.notify_all();
  return command;
}

EmuCommand *CommandQueue::popWait() {
  std::unique_lock<std::mutex> lock(queueMutex);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPopWaitMilliseconds);
  while (commands().empty()) {
    if (queueCondition.wait_until(lock, deadline) == std::cv_status::timeout && commands().empty())
      return nullptr;
  }
  EmuCommand *command = commands().front();
  commands().pop_front();
  lock.unlock();
  queueCondition.notify_all();
  return command;
}

int CommandQueue::runPending() {
  int n = 0;
  while (EmuCommand *command = tryPop()) {
    command->execute();
    delete command;
    ++n;
  }
  return n;
}

size_t CommandQueue::size() {
  std::lock_guard<std::mutex> lock(queueMutex);
  return commands().size();
}

void NoopCmd::post() { CommandQueue::post(new NoopCmd()); }
