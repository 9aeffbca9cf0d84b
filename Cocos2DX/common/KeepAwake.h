#pragma once

#include <cstdint>

// Keeps the screen saver and the power manager away while screens are drawn:
// on a visit more than 50 seconds (strictly) after the last nudge, the
// keep-awake hook runs once and the stamp moves on. The hook resets the X
// screen saver; it never injects input.
class KeepAwake {
 public:
  using Clock = int64_t (*)();  // seconds since 1970
  using Hook = void (*)();

  static constexpr int64_t kIntervalSeconds = 50;

  KeepAwake();  // the stamp is read from the clock
  // Returns true when it nudged.
  bool visit();
  int64_t stamp() const { return stamp_; }

  // Process-wide seams; null restores the default (wall clock, X11 reset).
  static void setClock(Clock clock);
  static void setHook(Hook hook);
  static int64_t now();

 private:
  int64_t stamp_;
};

// The default hook: XResetScreenSaver on the display named by $DISPLAY
// (opened once; nothing without a display).
void keepAwake();
