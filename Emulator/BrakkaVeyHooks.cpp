/*
 * Turns what the running game does into host events, and steers the game by writing its memory.
 * Sound commands drive a small phase machine that posts achievements, counts stage clears and
 * schedules game over, while the fix-layer hook polls score and marker bytes. A stage start resets
 * the shared brkvey_hook_state, loads a snapshot, patches memory over it and then runs frames, in
 * that order. The state is streamed in two separate layouts, one inside the board's snapshot and
 * one beside each rollback snapshot. The table at the end exposes these functions to the host.
 */
#include "Emulator/BrakkaVeyHooks.h"

#include <cstdio>
#include <cstdlib>

#include "Emulator/EmuEvent.h"
#include "Emulator/GameManager.h"
#include "Emulator/NetSession.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/StateStream.h"
#include "Emulator/tavril/board/FrameDriver.h"

// The zero start means title phase, both selections inactive and no stage cleared.
BrkveyHookState brkvey_hook_state = {};

namespace {

// Work RAM (0x100000-0x10FFFF) holds host-order words; backup RAM
// (0xD00000-0xD0FFFF) holds the 68000's byte order.
bool inBackupRam(uint32_t address) { return (address & 0xFF0000) == 0xD00000; }

uint8_t *workRamBytes() { return reinterpret_cast<uint8_t *>(tavril_work_ram); }

// Player 1's and player 2's copies of the game's per-player bytes.
constexpr uint32_t kCharacterByte[2] = {0x1002BA, 0x10036A};
// A stage start sets this byte to 2 for each player taking part; stageClear() compares it with
// savedCounter to see whether it changed since the start or the last clear.
constexpr uint32_t kCounterByte[2] = {0x1002BB, 0x10036B};
// The value 1 here, seen by brkvey_fix_tile(), latches markerSeen until the next stage start,
// which rules out events 25 and 26 for that player.
constexpr uint32_t kMarkerByte[2] = {0x1002BE, 0x10036E};
constexpr uint32_t kCharacterWord[2] = {0x100566, 0x100616};
// Four bytes per player, two decimal digits in each, most significant pair first.
constexpr uint32_t kScoreBytes[2] = {0x10ED18, 0x10ED20};

// The phases are the sound commands that enter them, so brkvey_sound_command() stores the command
// itself as the phase.
constexpr uint8_t kPhaseTitle = 0x00;
constexpr uint8_t kPhaseSelect = 0x10;
constexpr uint8_t kPhaseStage = 0x11;

// Any value other than 2 counts as player 1, so the result can be compared with p + 1 and used as
// a player number.
int localPlayer() { return NetSession::getInstance().localPlayer.load() == 2 ? 2 : 1; }

void achievement(int id) { EmulatorAchievementEvent::post(id); }

bool loadStateFileDefault(const char *path) { return GameManager::getInstance().loadStateFile(path); }
void exitDefault(int status) { std::exit(status); }

// Runs for the first command 0x37 after the flag was cleared; setting stageClearSeen here makes
// repeats of that command count once.
void stageClear() {
  BrkveyHookState &s = brkvey_hook_state;
  s.stageClearSeen = true;
  GameManager::getInstance().reloadRomExtrasLater();
  const int me = localPlayer();
  // Event 25 needs the local player's counter to be unchanged and the marker unseen. The
  // comparison must come before the loop below overwrites the saved counters.
  for (int p = 0; p < 2; ++p)
    if (!s.markerSeen[p] && s.savedCounter[p] == brkvey_ram_byte(kCounterByte[p]) && me == p + 1) achievement(25);
  for (int p = 0; p < 2; ++p) s.savedCounter[p] = brkvey_ram_byte(kCounterByte[p]);
  // The id uses the count before the increment: clearing stage index 0 posts 2, and index 4 posts
  // 6.
  achievement(s.stagesCleared + 2);
  s.stagesCleared = static_cast<uint8_t>(s.stagesCleared + 1);
  // The count starts at the stage index, so a game started at index 4 gets here with a single
  // clear, and one started at 0 needs five.
  if (s.stagesCleared == 5) {
    for (int p = 0; p < 2; ++p)
      if (!s.markerSeen[p] && me == p + 1) achievement(26);
    s.allStagesCleared = true;
  }
}

// Achievement events of commands in the stage phase.
int stagePhaseAchievement(int command) {
  // The result -1 means that the command has no event, and the caller then posts nothing.
  switch (command) {
    case 0xC2: return 13;
    case 0xA4: return 14;
    case 0x2D: return 15;
    case 0x59: return 16;
    case 0x58: return 17;
    case 0x5A: return 18;
    case 0x5B: return 19;
    case 0x2C: return 20;
    case 0x2E: return 21;
    case 0x30: return 22;
    case 0x2F: return 23;
    case 0x3B: return 27;
    case 0x3A: return 29;
    default: return -1;
  }
}

}  // namespace

