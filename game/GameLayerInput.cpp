/*
 * Writes key and pad input into the GameManager's per-player words and records in the settings
 * which device each player used last.
 */
#include "game/GameLayerInput.h"

#include "Cocos2DX/common/SettingsKeys.h"

void GameManagerKeyTarget::setCurrentController(int player, int device) {
  settings_.setInt(makePlayerKey(player, "currentController").c_str(), device);
}

void GameManagerKeyTarget::setInputBit(int playerIndex, uint32_t bit, bool down) {
  if (playerIndex < 0 || playerIndex >= game_input::kMaxPlayers) return;
  if (down)
    gm_.inputWords[playerIndex].fetch_or(bit);
  else
    gm_.inputWords[playerIndex].fetch_and(~bit);
}

void GameManagerKeyTarget::applyPad(int player, const game_input::PadReading &reading) {
  if (player < 1 || player > game_input::kMaxPlayers) return;
  if (reading.pausePressed) gm_.requestPause();
  if (reading.word != 0 && !gm_.paused.load()) setCurrentController(player, 2);
  // Stored even when zero, because that is how a released pad clears its directions and buttons.
  gm_.inputWords[player - 1].store(reading.word);
}
