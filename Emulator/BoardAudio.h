#pragma once

// The runtime's side of the board's sound hand-off: the board's samples go
// into the process-wide audio system's ring buffer.

#include <cstdint>

#include "Emulator/tavril/board/AudioHost.h"

// The host the emulator adapter installs on the board.
const TavrilAudioHost &boardAudioHost();

// Pushes n samples into the ring with its wait-and-drop rule.
void audio_give(const int16_t *samples, int n);
