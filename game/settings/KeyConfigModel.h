#pragma once

#include "game/Labels.h"

#include <array>
#include <utility>
#include <vector>

#include "Cocos2DX/common/ControlsMapping.h"

// The key configuration's working copy of both players' bindings: captures,
// the default-or-none rule for a displaced binding, reset, autofire and what
// leaving saves. No engine: the screen draws what this decides.
class KeyConfigModel {
 public:
  using Mapping = ControlsMapping::Mapping;
  static constexpr int kKeyboard = ControlsMapping::kKeyboard;
  static constexpr int kPad = ControlsMapping::kPad;
  // The code a displaced keyboard binding takes when its default is taken.
  static constexpr int kNoKey = -999;

  struct Row {
    const char *labelKey;
    int action;
  };
  static constexpr int kRows = 9;
  static const std::array<Row, kRows> &rows();
  // Keyboard: the Pause row is off; pad: the four direction rows are off.
  static bool rowEnabled(int row, int device);

  enum class Capture {
    Cancelled,  // Escape: nothing changes
    Refused,    // a key without a name, a reserved key or another device's input: keep waiting
    Unchanged,  // the code is already this action's (for either player)
    Bound,      // the row takes the code (a displaced binding, if any, is in the outcome)
  };
  struct Outcome {
    Capture result = Capture::Refused;
    int displacedAction = -1;  // the action that lost the code, -1 none
    int displacedPlayer = -1;  // its player index
  };

  // player 1 or 2; stored and defaults as ControlsMapping gives them.
  KeyConfigModel(int player, const Mapping &stored, const Mapping &defaults, bool autofire);

  int player() const { return player_; }
  int playerIndex() const { return player_ - 1; }
  // The working code (-1 when the action has none).
  int code(int playerIndex, int device, int action) const;
  int rowCode(int row, int device) const { return code(playerIndex(), device, rows()[row].action); }

  // A key released during a capture of `row` while `device` is shown.
  // `named` is false for a key without a display name.
  Outcome captureKey(int row, int device, int keyCode, bool named);
  // A pad button pressed during a capture of `row` (no button is refused).
  Outcome capturePad(int row, int button);

  // The first action (ascending bit) of player 1's, then player 2's keyboard
  // map holding the code, with its player index; (-1, -1) for none.
  std::pair<int, int> findActionForKeyboardCode(int keyCode) const;
  // The first action of that player's pad map holding the code, or -1.
  int findActionForPadCode(int playerIndex, int padCode) const;

  // The configured player's two devices back to the defaults, autofire off.
  void resetToDefaults();
  bool autofire() const { return autofire_; }
  void setAutofire(bool on) { autofire_ = on; }
  void toggleAutofire() { autofire_ = !autofire_; }

  // Whether a row of the configured player (either device) or autofire
  // differs from the state at entry.
  bool differs() const;
  // Everything back to the state at entry, both players.
  void discard();

  // What saving stores: every row of the configured player on both devices,
  // and any other binding of either player that moved since entry (a key the
  // configured player took from the other player), so no key is left on two
  // actions once saved.
  struct Write {
    int playerIndex;
    int device;
    int action;
    int code;
  };
  std::vector<Write> writes() const;

 private:
  static int lookup(const ControlsMapping::ActionMap &m, int action);

  int player_;
  Mapping working_;
  Mapping backup_;
  Mapping defaults_;
  bool autofire_;
  bool autofireBackup_;
};


