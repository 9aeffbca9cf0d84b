// The online-match session without a rollback session: offline inputs, the
// ready flags, the match setup and the commands that write it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "Emulator/NetSession.h"
#include "support/TestCommands.h"

namespace {

// The event queue outlives a single test, so it is emptied before and after each one; the checks
// for a size of 0 would otherwise count leftovers.
struct NetSessionOfflineTest : ::testing::Test {
  NetSession &ns = NetSession::getInstance();
  void SetUp() override {
    GameManager::getInstance();  // the emulator thread runs the commands
    EventQueue::clear();
  }
  void TearDown() override { EventQueue::clear(); }
};

TEST_F(NetSessionOfflineTest, SinglePlayerStartMakesTheMatchReadyAndResetsTheSetupButNotTheCredits) {
  // These values differ from the ones a start leaves behind, so the reset to -1 and false is
  // visible, and 20 credits can be seen to survive.
  matchCredits = 20;
  matchStage = 3;
  playerCharacters[1] = 2;
  playerConfirmed[2] = true;
  EmulatorStartSinglePlayerCmd::post();
  // Commands run on another thread. This empty job queues behind the start command, and its return
  // means the results can be checked.
  runOnEmulatorThread([] {});
  EXPECT_FALSE(ns.hasSession());
  EXPECT_TRUE(peerStarted.load());
  EXPECT_TRUE(sessionRunning.load());
  EXPECT_TRUE(ns.matchReady.load());
  EXPECT_EQ(ns.localPlayer.load(), 1);
  EXPECT_EQ(matchStage.load(), -1);
  EXPECT_EQ(matchDifficulty.load(), -1);
  EXPECT_EQ(startOption.load(), -1);
  EXPECT_EQ(playerCharacters[1].load(), -1);
  EXPECT_EQ(playerCharacters[2].load(), -1);
  EXPECT_FALSE(playerConfirmed[2].load());
  EXPECT_EQ(matchCredits.load(), 20);
  EXPECT_EQ(ns.inputSize, 10);
  EXPECT_FALSE(isOnlineMatch());
}

// The two records share no byte value (1 to 10 against 0xF0 to 0xF9), so swapped or mixed players
// cannot pass. The output holds them back to back, player 0 at bytes 0 to 9 and player 1 at 10 to
// 19.
TEST_F(NetSessionOfflineTest, OfflineInputsGoStraightThroughForBothPlayers) {
  EmulatorStartSinglePlayerCmd::post();
  runOnEmulatorThread([] {});
  uint8_t p1[10], p2[10];
  for (int i = 0; i < 10; ++i) {
    p1[i] = static_cast<uint8_t>(i + 1);
    p2[i] = static_cast<uint8_t>(0xF0 + i);
  }
  EXPECT_TRUE(ns.addLocalInput(p1, 0));
  EXPECT_TRUE(ns.addLocalInput(p2, 1));  // offline the second player's record is kept
  uint8_t out[2 * NetSession::kMaxInputSize];
  // The fill marks untouched bytes, which is how the check of out[20] detects a write past the
  // end.
  std::memset(out, 0xEE, sizeof out);
  ASSERT_TRUE(ns.synchronizeInput(out));
  EXPECT_EQ(0, std::memcmp(out, p1, 10));
  EXPECT_EQ(0, std::memcmp(out + 10, p2, 10));
  EXPECT_EQ(out[20], 0xEE);  // nothing written past the two records
  // A player index outside the two records is refused and changes nothing.
  EXPECT_FALSE(ns.addLocalInput(p2, 2));
  EXPECT_FALSE(ns.addLocalInput(p2, -1));
}

// Both calls, with the flags in opposite states, must leave the event queue empty and request no
// deferred deletion.
TEST_F(NetSessionOfflineTest, EndSessionWithoutASessionDoesNothing) {
  ns.endSession(true, false);
  ns.endSession(false, true);
  EXPECT_EQ(EventQueue::size(), 0u);
  EXPECT_FALSE(deleteDeferred.load());
}

// sendCharacter takes no player number: it writes the slot of the local player, which a
// single-player start sets to 1.
TEST_F(NetSessionOfflineTest, SendCharacterWithoutASessionOnlyRecordsIt) {
  EmulatorStartSinglePlayerCmd::post();
  runOnEmulatorThread([] {});
  EXPECT_TRUE(ns.sendCharacter(3, true));
  EXPECT_EQ(playerCharacters[1].load(), 3);
  EXPECT_EQ(EventQueue::size(), 0u);
}

TEST_F(NetSessionOfflineTest, SetupCommandsOfflineStoreTheirValueAndSendNothing) {
  // The start must be posted first, because it resets stage, difficulty and characters to -1;
  // posted later, it would wipe the values the following commands store.
  EmulatorStartSinglePlayerCmd::post();
  EmulatorStageSelectCmd::post(4);
  EmulatorSetDifficultyCmd::post(2);
  EmulatorSetNbCreditsCmd::post(99);
  // The first argument is the character and the last the player number, so this call leaves
  // playerCharacters[2] at 1.
  EmulatorCharacterSelectCmd::post(1, 0xFF, true, 2);   // local only: stored as given
  EmulatorCharacterSelectCmd::post(2, 0x00, false, 1);  // through the session: this machine's player
  EmulatorCharacterSelectCmd::post(3, 0x00, true, 3);   // no such player: ignored
  // The commands from here on concern a peer or a lobby. With no session they must run through
  // without queuing an event or clearing matchReady.
  EmulatorPausePeerCmd::post();
  EmulatorUnpausePeerCmd::post();
  EmulatorCleanDisconnectCmd::post();
  EmulatorProcessNetworkEventsCmd::post();
  EmulatorGalaxyLeaveCurrentLobbyCmd::post();
  runOnEmulatorThread([] {});
  EXPECT_EQ(matchStage.load(), 4);
  EXPECT_EQ(matchDifficulty.load(), 2);
  EXPECT_EQ(matchCredits.load(), 99);
  EXPECT_EQ(playerCharacters[2].load(), 1);
  EXPECT_TRUE(playerConfirmed[2].load());
  EXPECT_EQ(playerCharacters[1].load(), 2);
  EXPECT_TRUE(playerConfirmed[1].load());
  EXPECT_FALSE(ns.hasSession());
  EXPECT_TRUE(ns.matchReady.load());
  EXPECT_EQ(EventQueue::size(), 0u);
}

// postAndWait returns after the command has run, so the queue must already be empty without a
// further wait.
TEST_F(NetSessionOfflineTest, UnpausePeerCanBePostedBlocking) {
  EmulatorUnpausePeerCmd::postAndWait();
  EXPECT_EQ(CommandQueue::size(), 0u);
}

}  // namespace
