#pragma once

#include <cstddef>

// Work the UI thread hands to the emulator thread. The queue owns a command
// from posting until the emulator thread has executed it, then deletes it.
class EmuCommand {
 public:
  virtual ~EmuCommand() = default;
  virtual void execute() = 0;
};

// The one process-wide command queue (UI and network callbacks to the
// emulator thread). Commands run in arrival order: one at a time while the
// thread idles, all pending ones before each emulated frame.
class CommandQueue {
 public:
  // Appends the command and wakes the consumer. Takes ownership.
  static void post(EmuCommand *command);

  // Appends the command and a trailing NoopCmd, then waits until the emulator
  // thread has run both; so it returns only after the command has finished.
  // Never call it on the emulator thread.
  static void postAndWait(EmuCommand *command);

  // The front command, or null when the queue is empty. Never waits.
  static EmuCommand *tryPop();

  // The front command; waits up to 100 ms on a monotonic clock when the queue
  // is empty and returns null when that time passes without a command.
  static EmuCommand *popWait();

  // Pops, runs and deletes every pending command. Returns how many ran.
  static int runPending();

  static size_t size();

  // The consumer's timeout in popWait.
  static constexpr int kPopWaitMilliseconds = 100;
};

// A command that does nothing; posting one wakes an idle emulator thread.
class NoopCmd : public EmuCommand {
 public:
  void execute() override {}
  static void post();
};
