#pragma once

// The bit set of menu and game actions. Stored key mappings and the game layer
// use these exact values; bits 0x10-0x80, 0x10000 and 0x20000 carry nothing.
enum InputAction : int {
  kInputNone = 0,
  kInputUp = 0x1,
  kInputDown = 0x2,
  kInputLeft = 0x4,
  kInputRight = 0x8,
  kInputA = 0x100,      // confirm
  kInputB = 0x200,      // back (pads only)
  kInputC = 0x400,      // confirm (keyboard only)
  kInputD = 0x800,
  kInputStart = 0x1000, // pads only
  kInputCoin = 0x2000,
  kInputPause = 0x4000, // pads only
  kInputHd = 0x8000,
  kInputLB = 0x40000,   // pads only
  kInputRB = 0x80000,   // pads only
};

// Stem of the per-player settings key of an action ("pad_up", "btn_a", ...);
// null for a value that is not exactly one action bit.
const char *inputActionStem(int action);

// Windows message numbers that travel with keys and actions.
constexpr int kMessageKeyDown = 256;
constexpr int kMessageKeyUp = 257;