BrkveyStageServices &brkvey_stage_services() {
  // Built on the first call and returned by reference, so a test can swap the function pointers
  // and later stage starts will use them.
  static BrkveyStageServices services{loadStateFileDefault, tavril_run_frames, exitDefault};
  return services;
}

// An even 68000 address names the high byte of a word, which a little-endian host stores second,
// so the lowest address bit is flipped for work RAM: 0x1002BA reads index 0x02BB. Backup RAM
// already has the 68000's order and is indexed directly.
uint8_t brkvey_ram_byte(uint32_t address) {
  if (inBackupRam(address)) return tavril_backup_ram[address & 0xFFFF];
  return workRamBytes()[(address & 0xFFFF) ^ 1];
}

void brkvey_set_ram_byte(uint32_t address, uint8_t value) {
  if (inBackupRam(address))
    tavril_backup_ram[address & 0xFFFF] = value;
  else
    workRamBytes()[(address & 0xFFFF) ^ 1] = value;
}

// The address is reduced to an offset in work RAM, with odd addresses rounded down. There is no
// backup RAM case here, unlike in the byte functions, so 0xD0xxxx addresses must go through those.
uint16_t brkvey_ram_word(uint32_t address) { return tavril_work_ram[(address & 0xFFFE) >> 1]; }

void brkvey_set_ram_word(uint32_t address, uint16_t value) { tavril_work_ram[(address & 0xFFFE) >> 1] = value; }

// --- snapshot section --------------------------------------------------------

namespace {

// A flag stored as one byte, 1 or 0; any non-zero byte reads as set.
void streamFlag(StateStream &st, bool &flag) {
  // The flag passes through a local byte so that reading never puts a value other than true or
  // false into the bool.
  uint8_t v = flag ? 1 : 0;
  st.u8(v);
  if (st.reading()) flag = v != 0;
}

// The ten-byte section of the board's snapshot.
void streamSection(StateStream &st) {
  // One routine serves both directions, so the field order is the format: bytes 0-2 and 3-5 are
  // the two selections, 6 the phase, 7 the clear count, 8 the all-cleared flag and 9 reserved.
  // brkvey_snapshot_check() reads bytes 6 and 7 by position and must change along with this order.
  BrkveyHookState &s = brkvey_hook_state;
  for (auto &selection : s.selection) {
    streamFlag(st, selection.active);
    streamFlag(st, selection.chosen);
    streamFlag(st, selection.confirmed);
  }
  st.u8(s.soundPhase);
  st.u8(s.stagesCleared);
  streamFlag(st, s.allStagesCleared);
  st.reserved(1);
}

// What decides the game's events beside the section, kept with each
// rollback snapshot.
void streamRollbackState(StateStream &st) {
  BrkveyHookState &s = brkvey_hook_state;
  streamFlag(st, s.stageClearSeen);
  streamFlag(st, s.markerSeen[0]);
  streamFlag(st, s.markerSeen[1]);
  st.u8(s.savedCounter[0]);
  st.u8(s.savedCounter[1]);
  // The copy fixes the width at four bytes whatever the size of int; it is stored back only when
  // reading.
  int32_t score = s.lastReportedScore;
  st.i32(score);
  if (st.reading()) s.lastReportedScore = score;
  streamFlag(st, s.twoPlayerStart);
  streamFlag(st, s.howToPlay);
}

}  // namespace

// Advances the caller's cursor past the bytes written, so the next section can follow directly. A
// null cursor leaves everything as it was.
void brkvey_snapshot_write(uint8_t **cursor) {
  if (!cursor || !*cursor) return;
  StateStream st = StateStream::writer(*cursor);
  streamSection(st);
  *cursor += st.offset();
}

void brkvey_snapshot_read(uint8_t **cursor) {
  if (!cursor || !*cursor) return;
  StateStream st = StateStream::reader(*cursor);
  streamSection(st);
  *cursor += st.offset();
}

