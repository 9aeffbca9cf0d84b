#pragma once

// The board's audio hand-off: starts the host's audio stream once per
// process with a generator bound to the sound chip, and each frame pulls one
// frame of stereo samples from the chip and pushes them into the host ring.

#include <cstdint>

// Output frames per emulated frame are the output rate / 59 (747 at 44100 Hz).
constexpr int TAVRIL_AUDIO_FRAME_DIVISOR = 59;
constexpr int TAVRIL_AUDIO_RING_FRAMES = 1024;   // the host sizes its ring from this

// Called by the first frame call of the process.
void tavril_start_audio();

// One frame's audio: generate, and push when giveAudio.
void tavril_audio_frame(bool giveAudio);

// Pushes n samples into the host ring, waiting at most 32 ms for room.
void audio_give(const int16_t *samples, int n);
