#pragma once

#include <cstdint>

#include "Emulator/TitleHooks.h"

// This title's hooks: they watch the game at fixed points (sound commands,
// fix-layer tiles, snapshots) and steer it by writing its memory (stage start,
// touch selection, score resets).

// Hook state; the first part travels in every snapshot's title section.
struct BrkveyHookState {
  struct Selection {
    bool active;
    bool chosen;
    bool confirmed;
  };
  Selection selection[2];   // player 1, player 2
  uint8_t soundPhase;       // last of the sound commands 0x00, 0x10, 0x11
  bool stageClearSeen;      // a stage clear was handled in the current phase
  uint8_t stagesCleared;    // starts at the stage index, +1 per stage clear
  bool allStagesCleared;    // the fifth stage clear happened
  // Not in snapshots: reset by each stage start.
  int lastReportedScore;
  bool markerSeen[2];
  uint8_t savedCounter[2];
  bool twoPlayerStart;
  bool howToPlay;
};
extern BrkveyHookState brkvey_hook_state;

// The hook state that decides events but stays out of the snapshot's title
// section (stageClearSeen, markerSeen, savedCounter, lastReportedScore and the
// start's flags). A rollback keeps it beside each saved snapshot, so that a
// re-run frame reports what its first run reported. Fixed layout:
//   0 stageClearSeen  1-2 markerSeen  3-4 savedCounter  5-8 lastReportedScore (LE)
//   9 twoPlayerStart  10 howToPlay
constexpr int kBrkveyRollbackStateBytes = 11;
void brkvey_rollback_state_save(uint8_t *out);
void brkvey_rollback_state_load(const uint8_t *in);

// The table the adapter installs.
extern const TitleHooks brkvey_title_hooks;

// Bytes of the snapshot's title section.
constexpr int kBrkveyTitleSectionBytes = 10;

// Character codes by the front end's character number, difficulty codes by difficulty.
constexpr uint8_t kBrkveyCharacterCodes[4] = {0, 2, 1, 3};
constexpr uint8_t kBrkveyDifficultyCodes[4] = {0, 3, 5, 7};

// Fast-forward frames after loading each stage's snapshot.
constexpr int kBrkveyStageRunUpFrames[5] = {45, 440, 950, 410, 55};

// What the stage start needs besides the game's memory; tests replace it.
struct BrkveyStageServices {
  bool (*loadStateFile)(const char *path);  // load a compressed snapshot file
  void (*runFrames)(int n);                 // run frames fast, without sound hooks
  void (*exitProcess)(int status);          // a stage file that cannot be loaded is fatal
};
BrkveyStageServices &brkvey_stage_services();

// The hook functions, for tests and the adapter.
void brkvey_snapshot_write(uint8_t **cursor);
void brkvey_snapshot_read(uint8_t **cursor);
void brkvey_touch_position(int player, int x, int y);
uint8_t brkvey_sound_command(int32_t command);
// Returns false when the arguments lie outside their ranges (nothing is changed then).
bool brkvey_start_stage(int stage, int character1, int character2, int difficulty, int option, int frameDelay);
void brkvey_start_how_to_play();
int brkvey_player_score(int player);
bool brkvey_fix_tile(int column, int row, int tile, int palette);
void brkvey_reset(int player, int kind);
void brkvey_set_game_flags(bool off);

// The game's memory as the hooks see it (68000 addresses).
uint8_t brkvey_ram_byte(uint32_t address);
void brkvey_set_ram_byte(uint32_t address, uint8_t value);
void brkvey_set_ram_word(uint32_t address, uint16_t value);
uint16_t brkvey_ram_word(uint32_t address);
