// This title's hooks on the board's memory images, with the stage files and
// the fast-forward replaced by recorders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/BrakkaVeyHooks.h"
#include "Emulator/EmuEvent.h"
#include "Emulator/GameManager.h"
#include "Emulator/NetSession.h"
#include "Emulator/TavrilEmulator.h"
#include "Emulator/tavril/board/Machine.h"

namespace {

// Calls the title's hooks directly on the board's global memory images and checks what they leave
// behind. The TitleHooksTest fixture swaps the load, run and exit services for fakes that note
// their arguments in the lists below, and puts memory, hook state and event queue into a known
// state before each test. Results are then read from the raw memory, from the lists, from
// GameManager, or from EventLog once the queued events are dispatched. The last tests build
// TavrilEmulator without a hook table and check its input mapping, constants and audio reset.
// Nearly all of this state is global to the process.
std::vector<std::string> loadedFiles;
std::vector<int> runUps;
std::vector<int> exits;
// The answer fakeLoad gives. SetUp puts it back to true, so a test that makes loading fail does
// not affect the next one.
bool loadSucceeds = true;

// Notes the path before answering, so a load that is told to fail is recorded too.
bool fakeLoad(const char *path) {
  loadedFiles.push_back(path);
  return loadSucceeds;
}
void fakeRunFrames(int n) { runUps.push_back(n); }
void fakeExit(int status) { exits.push_back(status); }

// Raw image bytes: work RAM holds host-order words (68000 byte A at offset
// (A & 0xFFFF) ^ 1); backup RAM holds the 68000's byte order.
uint8_t workByte(uint32_t a) { return reinterpret_cast<const uint8_t *>(tavril_work_ram)[(a & 0xFFFF) ^ 1]; }
// Takes even addresses: 0x100566 is masked to 0x0566 and halved to word index 0x2B3. An odd
// address would give the word that contains it.
uint16_t workWord(uint32_t a) { return tavril_work_ram[(a & 0xFFFF) >> 1]; }
// No ^ 1 here, unlike workByte: 0xD00035 is simply byte 0x35 of the image.
uint8_t backupByte(uint32_t a) { return tavril_backup_ram[a & 0xFFFF]; }

// Collects the achievement and high-score events.
class EventLog : public EmulatorHandler {
 public:
  const char *name() const override { return "EventLog"; }
  void emuStart() override {}
  void emuAchievement(int id) override { achievements.push_back(id); }
  // Keeps the score alone; the second argument plays no part in these tests.
  void emuHighScore(int score, int) override { scores.push_back(score); }
  std::vector<int> achievements;
  std::vector<int> scores;
};

// Holds the event log for one test. The hooks work on globals that outlive the fixture, so SetUp
// has to reset whatever an earlier test may have left in them.
struct TitleHooksTest : ::testing::Test {
  EventLog events;
  void SetUp() override {
    BrkveyStageServices &s = brkvey_stage_services();
    s.loadStateFile = fakeLoad;
    s.runFrames = fakeRunFrames;
    s.exitProcess = fakeExit;
    loadedFiles.clear();
    runUps.clear();
    exits.clear();
    loadSucceeds = true;
    // A filler other than zero lets a test tell a byte the hook set to 0 from one it never
    // touched, which still reads 0x5A.
    std::memset(tavril_work_ram, 0x5A, sizeof tavril_work_ram);
    std::memset(tavril_backup_ram, 0x5A, sizeof tavril_backup_ram);
    brkvey_hook_state = {};
    matchCredits = 5;
    // Emptied before the new handler is installed, so events queued by an earlier test cannot
    // reach this test's log.
    EventQueue::clear();
    currentEventHandler = &events;
  }
  void TearDown() override {
    // The handler points into this fixture, which is destroyed after the test, so the global
    // pointer must be dropped first.
    currentEventHandler = nullptr;
    EventQueue::clear();
    GameManager::getInstance().stop(true);
  }
  // Delivers the queued events, then returns and empties the list, so each call gives just the ids
  // since the previous call. Tests also call it with the result unused, to discard the events of a
  // stage start. Scores delivered on the way stay in events.scores.
  std::vector<int> achievements() {
    EventQueue::dispatchAll();
    auto a = events.achievements;
    events.achievements.clear();
    return a;
  }
};

TEST_F(TitleHooksTest, StageStartPatchesCharactersDifficultyAndCreditsAtTheirByteOffsets) {
  struct Case {
    const char *what;
    int stage, c1, c2, difficulty, credits;
    const char *file;
    // The codes differ from the character numbers: 1 gives code 2 and 2 gives code 1, while 0 and
    // 3 keep theirs. The mask has bit 1 << character for each player in use.
    uint8_t code1, code2, mask, difficultyCode, lives, credits1, credits2, configFlag;
    int runUp;
  };
  // In the second case both players ask for 3, so the second gets character 0 instead: codes 3 and
  // 0, mask 0x08 | 0x01 = 0x09. In the third, the unset first player gets character 2 beside the
  // second's 1: mask 0x04 | 0x02 = 0x06. Difficulties 0 to 3 become 0, 3, 5 and 7, and an unset
  // one counts as 1. Credits are stored in BCD, so 20 becomes 0x20.
  const Case cases[] = {
      {"one player, character 2", 0, 2, -1, 0, 5, "resources/game/brkvey_stage_1", 1, 0, 0x04, 0, 2, 0x05, 0x00, 0, 45},
      {"two players, both 3", 2, 3, 3, 3, 20, "resources/game/brkvey_multi_stage_3", 3, 0, 0x09, 7, 2, 0x20, 0x20, 0,
       950},
      {"two players, first unset", 1, -1, 1, 2, 10, "resources/game/brkvey_multi_stage_2", 1, 2, 0x06, 5, 2, 0x10, 0x10,
       0, 440},
      {"99 credits switch the configuration byte", 4, 1, -1, 1, 99, "resources/game/brkvey_stage_5", 2, 0, 0x02, 3, 0,
       0x99, 0x00, 1, 55},
      {"defaults: stage -1, difficulty -1, character -1", -1, -1, -1, -1, 5, "resources/game/brkvey_stage_1", 0, 0,
       0x01, 3, 2, 0x05, 0x00, 0, 45},
      {"stage 4 of 5", 3, 0, -1, 1, 5, "resources/game/brkvey_stage_4", 0, 0, 0x01, 3, 2, 0x05, 0x00, 0, 410},
  };
  for (const Case &c : cases) {
    // Run again for each case: the recorders must hold this case's calls alone, and the byte at
    // 0x10036B must be back at 0x5A, or a one-player case would see the 2 written by an earlier
    // two-player case.
    SetUp();
    matchCredits = c.credits;
    ASSERT_TRUE(brkvey_start_stage(c.stage, c.c1, c.c2, c.difficulty, -1, 1)) << c.what;
    EXPECT_EQ(loadedFiles, (std::vector<std::string>{c.file})) << c.what;
    EXPECT_EQ(workByte(0x1002BA), c.code1) << c.what;
    EXPECT_EQ(workWord(0x100566), c.code1) << c.what;
    EXPECT_EQ(workByte(0x10036A), c.code2) << c.what;
    EXPECT_EQ(workWord(0x100616), c.code2) << c.what;
    EXPECT_EQ(workByte(0x10EC06), c.mask) << c.what;
    EXPECT_EQ(workByte(0x10FD8B), c.difficultyCode) << c.what;
    EXPECT_EQ(workByte(0x10FD8F), c.lives) << c.what;
    EXPECT_EQ(workByte(0x10FD92), 1) << c.what;
    EXPECT_EQ(backupByte(0xD00035), c.credits1) << c.what;
    EXPECT_EQ(backupByte(0xD00034), c.credits2) << c.what;
    EXPECT_EQ(tavril_config.portFlag, c.configFlag) << c.what;
    // The first four words are both players' scores, two words each, so a started stage begins
    // with no points whatever the loaded memory held.
    for (uint32_t w : {0x10ED18u, 0x10ED1Au, 0x10ED20u, 0x10ED22u, 0x10EC0Au, 0x10EC0Eu, 0x10EC0Cu, 0x10EC10u})
      EXPECT_EQ(workWord(w), 0) << c.what << " word " << std::hex << w;
    EXPECT_EQ(workByte(0x1002BB), 2) << c.what;
    EXPECT_EQ(workByte(0x10036B), c.c2 == -1 ? 0x5A : 2) << c.what;  // only with a second player
    EXPECT_EQ(runUps, (std::vector<int>{c.runUp})) << c.what;
    EXPECT_EQ(GameManager::getInstance().playState.load(), 2) << c.what;
    EXPECT_TRUE(exits.empty()) << c.what;
  }
}

TEST_F(TitleHooksTest, StageStartOutsideTheRangesIsRefusedWithoutEndingTheProcess) {
  // Each row is stage, first character, second character, difficulty. Since -1 means unset and is
  // accepted, the refused values begin at -2 below and, above, at 5 for the stage and 4 for the
  // others.
  const int bad[][4] = {{5, 0, -1, 0}, {-2, 0, -1, 0}, {0, 4, -1, 0}, {0, -2, -1, 0}, {0, 0, 4, 0},
                        {0, 0, -2, 0}, {0, 0, -1, 4}, {0, 0, -1, -2}, {99999, 0, 0, 0}, {0, 0x7FFFFFFF, -1, 0}};
  for (const auto &b : bad) {
    EXPECT_FALSE(brkvey_start_stage(b[0], b[1], b[2], b[3], -1, 1));
  }
  // The ranges have to be checked before any side effect: a refused start loads no file, runs no
  // frames and does not call the exit service, which is kept for a file that fails to load.
  EXPECT_TRUE(loadedFiles.empty());
  EXPECT_TRUE(runUps.empty());
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(workByte(0x1002BA), 0x5A);  // nothing written
}

// The adapter hands the hook's verdict to GameManager, which leaves a refused
// start stopped; a machine without the title's hooks starts as it stands.
TEST_F(TitleHooksTest, TheAdapterReportsWhetherTheTitleAcceptedTheStart) {
  // Kept because the loop swaps the global table for each case; it is put back at the end so later
  // tests find the one they started with.
  const TitleHooks *installed = tavril_title_hooks;
  TavrilEmulator adapter;
  struct Case {
    const TitleHooks *hooks;
    int stage, character1, difficulty;
    bool started;
    size_t filesLoaded;
  };
  // Stage 9 is refused with the title's hooks but accepted with no table, which shows that the
  // range check belongs to the hook and not to the adapter.
  const Case cases[] = {
      {&brkvey_title_hooks, 0, 1, 2, true, 1},
      {&brkvey_title_hooks, 9, 1, 2, false, 0},
      {&brkvey_title_hooks, 0, 6, 2, false, 0},
      {&brkvey_title_hooks, 0, 1, -7, false, 0},
      {nullptr, 9, 1, 2, true, 0},
  };
  for (const Case &c : cases) {
    loadedFiles.clear();
    tavril_title_hooks = c.hooks;
    EXPECT_EQ(adapter.startStage(c.stage, c.character1, -1, c.difficulty, -1, 1), c.started) << "stage " << c.stage;
    EXPECT_EQ(loadedFiles.size(), c.filesLoaded) << "stage " << c.stage;
  }
  tavril_title_hooks = installed;
}

// fakeExit returns to its caller, so the test also sees what follows the exit call: the start
// reports false and no frames are run on a machine whose state was not loaded.
TEST_F(TitleHooksTest, AStageFileThatCannotBeLoadedEndsTheProcess) {
  loadSucceeds = false;
  EXPECT_FALSE(brkvey_start_stage(0, 0, -1, 0, -1, 1));
  EXPECT_EQ(exits, (std::vector<int>{-1}));
  EXPECT_TRUE(runUps.empty());
}

// What a command does depends on the phase set by an earlier one: 0x00 for the title, 0x10 for
// selection, 0x11 for a stage. Each case sets the phase directly and sends a single command.
TEST_F(TitleHooksTest, SoundCommandPhaseMachine) {
  struct Case {
    const char *what;
    uint8_t phase;
    uint8_t stagesCleared;
    bool allCleared;
    int command;
    std::vector<int> events;
    int playState;          // -1: unchanged
    int gameOverInFrames;   // 0: none scheduled
  };
  // Some commands also depend on progress: 0x39 gives 11 before the first clear and 12 after it,
  // and 0x8F schedules the game over just when allStagesCleared is set. A command in the wrong
  // phase has no effect but is still passed on.
  const Case cases[] = {
      {"0x23 in the title phase opens character selection", 0x00, 0, false, 0x23, {}, 3, 0},
      {"0x22 in the title phase schedules the game over", 0x00, 0, false, 0x22, {}, -1, 441},
      {"0x22 in another phase does nothing", 0x11, 0, false, 0x22, {}, -1, 0},
      {"0x27 in selection", 0x10, 0, false, 0x27, {24}, -1, 0},
      {"0x3E in selection", 0x10, 0, false, 0x3E, {28}, -1, 0},
      {"0x41 in selection", 0x10, 0, false, 0x41, {28}, -1, 0},
      {"0x43 in selection", 0x10, 0, false, 0x43, {28}, -1, 0},
      {"0x27 in the stage phase", 0x11, 0, false, 0x27, {}, -1, 0},
      {"0x39 before a clear", 0x11, 0, false, 0x39, {11}, -1, 0},
      {"0x39 after a clear", 0x11, 1, false, 0x39, {12}, -1, 0},
      {"0xC2", 0x11, 0, false, 0xC2, {13}, -1, 0},
      {"0xA4", 0x11, 0, false, 0xA4, {14}, -1, 0},
      {"0x2D", 0x11, 0, false, 0x2D, {15}, -1, 0},
      {"0x59", 0x11, 0, false, 0x59, {16}, -1, 0},
      {"0x58", 0x11, 0, false, 0x58, {17}, -1, 0},
      {"0x5A", 0x11, 0, false, 0x5A, {18}, -1, 0},
      {"0x5B", 0x11, 0, false, 0x5B, {19}, -1, 0},
      {"0x2C", 0x11, 0, false, 0x2C, {20}, -1, 0},
      {"0x2E", 0x11, 0, false, 0x2E, {21}, -1, 0},
      {"0x30", 0x11, 0, false, 0x30, {22}, -1, 0},
      {"0x2F", 0x11, 0, false, 0x2F, {23}, -1, 0},
      {"0x3B", 0x11, 0, false, 0x3B, {27}, -1, 0},
      {"0x3A", 0x11, 0, false, 0x3A, {29}, -1, 0},
      {"0xC2 outside the stage phase", 0x10, 0, false, 0xC2, {}, -1, 0},
      {"0x8F before all stages", 0x11, 4, false, 0x8F, {}, -1, 0},
      {"0x8F after all stages", 0x11, 5, true, 0x8F, {}, -1, 80},
      {"an unknown command", 0x11, 0, false, 0x99, {}, -1, 0},
  };
  GameManager &gm = GameManager::getInstance();
  for (const Case &c : cases) {
    // Reset for each case, because a command can change the phase and the counters that the next
    // case relies on.
    brkvey_hook_state = {};
    brkvey_hook_state.soundPhase = c.phase;
    brkvey_hook_state.stagesCleared = c.stagesCleared;
    brkvey_hook_state.allStagesCleared = c.allCleared;
    gm.playState = 1;
    {
      // Callbacks left by the previous case would upset the count checked below. The braces
      // release the lock before the command and the event dispatch run.
      KS__ScopedLock lock(&gm.callbacksLock);
      gm.scheduledCallbacks.clear();
    }
    EXPECT_EQ(brkvey_sound_command(c.command), 1) << c.what;  // always delivered
    EXPECT_EQ(achievements(), c.events) << c.what;
    EXPECT_EQ(gm.playState.load(), c.playState == -1 ? 1 : c.playState) << c.what;
    KS__ScopedLock lock(&gm.callbacksLock);
    if (c.gameOverInFrames) {
      ASSERT_EQ(gm.scheduledCallbacks.size(), 1u) << c.what;
      // The key is an absolute frame number, not a delay: with the frame counter at 1000, command
      // 0x22 would be due at frame 1441.
      EXPECT_EQ(gm.scheduledCallbacks.begin()->first, gm.frameCounter.load() + c.gameOverInFrames) << c.what;
    } else {
      EXPECT_TRUE(gm.scheduledCallbacks.empty()) << c.what;
    }
  }
}

TEST_F(TitleHooksTest, PhaseCommandsSetThePhase) {
  // The command's value is itself the new phase. 0x00 comes last because the fixture starts in
  // phase 0, where sending it first would prove nothing.
  for (int command : {0x10, 0x11, 0x00}) {
    brkvey_sound_command(command);
    EXPECT_EQ(brkvey_hook_state.soundPhase, command);
  }
}

TEST_F(TitleHooksTest, StageClearsCountOncePerPhaseAndTheFifthEndsTheRun) {
  // A real start is needed here: it writes 2 to the counter at 0x1002BB, the value the first clear
  // finds unchanged.
  ASSERT_TRUE(brkvey_start_stage(0, 0, -1, 1, -1, 1));
  achievements();
  brkvey_sound_command(0x11);
  brkvey_sound_command(0x37);
  brkvey_sound_command(0x37);  // repeated before any of 0x31..0x35: no second clear
  EXPECT_EQ(achievements(), (std::vector<int>{25, 2}));  // counter unchanged, marker unseen: event 25
  EXPECT_EQ(brkvey_hook_state.stagesCleared, 1);
  brkvey_set_ram_byte(0x1002BB, 1);  // the counter moved: a life was lost
  for (int stage = 2; stage <= 5; ++stage) {
    // 0x33 lies in the range 0x31 to 0x35, which arms the next clear; without it the following
    // 0x37 would count as a repeat.
    brkvey_sound_command(0x33);
    brkvey_sound_command(0x37);
  }
  // The n-th clear reports n + 1, preceded by 25 if the counter has not moved. Stage 2 gives 3
  // alone, because the counter went from 2 to 1. From stage 3 on it is compared with 1 and 25 is
  // back, and the fifth clear adds 26.
  EXPECT_EQ(achievements(), (std::vector<int>{3, 25, 4, 25, 5, 25, 6, 26}));
  EXPECT_TRUE(brkvey_hook_state.allStagesCleared);
}

TEST_F(TitleHooksTest, AClearSeenInTheLastGameDoesNotHideTheFirstClearOfTheNext) {
  brkvey_hook_state.stageClearSeen = true;  // left by the previous game, not in the snapshot
  ASSERT_TRUE(brkvey_start_stage(0, 0, -1, 1, -1, 1));
  achievements();
  brkvey_sound_command(0x11);
  brkvey_sound_command(0x37);
  // If the start kept the old flag, the 0x37 above would be taken for a repeat and the count would
  // stay 0.
  EXPECT_EQ(brkvey_hook_state.stagesCleared, 1);
}

TEST_F(TitleHooksTest, StageClearAchievementsFollowTheLocalPlayerAndItsMarker) {
  ASSERT_TRUE(brkvey_start_stage(0, 0, 1, 1, -1, 1));
  achievements();
  brkvey_set_ram_byte(0x1002BE, 1);  // player 1's marker byte
  brkvey_fix_tile(0, 0, 0, 0);       // the frame's first fix call notices it
  EXPECT_TRUE(brkvey_hook_state.markerSeen[0]);
  EXPECT_FALSE(brkvey_hook_state.markerSeen[1]);
  brkvey_sound_command(0x11);
  brkvey_sound_command(0x37);
  // The counter is unchanged here too, which by itself would give 25 as in the earlier test; the
  // marker seen is what holds it back.
  EXPECT_EQ(achievements(), (std::vector<int>{2}));  // local player 1 saw its marker: no 25
}

TEST_F(TitleHooksTest, ScoreIsReadAsEightBcdDigitsAndReportedOnlyWhenItRises) {
  auto setScore = [](uint32_t base, uint32_t bcd) {
    // The highest byte goes to the lowest address: 0x00012340 is stored as 00, 01, 23, 40.
    for (int i = 0; i < 4; ++i) brkvey_set_ram_byte(base + i, static_cast<uint8_t>(bcd >> (24 - 8 * i)));
  };
  setScore(0x10ED18, 0x00012340);
  setScore(0x10ED20, 0x99999999);
  // Each hex digit counts as one decimal digit: 0x00012340 reads as 12340, not as its binary value
  // 74560.
  EXPECT_EQ(brkvey_player_score(1), 12340);
  EXPECT_EQ(brkvey_player_score(2), 99999999);
  EXPECT_EQ(brkvey_player_score(3), 0);
  EXPECT_TRUE(brkvey_fix_tile(0, 0, 0, 0));
  EXPECT_TRUE(brkvey_fix_tile(0, 0, 0, 0));  // equal: nothing more
  setScore(0x10ED18, 0x00012350);
  brkvey_fix_tile(0, 0, 0, 0);
  setScore(0x10ED18, 0x00000100);  // a drop posts nothing
  brkvey_fix_tile(0, 0, 0, 0);
  EventQueue::dispatchAll();
  // The first report comes from rising above the initial 0. The second player's 99999999 is in
  // memory throughout but is not reported in a one-player game.
  EXPECT_EQ(events.scores, (std::vector<int>{12340, 12350}));
}

TEST_F(TitleHooksTest, FixTileHidesTheSecondPlayersPanelInOnePlayerGames) {
  struct Case {
    bool twoPlayers, howToPlay;
    int column, row, palette;
    bool drawn;
  };
  // False means the tile is not to be drawn. The panel is palette 4 from column 26 in rows 3 and
  // 4; column 25, row 5 and palette 5 each lie one step outside it. The how-to-play screen keeps
  // the panel but hides the palette 0 tile at column 5, row 29.
  const Case cases[] = {
      {false, false, 26, 3, 4, false}, {false, false, 39, 4, 4, false}, {false, false, 25, 3, 4, true},
      {false, false, 26, 5, 4, true},  {false, false, 26, 3, 5, true},  {true, false, 26, 3, 4, true},
      {false, true, 26, 3, 4, true},   {false, true, 5, 29, 0, false},  {false, true, 5, 29, 1, true},
      {false, false, 5, 29, 0, true},
  };
  for (const Case &c : cases) {
    brkvey_hook_state.twoPlayerStart = c.twoPlayers;
    brkvey_hook_state.howToPlay = c.howToPlay;
    EXPECT_EQ(brkvey_fix_tile(c.column, c.row, 0x123, c.palette), c.drawn)
        << c.column << "," << c.row << " palette " << c.palette;
  }
}

TEST_F(TitleHooksTest, TitleSectionRoundTripsTenBytes) {
  brkvey_hook_state.selection[0] = {true, false, true};
  brkvey_hook_state.selection[1] = {false, true, false};
  brkvey_hook_state.soundPhase = 0x11;
  brkvey_hook_state.stagesCleared = 3;
  brkvey_hook_state.allStagesCleared = true;
  uint8_t section[12];
  // The section is ten bytes long, so the last two must still be 0xEE afterwards; a longer write
  // would show there.
  std::memset(section, 0xEE, sizeof section);
  uint8_t *cursor = section;
  brkvey_snapshot_write(&cursor);
  EXPECT_EQ(cursor, section + 10);
  // Three flags for each player (active, chosen, confirmed), then the phase, the stage count, the
  // all-cleared flag and a tenth byte written as 0.
  const uint8_t expected[12] = {1, 0, 1, 0, 1, 0, 0x11, 3, 1, 0, 0xEE, 0xEE};
  EXPECT_EQ(0, std::memcmp(section, expected, sizeof expected));

  // Non-zero bytes read as true; the seventh and eighth are taken as they are.
  const uint8_t stored[10] = {7, 0, 0x80, 0, 2, 0, 0x10, 4, 9, 0xAA};
  brkvey_hook_state = {};
  // The reader wants a cursor to non-const bytes. The array is const, so the cast is valid only
  // while the reader does not write through it.
  cursor = const_cast<uint8_t *>(stored);
  brkvey_snapshot_read(&cursor);
  EXPECT_EQ(cursor, stored + 10);
  EXPECT_TRUE(brkvey_hook_state.selection[0].active);
  EXPECT_FALSE(brkvey_hook_state.selection[0].chosen);
  EXPECT_TRUE(brkvey_hook_state.selection[0].confirmed);
  EXPECT_TRUE(brkvey_hook_state.selection[1].chosen);
  EXPECT_EQ(brkvey_hook_state.soundPhase, 0x10);
  EXPECT_EQ(brkvey_hook_state.stagesCleared, 4);
  EXPECT_TRUE(brkvey_hook_state.allStagesCleared);
}

// The state a rollback keeps beside each snapshot: what decides the events,
// outside the ten-byte section, in its fixed layout and back.
TEST_F(TitleHooksTest, RollbackStateRoundTripsBesideTheSection) {
  TavrilEmulator adapter;
  ASSERT_EQ(adapter.rollbackStateSize(), kBrkveyRollbackStateBytes);
  EXPECT_EQ(TavrilEmulator(nullptr).rollbackStateSize(), 0) << "only this title's table has such state";
  BrkveyHookState &s = brkvey_hook_state;
  s.stageClearSeen = true;
  s.markerSeen[0] = false;
  s.markerSeen[1] = true;
  s.savedCounter[0] = 2;
  s.savedCounter[1] = 0xFF;
  s.lastReportedScore = 12340;
  s.twoPlayerStart = true;
  s.howToPlay = false;
  s.stagesCleared = 3;  // in the section, not here
  uint8_t saved[kBrkveyRollbackStateBytes + 1];
  std::memset(saved, 0xEE, sizeof saved);
  adapter.saveRollbackState(saved);
  // Byte by byte: the clear flag, two markers, two counters, the score in four bytes with the
  // lowest first, then the two start flags, eleven in all. 12340 is 0x3034, hence 0x34, 0x30, 0,
  // 0. The trailing 0xEE shows that nothing is written past the end.
  const uint8_t expected[kBrkveyRollbackStateBytes + 1] = {1, 0, 1, 2, 0xFF, 0x34, 0x30, 0, 0, 1, 0, 0xEE};
  EXPECT_EQ(0, std::memcmp(saved, expected, sizeof expected));

  brkvey_hook_state = {};
  adapter.loadRollbackState(saved);
  EXPECT_TRUE(s.stageClearSeen);
  EXPECT_FALSE(s.markerSeen[0]);
  EXPECT_TRUE(s.markerSeen[1]);
  EXPECT_EQ(s.savedCounter[0], 2);
  EXPECT_EQ(s.savedCounter[1], 0xFF);
  EXPECT_EQ(s.lastReportedScore, 12340);
  EXPECT_TRUE(s.twoPlayerStart);
  EXPECT_FALSE(s.howToPlay);
  // Still 0 from the reset above: the count travels in the snapshot's section, so a rollback has
  // to restore both parts to get the whole state back.
  EXPECT_EQ(s.stagesCleared, 0);
}

TEST_F(TitleHooksTest, TouchSelectionClampsItsColumnAndConfirmsOnRelease) {
  brkvey_hook_state.selection[0] = {true, false, false};
  // Work RAM also tells who holds which character, so a code held by one player cannot be taken by
  // the other.
  brkvey_set_ram_byte(0x10036A, 2);  // player 2 holds code 2 (character 1)
  brkvey_touch_position(1, 130, 10);  // column 1: code 2, taken by the other player
  EXPECT_FALSE(brkvey_hook_state.selection[0].chosen);
  brkvey_touch_position(1, 100000, 10);  // clamped to column 3: code 3
  EXPECT_TRUE(brkvey_hook_state.selection[0].chosen);
  EXPECT_EQ(brkvey_ram_byte(0x1002BA), 3);
  brkvey_touch_position(1, -5, 1);  // clamped to column 0: code 0
  EXPECT_EQ(brkvey_ram_byte(0x1002BA), 0);
  // Cleared so that the button found below can only come from the release.
  tavril_player_inputs = {};
  // A third argument of 0 is the release. It confirms the character chosen last and presses button
  // A for the player.
  brkvey_touch_position(1, 0, 0);
  EXPECT_EQ(tavril_player_inputs.buttons[0][TAVRIL_BUTTON_A], 1);
  EXPECT_TRUE(brkvey_hook_state.selection[0].confirmed);
  brkvey_touch_position(1, 400, 1);  // confirmed: no more changes
  EXPECT_EQ(brkvey_ram_byte(0x1002BA), 0);
  // There is nothing to compare here: the call just has to return without touching a third
  // player's state, since there are two.
  brkvey_touch_position(3, 1, 1);  // no such player
}

TEST_F(TitleHooksTest, ResetKindsClearTheirScores) {
  struct Case {
    int kind;
    bool first, second;
  };
  for (const Case &c : {Case{1, true, false}, Case{2, false, true}, Case{3, true, true}, Case{0, false, false},
                        Case{4, false, false}}) {
    // Refilled for each kind, so a zero can only come from this reset.
    std::memset(tavril_work_ram, 0x11, sizeof tavril_work_ram);
    brkvey_reset(1, c.kind);
    // A score is eight BCD digits in two words, so both words must be zero for it to count as
    // cleared.
    EXPECT_EQ(workWord(0x10ED18) == 0 && workWord(0x10ED1A) == 0, c.first) << c.kind;
    EXPECT_EQ(workWord(0x10ED20) == 0 && workWord(0x10ED22) == 0, c.second) << c.kind;
  }
}

TEST_F(TitleHooksTest, GameFlagsOpenAndCloseTheSelection) {
  GameManager &gm = GameManager::getInstance();
  brkvey_set_game_flags(false);
  EXPECT_EQ(gm.playState.load(), 3);
  EXPECT_TRUE(brkvey_hook_state.selection[1].active);
  // Closing marks the selection as chosen and confirmed, so later touches no longer change the
  // character.
  brkvey_set_game_flags(true);
  EXPECT_EQ(gm.playState.load(), 2);
  EXPECT_FALSE(brkvey_hook_state.selection[0].active);
  EXPECT_TRUE(brkvey_hook_state.selection[0].chosen);
  EXPECT_TRUE(brkvey_hook_state.selection[0].confirmed);
  gm.playState = 1;
  brkvey_set_game_flags(true);  // nothing was active: play state stays
  EXPECT_EQ(gm.playState.load(), 1);
}

TEST(TavrilEmulatorInput, SetPlayerButtonsMapsTheTenBits) {
  TavrilEmulator emu(nullptr);
  tavril_player_inputs = {};
  emu.setPlayerButtons(1, 0x3000);  // start and coin
  const uint8_t startCoin[10] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  EXPECT_EQ(0, std::memcmp(tavril_player_inputs.buttons[0], startCoin, 10));
  struct Case {
    uint32_t bit;
    int input;
  };
  // The low four bits go to inputs 4 to 7, bits 8 to 11 to inputs 0 to 3, and bits 12 and 13 to
  // inputs 8 and 9.
  const Case map[] = {{0x1, 4},   {0x2, 5},   {0x4, 6},   {0x8, 7},    {0x100, 0},
                      {0x200, 1}, {0x400, 2}, {0x800, 3}, {0x1000, 8}, {0x2000, 9}};
  for (const Case &c : map) {
    emu.setPlayerButtons(2, c.bit);
    // All ten inputs are compared, which shows that each call replaces the player's whole set: the
    // input pressed by the previous bit must be 0 again.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tavril_player_inputs.buttons[1][i], i == c.input ? 1 : 0) << std::hex << c.bit;
  }
  emu.setPlayerButtons(2, 0xFFFF0000u | 0x4000 | 0x10);  // bits without an input
  for (int i = 0; i < 10; ++i) EXPECT_EQ(tavril_player_inputs.buttons[1][i], 0);
  // Players are numbered from 1 while the array starts at 0, so 0 and 3 both lie outside; player 1
  // must still hold start and coin from the first call.
  emu.setPlayerButtons(3, 0x3FFF);  // no such player: nothing changes
  emu.setPlayerButtons(0, 0x3FFF);
  EXPECT_EQ(0, std::memcmp(tavril_player_inputs.buttons[0], startCoin, 10));
  emu.clearInput();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(tavril_player_inputs.buttons[0][i], 0);
}

TEST(TavrilEmulatorInput, PictureConstants) {
  TavrilEmulator emu(nullptr);
  EXPECT_EQ(emu.frameWidth(), 304);
  EXPECT_EQ(emu.frameHeight(), 224);
  // Together with the size above, one picture takes 304 * 224 * 2 = 136192 bytes.
  EXPECT_EQ(emu.bytesPerPixel(), 2);
  EXPECT_EQ(emu.pixelFormat(), 0x1907u);
  EXPECT_EQ(emu.pixelType(), 0x8363u);
  EXPECT_FLOAT_EQ(emu.framesPerSecond(), 59.185608f);
  EXPECT_EQ(emu.stateSize(), 310000);
  EXPECT_EQ(emu.analogRangeX(), 512);
  EXPECT_EQ(emu.analogRangeY(), 512);
}

}  // namespace

