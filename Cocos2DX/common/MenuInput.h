#pragma once

#include <cstdint>

#include "Cocos2DX/common/InputAction.h"

// The fixed menu mapping from keys, pads and mouse buttons to menu actions,
// as pure functions so the rules can be checked without a window or a pad.
namespace menuinput {

// The operations an input can end in.
enum class MenuOp { None, Up, Down, Left, Right, Validate, Back, LB, RB, Start, Pause };

// Local players as the menus use them: the stored count limited to 1-2, so a
// hand-edited settings file never makes the menus read a third player's map.
int clampPlayers(int stored);

// The code a mapping gives an action; 0 when it has none.
template <class Map>
int codeOf(const Map &map, int action) {
  for (const auto &kv : map) {
    if (static_cast<int>(kv.first) == action) return static_cast<int>(kv.second);
  }
  return 0;
}

struct KeyResult {
  MenuOp op = MenuOp::None;
  int player = -1;  // 0-based player whose key it was; -1 when none (Enter, no match)
};

// A keyboard key. Menus act on release only: a key-down gives nothing. Players
// are tried in order; directions, then A or C, then Enter (13), which confirms
// even when no map names it. mapFor(i) gives player i's keyboard menu map.
template <class MapFor>
KeyResult keyToAction(int key, int message, int players, MapFor &&mapFor) {
  KeyResult r;
  if (message != kMessageKeyUp) return r;
  const int n = clampPlayers(players);
  for (int i = 0; i < n; ++i) {
    const auto map = mapFor(i);
    if (key == codeOf(map, kInputUp)) return {MenuOp::Up, i};
    if (key == codeOf(map, kInputDown)) return {MenuOp::Down, i};
    if (key == codeOf(map, kInputLeft)) return {MenuOp::Left, i};
    if (key == codeOf(map, kInputRight)) return {MenuOp::Right, i};
    if (key == codeOf(map, kInputA) || key == codeOf(map, kInputC)) return {MenuOp::Validate, i};
    if (key == 13) return {MenuOp::Validate, -1};
  }
  return r;
}

// What a pad reports at one moment. Only the counts given are read.
struct PadState {
  const int *hats = nullptr;
  int hatCount = 0;
  const int *axes = nullptr;
  int axisCount = 0;
  const uint8_t *buttons = nullptr;
  int buttonCount = 0;
};

// Directions from the hats (exactly 1 up, 2 right, 4 down, 8 left; diagonals
// and centre nothing) and from the first two axes beyond +-10000.
int padDirections(const PadState &pad);

// The actions whose mapped code is a button that exists and is down. Negative
// codes (the hat and axis codes) are not looked at.
template <class Map>
int padButtons(const PadState &pad, const Map &map) {
  int actions = 0;
  for (const auto &kv : map) {
    const int code = static_cast<int>(kv.second);
    if (code >= 0 && code < pad.buttonCount && pad.buttons && pad.buttons[code]) {
      actions |= static_cast<int>(kv.first);
    }
  }
  return actions;
}

// The 0-based player a pad drives: player 0 with one local player, else the
// first player whose "pN_joystickID" (joystickIdOf(N)) is the index; -1 when
// no player owns it.
template <class JoystickIdOf>
int padOwner(int index, int players, JoystickIdOf &&joystickIdOf) {
  const int n = clampPlayers(players);
  if (n <= 1) return 0;
  for (int i = 0; i < n; ++i) {
    if (joystickIdOf(i + 1) == index) return i;
  }
  return -1;
}

// Edge detection: the actions held now that were not held before.
inline int newlyPressed(int actions, int previous) { return actions & ~previous; }

// The one operation an action set ends in: nothing unless the message is a
// key-up (257); else the first bit in the order Up, Down, Left, Right, A, B,
// LB, RB, Start, Pause.
MenuOp actionsToOp(int actions, int message);

// The first extra mouse button (0x20) stands for back.
inline bool mouseIsBack(int mask) { return (mask & 0x20) != 0; }

}  // namespace menuinput
