#pragma once

#include "Emulator/GameManager.h"
#include "game/GameInput.h"
#include "game/SettingsAccess.h"

// The game layer's input, applied to the GameManager: keyboard bits are set
// and cleared one by one, a pad replaces its player's whole word.
class GameManagerKeyTarget final : public game_input::KeyTarget {
 public:
  GameManagerKeyTarget(GameManager &gm, SettingsAccess &settings) : gm_(gm), settings_(settings) {}
  void requestPause() override { gm_.requestPause(); }
  bool gamePaused() override { return gm_.paused.load(); }
  void setCurrentController(int player, int device) override;
  void setInputBit(int playerIndex, uint32_t bit, bool down) override;

  // A pad event of player (1 or 2): the pause button asks for a pause; the
  // word replaces the player's input, and a pressed pad becomes the player's
  // current controller while the game runs.
  void applyPad(int player, const game_input::PadReading &reading);

 private:
  GameManager &gm_;
  SettingsAccess &settings_;
};
