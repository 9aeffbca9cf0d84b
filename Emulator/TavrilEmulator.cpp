/*
 * Adapts the emulator interface to the board's global C-style machine, turning calls into board
 * functions, title hooks and audio system operations. Construction wires up the file lookup and
 * the sound host, and loadGame then installs this adapter's hook table before the machine starts.
 * Most hook calls go through the installed table and do nothing when an entry is missing, while
 * rollback state uses the adapter's own table. The board's state is global, so adapters in one
 * process share it.
 */
#include "Emulator/TavrilEmulator.h"

#include <pthread.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Emulator/AudioSystem.h"
#include "Emulator/BoardAudio.h"
#include "Emulator/BrakkaVeyHooks.h"
#include "Emulator/ResourcePaths.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "Emulator/tavril/video/tavril_fix.h"

namespace {

// Reads the global at each call, so the result follows whichever table was installed last and may
// be null.
const TitleHooks *hooks() { return tavril_title_hooks; }

bool knownPlayer(int player) { return player == 1 || player == 2; }

// Input word bit -> board input index.
constexpr struct {
  // Directions take the low four bits and the other buttons start at 0x100; bits in between are
  // ignored.
  uint32_t bit;
  int input;
} kButtonMap[TAVRIL_BUTTON_COUNT] = {
    {0x1, TAVRIL_BUTTON_UP},      {0x2, TAVRIL_BUTTON_DOWN},  {0x4, TAVRIL_BUTTON_LEFT},
    {0x8, TAVRIL_BUTTON_RIGHT},   {0x100, TAVRIL_BUTTON_A},   {0x200, TAVRIL_BUTTON_B},
    {0x400, TAVRIL_BUTTON_C},     {0x800, TAVRIL_BUTTON_D},   {0x1000, TAVRIL_BUTTON_START},
    {0x2000, TAVRIL_BUTTON_COIN},
};

}  // namespace

namespace {

// The board's region files come from the runtime's game folder.
std::string runtimeGameFile(const char *fileName) {
  // The path arrives as a malloc'd string, so it is copied and then released with free().
  char *path = ResourcePaths::gameFile(fileName);
  std::string out = path ? path : "";
  std::free(path);
  return out;
}

// The board's files come from the runtime's game folder and its sound goes
// into the runtime's audio system.
void wireBoard() {
  tavril_set_game_file_path(runtimeGameFile);
  tavril_set_audio_host(&boardAudioHost());
}

}  // namespace

TavrilEmulator::TavrilEmulator() : hooks_(&brkvey_title_hooks) { wireBoard(); }

// A null table is allowed: the hook calls then do nothing or return their defaults, and
// rollbackStateSize() is 0.
TavrilEmulator::TavrilEmulator(const TitleHooks *hooks) : hooks_(hooks) { wireBoard(); }

void TavrilEmulator::pauseAudio() { audioSystem().pauseIfRunning(); }

void TavrilEmulator::resetAudio() {
  AudioSystem<short> &audio = audioSystem();
  // Without an open stream nothing is touched, not even the queued sounds.
  if (!audio.streamOpen) return;
  audio.resetBuffer();
  {
    // The effect queues belong to the UI thread's audio lock.
    std::lock_guard<std::recursive_mutex> lock(audioLock());
    audio.releaseSounds();
  }
  audio.pauseIfRunning();
}

bool TavrilEmulator::hasAudioReserve() { return audioSystem().hasMinimumBuffered(); }

bool TavrilEmulator::isAudioBufferFull() { return audioSystem().isBufferFull(); }

bool TavrilEmulator::audioDeviceOpen() { return audioSystem().isDeviceOpen(); }

void TavrilEmulator::clearInput() { std::memset(&tavril_player_inputs, 0, sizeof tavril_player_inputs); }

void TavrilEmulator::loadGame(const char *setName, int sampleRate) {
  // Installed before the machine is initialised, so any hook consulted during start-up or the
  // first frame is already this title's.
  tavril_title_hooks = hooks_;
  tavril_machine_init(setName, sampleRate);
  tavril_run_frame(false, false);  // the first frame call of the process starts the audio stream
}

void TavrilEmulator::reloadRomExtras() {
  // Held across both loads and the alias update, so code that takes this mutex never sees new
  // adpcm data paired with the old adpcmB reference.
  pthread_mutex_lock(&tavril_machine_mutex);
  tavril_load_rom_region("adpcm", tavril_roms.adpcm);
  tavril_roms.adpcmB = tavril_roms.adpcm;  // the second reference shares the new data
  tavril_load_rom_region("tiles", tavril_roms.tiles);
  pthread_mutex_unlock(&tavril_machine_mutex);
}

void TavrilEmulator::preInputHook(uint32_t *inputWord) {
  if (hooks() && hooks()->preInput && inputWord) hooks()->preInput(1, inputWord);
}