// Looks at the raw section without loading it, so a refused one leaves the hook state untouched. A
// null section fails.
bool brkvey_snapshot_check(const uint8_t *section) {
  if (!section) return false;
  const uint8_t phase = section[6];
  const uint8_t cleared = section[7];
  return (phase == kPhaseTitle || phase == kPhaseSelect || phase == kPhaseStage) && cleared <= kBrkveyStages;
}

// --- touch, sound commands, game flags ------------------------------------------

void brkvey_touch_position(int player, int x, int y) {
  if (player != 1 && player != 2) return;
  BrkveyHookState::Selection &sel = brkvey_hook_state.selection[player - 1];
  // The position (0, 0) is taken as the confirm step, not as a point: it presses A for the player
  // if a character has been chosen.
  if (x == 0 && y == 0) {
    if (sel.active && sel.chosen) {
      tavril_player_inputs.buttons[player - 1][TAVRIL_BUTTON_A] = 1;
      sel.confirmed = true;
    }
    return;
  }
  if (!sel.active || sel.confirmed) return;
  // Clamping keeps the column within the four table entries: x = 300 gives column 2 and code 1,
  // and x = 600 is cut to 511 and gives column 3.
  const int column = (x < 0 ? 0 : x > 511 ? 511 : x) / 128;
  const uint8_t code = kBrkveyCharacterCodes[column];
  const uint32_t own = kCharacterByte[player - 1];
  // The index 2 - player picks the opposite slot: 1 for player 1, 0 for player 2.
  const uint32_t other = kCharacterByte[2 - player];
  // A character the other player holds cannot be taken. Clearing chosen also stops a following (0,
  // 0) from confirming, while the player's own byte keeps its earlier value.
  if (brkvey_ram_byte(other) == code) {
    sel.chosen = false;
  } else {
    brkvey_set_ram_byte(own, code);
    sel.chosen = true;
  }
}

// With off false, selection opens for both players; with off true it closes, and play begins if a
// selection was open. The active flags must be tested before the loop resets them.
void brkvey_set_game_flags(bool off) {
  BrkveyHookState &s = brkvey_hook_state;
  GameManager &gm = GameManager::getInstance();
  if (!off)
    gm.playState = GameManager::kPlayStateCharacterSelect;
  else if (s.selection[0].active || s.selection[1].active)
    gm.playState = GameManager::kPlayStatePlaying;
  for (auto &sel : s.selection) sel = {!off, off, off};
}

// The three phase commands change the phase and do nothing else. The meaning of other commands
// depends on the current phase, so 0x37 counts a stage clear in the stage phase and is ignored in
// the others. The result is 1 in all cases.
uint8_t brkvey_sound_command(int32_t command) {
  BrkveyHookState &s = brkvey_hook_state;
  const uint8_t phase = s.soundPhase;
  switch (command) {
    case 0x00:
    case 0x10:
    case 0x11:
      s.soundPhase = static_cast<uint8_t>(command);
      return 1;
    default:
      break;
  }
  if (phase == kPhaseTitle) {
    if (command == 0x23) {
      GameManager::getInstance().playState = GameManager::kPlayStateCharacterSelect;
      for (auto &sel : s.selection) sel = {true, false, false};
    } else if (command == 0x22) {
      GameManager::getInstance().scheduleGameOver(441);
    }
  } else if (phase == kPhaseSelect) {
    if (command == 0x0A)
      brkvey_set_game_flags(true);
    else if (command == 0x27)
      achievement(24);
    else if (command == 0x3E || command == 0x41 || command == 0x43)
      achievement(28);
  } else if (phase == kPhaseStage) {
    // These commands rearm the clear detection, so the next 0x37 counts again.
    if (command >= 0x31 && command <= 0x35) {
      s.stageClearSeen = false;
    } else if (command == 0x37) {
      if (!s.stageClearSeen) stageClear();
    } else if (command == 0x39) {
      achievement(s.stagesCleared == 0 ? 11 : 12);
    } else if (command == 0x8F) {
      if (s.allStagesCleared) GameManager::getInstance().scheduleGameOver(80);
    } else {
      const int id = stagePhaseAchievement(command);
      if (id >= 0) achievement(id);
    }
  }
  return 1;
}

// --- score and fix layer -----------------------------------------------------

