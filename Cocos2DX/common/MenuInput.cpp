/*
 * Turns raw pad readings and action bit sets into menu operations, keeping no state between calls.
 * Directions from hats and axes are gathered as bits that can add up; a separate step reduces a
 * set to one operation.
 */
#include "Cocos2DX/common/MenuInput.h"

namespace menuinput {

int clampPlayers(int stored) {
  if (stored < 1) return 1;
  if (stored > 2) return 2;
  return stored;
}

int padDirections(const PadState &pad) {
  int actions = 0;
  for (int h = 0; h < pad.hatCount && pad.hats; ++h) {
    switch (pad.hats[h]) {
      case 1: actions |= kInputUp; break;
      case 2: actions |= kInputRight; break;
      case 4: actions |= kInputDown; break;
      case 8: actions |= kInputLeft; break;
      default: break;
    }
  }
  const int axes = pad.axes ? (pad.axisCount < 2 ? pad.axisCount : 2) : 0;
  // Axis 0 is horizontal and axis 1 vertical, so readings of 12000 and -15000 set Right and Up
  // together.
  for (int a = 0; a < axes; ++a) {
    // A tenth of the value beyond +-1000: the dead zone is -10000 to 10000.
    if (pad.axes[a] > 10000) actions |= a == 0 ? kInputRight : kInputDown;
    if (pad.axes[a] < -10000) actions |= a == 0 ? kInputLeft : kInputUp;
  }
  return actions;
}

MenuOp actionsToOp(int actions, int message) {
  if (message != kMessageKeyUp) return MenuOp::None;
  // Table order is the priority: with Up and A both set, Up is returned and A is dropped.
  static const struct { int bit; MenuOp op; } order[] = {
      {kInputUp, MenuOp::Up},       {kInputDown, MenuOp::Down},   {kInputLeft, MenuOp::Left},
      {kInputRight, MenuOp::Right}, {kInputA, MenuOp::Validate},  {kInputB, MenuOp::Back},
      {kInputLB, MenuOp::LB},       {kInputRB, MenuOp::RB},       {kInputStart, MenuOp::Start},
      {kInputPause, MenuOp::Pause},
  };
  for (const auto &o : order) {
    if (actions & o.bit) return o.op;
  }
  return MenuOp::None;
}

}  // namespace menuinput
