#pragma once

#include <cstdint>

// The title's hook table: functions the board and the emulator adapter call at
// fixed points. Every slot may be null; callers test a slot before calling it.
// Slot order is fixed (the board calls slots 0, 1, 4, 10, 12 and 17).
struct TitleHooks {
  using Cursor = uint8_t **;

  void (*snapshotWrite)(Cursor cursor);                                  // 0: append the title section
  void (*snapshotRead)(Cursor cursor);                                   // 1: read it back
  void (*touchPosition)(int player, int x, int y);                       // 2
  void (*touchPosition2)(int player, int x, int y);                      // 3: unused by this title
  uint8_t (*soundCommand)(int32_t command);                              // 4: nonzero delivers it to the Z80
  bool (*startStage)(int stage, int character1, int character2, int difficulty, int option,
                     int frameDelay);                                    // 5: false when refused
  void (*startIntro)();                                                  // 6: unused by this title
  void (*startHowToPlay)();                                              // 7
  void (*unusedSlot8)();                                                 // 8: no role in this title
  int (*playerScore)(int player);                                        // 9
  bool (*fixTile)(int column, int row, int tile, int palette);           // 10: false leaves it undrawn
  void (*playerLeft)(int player);                                        // 11: unused by this title
  uint16_t (*wordWrite)(uint32_t address, uint16_t value);               // 12: the value to write
  void (*unusedSlot13)();                                                // 13: nothing calls it
  void (*preInput)(int player, uint32_t *buttons);                       // 14: unused by this title
  void (*postInput)(int player, uint32_t *buttons);                      // 15
  void (*reset)(int player, int kind);                                   // 16
  // 17: whether a title section that came from outside (a stage file, the
  // other machine) holds only values the title can have; the board refuses
  // the whole image otherwise, before anything is changed.
  bool (*snapshotCheck)(const uint8_t *section);
  // 18-20, for the emulator adapter: state of the title that stays out of the
  // title section but decides what a frame reports, kept by a rollback beside
  // each snapshot so that a re-run frame reports what its first run did.
  // rollbackStateBytes is 0 when the title keeps none.
  int rollbackStateBytes;
  void (*rollbackSave)(uint8_t *out);
  void (*rollbackLoad)(const uint8_t *in);
};

// The table the board consults; null until the runtime installs the title's table.
extern const TitleHooks *tavril_title_hooks;

// An all-null table, for machines that run without title hooks.
extern const TitleHooks tavril_no_title_hooks;
