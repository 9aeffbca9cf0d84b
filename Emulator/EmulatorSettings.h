#pragma once

// The host's output rate in Hz: the audio device's, and the board's sound.
constexpr int kEmulatorOutputSampleRate = 44100;

// The runtime's emulator settings, one process-wide record created on first use.
struct EmulatorSettings {
  int outputSampleRate = kEmulatorOutputSampleRate;  // host output rate in Hz

  static EmulatorSettings &instance();
};
