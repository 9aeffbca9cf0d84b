/*
 * Binds the board to an installed sound host: start-up hands it the sound chip's generator, and
 * each audio frame then goes through the same atomically held pointer.
 */
#include "Emulator/tavril/board/AudioHost.h"

#include <atomic>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610.h"

namespace {

std::atomic<const TavrilAudioHost *> g_host{nullptr};

}  // namespace

void tavril_set_audio_host(const TavrilAudioHost *host) { g_host.store(host); }

const TavrilAudioHost *tavril_audio_host() { return g_host.load(); }

void tavril_start_audio() {
  // On the process's first call this also initialises the event timers.
  tavril_timers_advance();
  // Set before the sound and host checks below, so that a silent machine also gets past the
  // start-up call.
  tavril_machine.audioStarted = true;
  for (uint8_t &b : tavril_player_inputs.buttons[0]) b = 0;
  if (!tavril_config.soundEnabled) return;
  if (const TavrilAudioHost *host = g_host.load()) host->start([](int n, int16_t *out) { ym2610_generate(n, out); });
}

void tavril_audio_frame(bool giveAudio) {
  const TavrilAudioHost *host = g_host.load();
  if (!host) return;
  if (giveAudio) host->resumeIfPaused();
  host->frame(giveAudio);
}
