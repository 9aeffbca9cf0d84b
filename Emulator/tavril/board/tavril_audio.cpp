/*
 * Connects the sound chip to the host's audio stream. Starting registers a generator that calls
 * the chip; each frame then runs that generator into the host's frame buffer and hands the samples
 * to the ring.
 */
#include "Emulator/tavril/board/tavril_audio.h"

#include <cstdio>
#include <cstdlib>

#include "Emulator/AudioSystem.h"
#include "Emulator/EmulatorSettings.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/tavril_timers.h"
#include "Emulator/tavril/ym2610/ym2610.h"

void tavril_start_audio() {
  // On the process's first call this also initialises the event timers.
  tavril_timers_advance();
  tavril_machine.audioStarted = true;
  for (uint8_t &b : tavril_player_inputs.buttons[0]) b = 0;
  // With sound disabled no stream is started here, but audioStarted is already set and player 0's
  // buttons are already cleared.
  if (!tavril_config.soundEnabled) return;
  const int rate = EmulatorSettings::instance().outputSampleRate;
  audioSystem().startStream(rate, rate, rate / TAVRIL_AUDIO_FRAME_DIVISOR,
                            [](int n, int16_t *out) { ym2610_generate(n, out); },
                            TAVRIL_AUDIO_RING_FRAMES);
}

void tavril_audio_frame(bool giveAudio) {
  AudioSystem<short> &audio = audioSystem();
  if (!audio.streamOpen) return;
  short *samples = audio.allocateFrameSampleBuffer();
  // The generator runs even when giveAudio is false; only the push is skipped.
  if (audio.generator) audio.generator(audio.samplesPerFrame, samples);
  // The count is in single samples, not frames: two channels of 747 frames make 1494.
  if (giveAudio) audio_give(samples, audio.nbChannels * audio.samplesPerFrame);
  if (!audio.paused) audio.update();
}

void audio_give(const int16_t *samples, int n) {
  AudioSystem<short> &audio = audioSystem();
  if (audio.sampleBuffer && n > audio.sampleBufferSize) {
    std::fprintf(stderr, "Assertion failed: size <= sampleBufferSize, file AudioSystem, line 322\n");
    std::abort();
  }
  // Waits up to 32 ms for room, then drops the frame with "audio_give(): timeout".
  audio.pushSamples(samples, n);
}
