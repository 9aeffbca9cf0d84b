#pragma once

// The runtime's emulator settings, one process-wide record created on first use.
struct EmulatorSettings {
  int outputSampleRate = 44100;  // host output rate in Hz

  static EmulatorSettings &instance();
};
