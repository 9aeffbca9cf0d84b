#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

// Per local player and per device, the key or pad control of each input
// action (the action bits of the menus and the game layer: Up 0x1 ... RB
// 0x80000). Keyboard codes are virtual-key codes (-1 none); pad codes are
// button numbers, -10/-20/-30/-40 for up/down/left/right of the hat or first
// axes, -1 none. UI thread only.
class ControlsMapping {
 public:
  static constexpr int kKeyboard = 1;
  static constexpr int kPad = 2;

  // action bit -> code
  using ActionMap = std::map<int, int>;
  // [player index 0-1][device 1-2 as 0-1]
  using Mapping = std::array<std::array<ActionMap, 2>, 2>;

  static ControlsMapping &getInstance();
  // Builds the tables and loads the current mapping from the settings.
  ControlsMapping();

  // The current mapping as stored in the settings, with the defaults for
  // what is absent (and for a negative C).
  static Mapping load();
  void reload() { current_ = load(); }

  // Sets one code and stores it under its settings key (pad directions have
  // none). A player outside 0-1, a device outside 1-2 or an unknown action is
  // ignored. The caller flushes the settings.
  void setCode(int playerIndex, int device, int action, int code);
  // The current code (-1 for none or an invalid player, device or action).
  int code(int playerIndex, int device, int action) const;
  // The current map of one player and device (empty when invalid).
  const ActionMap &currentMap(int playerIndex, int device) const;

  static bool isCodeAllowed(int device, int code);
  std::string displayName(int playerIndex, int device, int action) const;
  static std::string keyName(int code);
  static std::string padCodeName(int code);

  static const Mapping &defaultMapping();
  static const Mapping &menuMapping();
  // [device 1-2 as 0-1]: codes that may not be assigned.
  static const std::array<std::vector<int>, 2> &reservedCodes();
  // A copy of one player's menu map for one device (empty when invalid).
  static ActionMap getMenuMapping(int playerIndex, int device);

  // The settings key of an action ("p1_btn_a_keyboard"); empty when it has none.
  static std::string settingsKey(int playerIndex, int device, int action);
  // Every action, in the order Up, Down, Left, Right, A, B, C, D, Start, Coin,
  // Pause, Hd, LB, RB.
  static const std::array<int, 14> &actions();

 private:
  Mapping current_;
};
