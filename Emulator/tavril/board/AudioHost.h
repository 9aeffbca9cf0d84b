#pragma once

// The board's sound hand-off. The board makes its sound through a host that
// the runtime installs (its audio system's ring buffer); with no host the
// board is silent and waits for nothing. The host's stream is started once
// per process, by the first frame call, with a generator bound to the sound
// chip; every frame that produces audio then asks the host for one frame.

#include <cstdint>

// Output frames per emulated frame are the output rate / 59 (747 at 44100 Hz).
constexpr int TAVRIL_AUDIO_FRAME_DIVISOR = 59;
constexpr int TAVRIL_AUDIO_RING_FRAMES = 1024;   // the host sizes its ring from this

// Makes n stereo frames (2n samples) of the board's sound into out.
using TavrilSampleGenerator = void (*)(int n, int16_t *out);

struct TavrilAudioHost {
  // Opens the host's stream with the board's generator.
  void (*start)(TavrilSampleGenerator generate);
  // Called before a frame that gives audio: resumes a paused device.
  void (*resumeIfPaused)();
  // Called when a new machine comes up: pauses a running stream.
  void (*pauseIfRunning)();
  // One frame's sound: generated, and handed over when give is set.
  void (*frame)(bool give);
};

// Installs the host (null: no sound). Install it before the first frame runs.
void tavril_set_audio_host(const TavrilAudioHost *host);
const TavrilAudioHost *tavril_audio_host();

// Called by the first frame call of the process.
void tavril_start_audio();

// One frame's audio through the host.
void tavril_audio_frame(bool giveAudio);