int brkvey_player_score(int player) {
  // Each byte adds two decimal digits: 00 12 34 50 goes through 0, 12 and 1234 to 123450. The
  // largest value, 99999999, fits in an int.
  if (player != 1 && player != 2) return 0;
  int score = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t b = brkvey_ram_byte(kScoreBytes[player - 1] + i);
    score = score * 100 + (b >> 4) * 10 + (b & 0x0F);
  }
  return score;
}

bool brkvey_fix_tile(int column, int row, int, int palette) {
  BrkveyHookState &s = brkvey_hook_state;
  // Polling is tied to one tile so that the others cost no memory reads. A score is posted only
  // when it exceeds the last one reported.
  if (column == 0 && row == 0) {
    const int score = brkvey_player_score(localPlayer());
    if (score > s.lastReportedScore) {
      EmulatorHighScoreEvent::post(score);
      s.lastReportedScore = score;
    }
    if (s.howToPlay) return true;
    for (int p = 0; p < 2; ++p)
      if (brkvey_ram_byte(kMarkerByte[p]) == 1) s.markerSeen[p] = true;
  }
  // In how-to-play mode, row 29 in palette 0 gives false and other tiles give true.
  if (s.howToPlay) return !(palette == 0 && row == 29);
  // Outside a two-player start, palette 4 tiles in rows 3 and 4 from column 26 on give false.
  return !(!s.twoPlayerStart && palette == 4 && column >= 26 && (row == 3 || row == 4));
}

void brkvey_reset(int player, int kind) {
  (void)player;
  // Kind 1 clears player 1's score, 2 player 2's, 3 both.
  for (int p = 0; p < 2; ++p) {
    if (kind != p + 1 && kind != 3) continue;
    // The two word writes cover the four score bytes.
    brkvey_set_ram_word(kScoreBytes[p], 0);
    brkvey_set_ram_word(kScoreBytes[p] + 2, 0);
  }
}

// --- state kept beside the rollback's snapshots --------------------------------

void brkvey_rollback_state_save(uint8_t *out) {
  // The buffer must hold kBrkveyRollbackStateBytes bytes; there is no null check here.
  StateStream st = StateStream::writer(out);
  streamRollbackState(st);
}

void brkvey_rollback_state_load(const uint8_t *in) {
  StateStream st = StateStream::reader(in);
  streamRollbackState(st);
}

// --- stage start ------------------------------------------------------------------