namespace {

TEST(TavrilEmulatorAudio, ResetReleasesTheSoundsUnderTheAudioLock) {
  TavrilEmulator emu(nullptr);
  emu.resetAudio();  // before the stream is open: nothing happens
  audioSystem().startStream(44100, 44100, 747, SampleGenerator(), 1024);
  std::atomic<bool> uiHoldsLock{false}, release{false}, resetDone{false};
  // The lock has to be held by another thread: it is recursive, so a reset on the thread that
  // holds it would pass straight through.
  std::thread ui([&] {
    std::lock_guard<std::recursive_mutex> lock(audioLock());
    uiHoldsLock = true;
    while (!release) std::this_thread::yield();
  });
  while (!uiHoldsLock) std::this_thread::yield();
  std::thread emulatorThread([&] {
    emu.resetAudio();
    resetDone = true;
  });
  // Gives a reset that does not take the lock time to finish and be caught. While the lock is
  // held, a reset that does take it cannot finish, however the threads are scheduled.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(resetDone.load());  // waits for the UI thread's effects to be left alone
  // Must come before the joins: the UI thread spins until it is set, and the emulator thread waits
  // for the lock the UI thread holds.
  release = true;
  ui.join();
  emulatorThread.join();
  EXPECT_TRUE(resetDone.load());
  EXPECT_EQ(audioSystem().bufferedSamples(), 2048);  // back to the silent reserve
  EXPECT_TRUE(emu.hasAudioReserve());
  EXPECT_FALSE(emu.isAudioBufferFull());
}

}  // namespace
