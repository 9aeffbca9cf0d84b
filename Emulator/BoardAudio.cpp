#include "Emulator/BoardAudio.h"

#include <cstdio>
#include <cstdlib>

#include "Emulator/AudioSystem.h"
#include "Emulator/EmulatorSettings.h"

namespace {

void start(TavrilSampleGenerator generate) {
  const int rate = kEmulatorOutputSampleRate;
  audioSystem().startStream(rate, rate, rate / TAVRIL_AUDIO_FRAME_DIVISOR, generate, TAVRIL_AUDIO_RING_FRAMES);
}

// Qualified calls: the per-frame path makes no virtual call, and no back end overrides these.
void resumeIfPaused() { audioSystem().AudioSystem<short>::resumeIfPaused(); }

void pauseIfRunning() { audioSystem().AudioSystem<short>::pauseIfRunning(); }

void frame(bool giveAudio) {
  AudioSystem<short> &audio = audioSystem();
  if (!audio.streamOpen) return;
  short *samples = audio.allocateFrameSampleBuffer();
  if (audio.generator) audio.generator(audio.samplesPerFrame, samples);
  if (giveAudio) audio_give(samples, audio.nbChannels * audio.samplesPerFrame);
  if (!audio.paused) audio.update();
}

const TavrilAudioHost kHost = {start, resumeIfPaused, pauseIfRunning, frame};

}  // namespace

const TavrilAudioHost &boardAudioHost() { return kHost; }

void audio_give(const int16_t *samples, int n) {
  AudioSystem<short> &audio = audioSystem();
  if (audio.sampleBuffer && n > audio.sampleBufferSize) {
    std::fprintf(stderr, "Assertion failed: size <= sampleBufferSize, file AudioSystem, line 322\n");
    std::abort();
  }
  // Waits up to 32 ms for room, then drops the frame with "audio_give(): timeout".
  audio.pushSamples(samples, n);
}
