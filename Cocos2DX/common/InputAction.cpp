/*
 * Maps one action bit to the stem of its settings key. The switch compares whole values, so a
 * combination such as kInputUp | kInputLeft (0x5) gives null and must be split first.
 */
#include "Cocos2DX/common/InputAction.h"

const char *inputActionStem(int action) {
  switch (action) {
    case kInputUp: return "pad_up";
    case kInputDown: return "pad_down";
    case kInputLeft: return "pad_left";
    case kInputRight: return "pad_right";
    case kInputA: return "btn_a";
    case kInputB: return "btn_b";
    case kInputC: return "btn_c";
    case kInputD: return "btn_d";
    case kInputStart: return "btn_start";
    case kInputCoin: return "btn_coin";
    case kInputPause: return "btn_pause";
    case kInputHd: return "btn_hd";
    case kInputLB: return "btn_lb";
    case kInputRB: return "btn_rb";
    default: return nullptr;
  }
}
