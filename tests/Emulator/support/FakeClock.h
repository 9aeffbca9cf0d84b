/*
 * Time starts at 1000 seconds by default and a positive sleep adds to it, so a 16 ms sleep moves
 * 1000.0 to 1000.016. One mutex covers the time and the list of sleeps.
 */
#pragma once

#include <mutex>
#include <vector>

#include "Emulator/GameManager.h"

// A pacing clock whose time moves only when the emulator thread sleeps on it.
class FakeClock : public EmulatorClock {
 public:
  explicit FakeClock(double start = 1000.0) : t_(start) {}
  double now() override {
    std::lock_guard<std::mutex> lock(m_);
    return t_;
  }
  void sleepMilliseconds(int ms) override {
    std::lock_guard<std::mutex> lock(m_);
    sleeps_.push_back(ms);
    // A zero or negative sleep is still recorded, but leaves the time unchanged.
    if (ms > 0) t_ += ms / 1000.0;
  }
  void advance(double seconds) {
    std::lock_guard<std::mutex> lock(m_);
    t_ += seconds;
  }
  std::vector<int> sleeps() {
    std::lock_guard<std::mutex> lock(m_);
    return sleeps_;
  }
  void clearSleeps() {
    std::lock_guard<std::mutex> lock(m_);
    sleeps_.clear();
  }

 private:
  std::mutex m_;
  double t_;
  std::vector<int> sleeps_;
};