void TavrilEmulator::postInputHook(int16_t *statusWord) {
  if (!hooks() || !hooks()->postInput || !statusWord) return;
  // Going through uint16_t prevents sign extension: a status of -1 reaches the hook as 0x0000FFFF,
  // not 0xFFFFFFFF. On the way back only the low 16 bits are kept.
  uint32_t word = static_cast<uint16_t>(*statusWord);
  hooks()->postInput(1, &word);
  *statusWord = static_cast<int16_t>(static_cast<uint16_t>(word));
}

void TavrilEmulator::setPlayerButtons(int player, uint32_t mask) {
  if (!knownPlayer(player)) return;
  uint8_t *buttons = tavril_player_inputs.buttons[player - 1];
  // Every mapped button is written, so a clear bit releases it. Mask 0x101 sets up and A to 1 and
  // the other eight to 0.
  for (const auto &m : kButtonMap) buttons[m.input] = (mask & m.bit) ? 1 : 0;
}

void TavrilEmulator::touchHook(int player, int16_t x, int16_t y) {
  if (knownPlayer(player) && hooks() && hooks()->touchPosition) hooks()->touchPosition(player, x, y);
}

// The first flag is ignored; only the two audio flags reach the board.
void TavrilEmulator::runFrame(bool, bool produceAudio, bool giveAudio) { tavril_run_frame(produceAudio, giveAudio); }

void TavrilEmulator::copyPicture(uint16_t *destination, int pitch) {
  // A pitch narrower than the picture is refused, and the destination then keeps its old contents.
  if (destination && pitch >= kWidth) tavril_copy_frame(destination, pitch);
}

// The result says whether the title has such a hook, not how the hook fared.
bool TavrilEmulator::startHowToPlay() {
  if (!hooks() || !hooks()->startHowToPlay) return false;
  hooks()->startHowToPlay();
  return true;
}

bool TavrilEmulator::startStage(int stage, int character1, int character2, int difficulty, int option,
                                int frameDelay) {
  if (!hooks() || !hooks()->startStage) return true;  // a machine without the title's hooks runs as it stands
  return hooks()->startStage(stage, character1, character2, difficulty, option, frameDelay);
}

void TavrilEmulator::playerLeft(int player) {
  if (knownPlayer(player) && hooks() && hooks()->playerLeft) hooks()->playerLeft(player);
}

bool TavrilEmulator::loadState(const uint8_t *buffer, size_t length, bool compressed, int) {
  // The board takes an int length, so larger values are refused before the cast could turn them
  // negative.
  if (!buffer || length > static_cast<size_t>(INT_MAX)) return false;
  return tavril_load_state(buffer, static_cast<int>(length), compressed);
}

bool TavrilEmulator::saveState(uint8_t *buffer, size_t *length, bool compressed, int) {
  if (!buffer || !length || *length > static_cast<size_t>(INT_MAX)) return false;
  // length works both ways: its value goes to the board, and the size the board reports replaces
  // it. On failure the caller's value stays unchanged.
  int size = static_cast<int>(*length);
  const bool ok = tavril_save_state(buffer, &size, compressed);
  if (ok && size >= 0) *length = static_cast<size_t>(size);
  return ok && size >= 0;
}

void TavrilEmulator::loadMatchState(uint8_t **cursor) {
  if (!cursor || !*cursor) return;
  // The loader gets a const copy of the cursor, and the caller's cursor then moves by the distance
  // that copy advanced.
  const uint8_t *c = *cursor;
  rtc_load_state(c);
  *cursor += c - *cursor;
}

void TavrilEmulator::saveMatchState(uint8_t **cursor) {
  if (cursor && *cursor) rtc_save_state(*cursor);
}

// From the adapter's own table, whichever table the board has installed: the
// state belongs to the title this adapter runs.
int TavrilEmulator::rollbackStateSize() const { return hooks_ ? hooks_->rollbackStateBytes : 0; }

// No length is passed, so the caller must size the buffer from rollbackStateSize(). Without a save
// hook the buffer is left unwritten.
void TavrilEmulator::saveRollbackState(uint8_t *out) {
  if (out && hooks_ && hooks_->rollbackSave) hooks_->rollbackSave(out);
}

void TavrilEmulator::loadRollbackState(const uint8_t *in) {
  if (in && hooks_ && hooks_->rollbackLoad) hooks_->rollbackLoad(in);
}

void TavrilEmulator::resumeFromSuspend() { tavril_resume(); }

void TavrilEmulator::suspend() { tavril_suspend(); }

void TavrilEmulator::resetHook(int player, uint8_t kind) {
  // A player number other than 1 or 2 is ignored here, as in the other per-player calls, so hooks
  // see only those two.
  if (knownPlayer(player) && hooks() && hooks()->reset) hooks()->reset(player, kind);
}
