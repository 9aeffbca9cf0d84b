// Per-player input, autofire and the frame-scheduled callbacks of GameManager.
#include <algorithm>
#include <cstring>

#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorBase.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "Emulator/LittleEndian.h"
#include "Emulator/NetSession.h"

namespace {

constexpr uint32_t kButtonA = 0x100;

// Rescales a touch coordinate by range / divisor: 100 with range 320 and divisor 80 becomes 400. A
// divisor of 0, which a quarter of a range below 4 gives, yields 0 instead of dividing. The
// product is 64-bit, and a result outside 16 bits wraps.
int16_t scaleTouch(int16_t value, int range, int divisor) {
  if (divisor <= 0) return 0;
  const int64_t scaled = static_cast<int64_t>(value) * range / divisor;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(scaled)));
}

}  // namespace

void GameManager::readInput() {
  for (int p = 0; p < 2; ++p) {
    frameInputs[p] = inputWords[p];
    if (frameInputs[p]) anyKeyPressed = true;
    touchX[p] = 0;
    touchY[p] = 0;
    statusWords[p] = 0;
  }
  // Autofire comes before the hooks, so preInputHook sees the buttons as autofire left them.
  applyAutofire(0);
  applyAutofire(1);
  if (emulator) {
    emulator->preInputHook(&frameInputs[0]);
    emulator->postInputHook(&statusWords[0]);
  }
}

void GameManager::applyAutofire(int p) {
  if (p < 0 || p > 1) return;
  if (autofire[p] && emulator && emulator->hasAutofireHook()) {
    if (!isOnlineMatch()) {
      if (emulator->applyAutofire(&frameInputs[p], &autofireCounters[p], p)) return;
    } else if (p + 1 == netSession->localPlayer) {
      // Online, this machine's own input sits at index 0 whichever player it drives, so the guest
      // (p is 1) passes frameInputs[0] with counter 1. A hook that returns false falls through to
      // the built-in pattern below.
      if (emulator->applyAutofire(&frameInputs[0], &autofireCounters[p], p)) return;
    }
  }
  if ((frameInputs[p] & kButtonA) && autofire[p]) {
    // Three frames pressed, three released; the phase is kept while A is up.
    const int c = autofireCounters[p];
    // Counts 0, 1 and 2 keep A, counts 3, 4 and 5 clear it; after 5 the counter would be 6, so it
    // restarts at 0.
    autofireCounters[p] = c + 1;
    if (c > 2) frameInputs[p] &= ~kButtonA;
    if (c + 1 > 5) autofireCounters[p] = 0;
  }
}

// Input records travel between machines: fixed little-endian layout.
//   0 buttons (4)   4 touch x (2)   6 touch y (2)   8 status word (2)
void GameManager::buildInputRecords(uint8_t *out) {
  // The lower bound of 10 makes room for the status word at bytes 8 and 9. The caller's buffer
  // must hold two records of this size, player 2's directly after player 1's.
  const int size = std::clamp(inputRecordSize.load(), 10, NetSession::kMaxInputSize);
  for (int p = 0; p < 2; ++p) {
    uint8_t *r = out + p * size;
    std::memset(r, 0, static_cast<size_t>(size));
    writeLE32(r, frameInputs[p]);
    writeLE16(r + 4, static_cast<uint16_t>(touchX[p]));
    writeLE16(r + 6, static_cast<uint16_t>(touchY[p]));
    writeLE16(r + 8, static_cast<uint16_t>(statusWords[p]));
  }
}

void GameManager::applyInputs(int player, const uint8_t *record) {
  if (!emulator || !record || player < 1 || player > 2) return;
  const uint32_t buttons = readLE32(record);
  const bool online = netSession->hasSession();
  const int rangeX = emulator->analogRangeX();
  const int rangeY = emulator->analogRangeY();
  // Offline the divisor equals the range and the coordinate keeps its value; online it is a
  // quarter of the range, so the coordinate grows about fourfold.
  const int16_t x = scaleTouch(static_cast<int16_t>(readLE16(record + 4)), rangeX, online ? rangeX / 4 : rangeX);
  const int16_t y = scaleTouch(static_cast<int16_t>(readLE16(record + 6)), rangeY, online ? rangeY / 4 : rangeY);
  const uint16_t status = readLE16(record + 8);
  emulator->resetHook(player, static_cast<uint8_t>(status & 0xFF));
  emulator->setPlayerButtons(player, buttons);
  emulator->touchHook(player, x, y);
}

void GameManager::setAutofire(PlayerIndex player, Autofire state) {
  if (player.value < 0 || player.value > 1) return;
  autofire[player.value] = state == Autofire::On;
}

void GameManager::touchBegan(int id, float x, float y) {
  pthread_mutex_lock(&inputLock);
  touches[id] = {x, y};
  pthread_mutex_unlock(&inputLock);
  anyKeyPressed = false;
}

void GameManager::touchMoved(int id, float x, float y) {
  auto it = touches.find(id);
  // A move for an id that never began, or was cancelled, is ignored rather than creating a touch.
  if (it != touches.end()) it->second = {x, y};
}

void GameManager::touchEnded(int id) {
  pthread_mutex_lock(&inputLock);
  touches.erase(id);
  pthread_mutex_unlock(&inputLock);
}

void GameManager::touchesCancelled() {
  pthread_mutex_lock(&inputLock);
  touches.clear();
  pthread_mutex_unlock(&inputLock);
}

void GameManager::scheduleGameOver(int frames) {
  // The session is asked before callbacksLock is taken: a rollback holds the
  // session lock while it drops callbacks.
  const int sessionFrame = netSession->effectFrame();
  const int from = scheduleBaseFrame(sessionFrame);
  KS__ScopedLock lock(&callbacksLock);
  // Entries are keyed by the frame they fall due, so a second callback due on the same frame
  // replaces the first.
  scheduledCallbacks[from + frames] = ScheduledCallback{&GameManager::gameOverCallback, from, sessionFrame};
}

void GameManager::dropCallbacksScheduledFrom(int sessionFrame) {
  KS__ScopedLock lock(&callbacksLock);
  std::erase_if(scheduledCallbacks, [sessionFrame](const auto &entry) {
    // A session frame of -1 marks a callback scheduled without a session, which no rollback can
    // undo.
    return entry.second.sessionFrame >= 0 && entry.second.sessionFrame >= sessionFrame;
  });
}

void GameManager::gameOverCallback() {
  stop(false);  // callbacksLock is held by the frame step
  EmulatorGameOverEvent::post();
  runMode = 0;
}

void GameManager::advanceFrame() {
  if (!emulator) return;
  const int size = std::clamp(inputRecordSize.load(), 0, NetSession::kMaxInputSize);
  uint8_t outputs[2 * NetSession::kMaxInputSize] = {};
  netSession->synchronizeInput(outputs);
  applyInputs(1, outputs);
  // Player 2's record starts right after player 1's, so this size must equal the one NetSession
  // took when the match started.
  applyInputs(2, outputs + size);
  runBoardFrame(false, false);
  netSession->frameAdvanced();
}
