/*
 * Wraps any callable as an emulator command, so that a test can post it to CommandQueue and wait
 * for it.
 */
#pragma once

#include <functional>

#include "Emulator/EmuCommand.h"

// Runs a function on the emulator thread.
class FunctionCmd : public EmuCommand {
 public:
  explicit FunctionCmd(std::function<void()> f) : f_(std::move(f)) {}
  void execute() override { f_(); }

 private:
  std::function<void()> f_;
};

inline void runOnEmulatorThread(std::function<void()> f) { CommandQueue::postAndWait(new FunctionCmd(std::move(f))); }