bool brkvey_start_stage(int stage, int character1, int character2, int difficulty, int, int) {
  // The values come from menus and, online, from the other machine: each one
  // indexes a table or a shift, so only their ranges are accepted.
  if (stage < -1 || stage > 4 || difficulty < -1 || difficulty > 3 || character1 < -1 || character1 > 3 ||
      character2 < -1 || character2 > 3) {
    // This comes before any write, so a refused start leaves state and memory alone. The value -1
    // passes because it asks for a default, filled in below.
    std::fprintf(stderr, "stage start refused: stage %d, characters %d and %d, difficulty %d\n", stage, character1,
                 character2, difficulty);
    return false;
  }
  BrkveyHookState &s = brkvey_hook_state;
  if (stage == -1) stage = 0;
  if (difficulty == -1) difficulty = 1;
  s.markerSeen[0] = s.markerSeen[1] = false;
  s.allStagesCleared = false;
  // Not kept in the snapshot's section: a clear seen in the previous game
  // must not hide the first clear of this one.
  s.stageClearSeen = false;
  // A player who takes part gets 2 further down; in a one-player game the second entry stays 0xFF.
  s.savedCounter[0] = s.savedCounter[1] = 0xFF;
  s.howToPlay = false;

  const bool twoPlayers = character2 != -1;
  char file[64];
  if (!twoPlayers) {
    if (character1 == -1) character1 = 0;
    std::snprintf(file, sizeof file, "resources/game/brkvey_stage_%i", stage + 1);
  } else {
    // Two-player starts always end with different characters: an unset first player with
    // character2 = 3 gets 0, and a pair 2 and 2 becomes 2 and 3.
    if (character1 == -1) character1 = (character2 + 1) % 4;
    if (character1 == character2) character2 = (character2 + 1) % 4;
    std::snprintf(file, sizeof file, "resources/game/brkvey_multi_stage_%i", stage + 1);
  }
  s.twoPlayerStart = twoPlayers;

  GameManager::getInstance().playState = GameManager::kPlayStatePlaying;
  // Starting from the index keeps the clear event ids and the five-clear test right for a game
  // begun at a later stage.
  s.stagesCleared = static_cast<uint8_t>(stage);

  BrkveyStageServices &services = brkvey_stage_services();
  // The load must precede the memory writes below, which adjust the loaded snapshot and would
  // otherwise be overwritten by it.
  if (!services.loadStateFile(file)) {
    std::fprintf(stderr, "stage start: cannot load %s\n", file);
    // The default service does not return; the return after it serves a replacement that does.
    services.exitProcess(-1);
    return false;
  }

  const int credits = matchCredits.load();
  brkvey_set_ram_byte(0x10FD8B, kBrkveyDifficultyCodes[difficulty]);
  brkvey_set_ram_byte(0x10FD8F, credits < 99 ? 2 : 0);
  brkvey_set_ram_byte(0x10FD92, 1);

  brkvey_set_ram_byte(kCharacterByte[0], kBrkveyCharacterCodes[character1]);
  brkvey_set_ram_word(kCharacterWord[0], kBrkveyCharacterCodes[character1]);
  const uint8_t second = twoPlayers ? kBrkveyCharacterCodes[character2] : 0;
  brkvey_set_ram_byte(kCharacterByte[1], second);
  brkvey_set_ram_word(kCharacterWord[1], second);

  // The mask uses character numbers, not codes: characters 1 and 2 have codes 2 and 1, and set
  // bits 1 and 2, giving 6.
  uint8_t mask = static_cast<uint8_t>(1u << character1);
  if (twoPlayers) mask = static_cast<uint8_t>(mask | (1u << character2));
  brkvey_set_ram_byte(0x10EC06, mask);
  // Reset together with the score words below, so the new game's first points are reported.
  s.lastReportedScore = 0;
  for (uint32_t w : {0x10ED18u, 0x10ED1Au, 0x10ED20u, 0x10ED22u, 0x10EC0Au, 0x10EC0Eu, 0x10EC0Cu, 0x10EC10u})
    brkvey_set_ram_word(w, 0);

  // Packs two decimal digits into a byte: 42 becomes 4 * 16 + 2 = 0x42.
  const uint8_t v = static_cast<uint8_t>(credits);
  const uint8_t bcd = static_cast<uint8_t>((v / 10) * 16 + v % 10);
  brkvey_set_ram_byte(0xD00035, bcd);
  brkvey_set_ram_byte(0xD00034, twoPlayers ? bcd : 0);
  tavril_config.portFlag = credits >= 99 ? 1 : 0;

  // Memory and saved copy are set to the same value, so the first clear sees a change only if the
  // game made one.
  brkvey_set_ram_byte(kCounterByte[0], 2);
  s.savedCounter[0] = 2;
  if (twoPlayers) {
    brkvey_set_ram_byte(kCounterByte[1], 2);
    s.savedCounter[1] = 2;
  }

  // Runs after all the writes, so the game advances with the chosen characters, difficulty and
  // credits in place.
  services.runFrames(kBrkveyStageRunUpFrames[stage]);
  if (stage == 0) brkvey_set_game_flags(true);
  return true;
}

// A failed load returns before any flag changes. Once set, howToPlay lasts until a stage start
// clears it or a rollback load replaces it.
void brkvey_start_how_to_play() {
  BrkveyStageServices &services = brkvey_stage_services();
  if (!services.loadStateFile("brkvey_howtoplay")) return;
  brkvey_hook_state.howToPlay = true;
  brkvey_hook_state.twoPlayerStart = false;
  services.runFrames(10);
}

namespace {

// The option and frame delay are passed on, but brkvey_start_stage() leaves both unused.
bool startStageHook(int stage, int character1, int character2, int difficulty, int option, int frameDelay) {
  return brkvey_start_stage(stage, character1, character2, difficulty, option, frameDelay);
}

void resetHook(int player, int kind) { brkvey_reset(player, kind); }

}  // namespace

// Word writes and post-input leave their values unchanged in this title, so
// their slots stay empty (no call on every 68000 word write).
const TitleHooks brkvey_title_hooks = {
    brkvey_snapshot_write,
    brkvey_snapshot_read,
    brkvey_touch_position,
    nullptr,
    brkvey_sound_command,
    startStageHook,
    nullptr,
    brkvey_start_how_to_play,
    nullptr,
    brkvey_player_score,
    brkvey_fix_tile,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    resetHook,
    brkvey_snapshot_check,
    kBrkveyRollbackStateBytes,
    brkvey_rollback_state_save,
    brkvey_rollback_state_load,
};
