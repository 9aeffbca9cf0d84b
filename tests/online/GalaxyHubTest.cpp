// GalaxyManager against the in-process hub: sign-in, achievements and stores
// only while signed in, and one leaderboard submission per new high score.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Cocos2DX/common/FileOperation.h"
#include "game/InGameFlow.h"
#include "online/Achievement.h"
#include "online/GalaxyManager.h"
#include "platform/galaxy/client/Profile.h"
#include "platform/galaxy/hub/InProcessHub.h"
#include "tests/Cocos2DX/common/WritableFolder.h"
#include "tests/game/RecordingInGameHost.h"
#include "tests/online/MemorySaveRecords.h"
#include "tests/online/support/HubOnline.h"
#include "tests/platform/galaxy/HubTestSupport.h"

namespace {

constexpr uint64_t kUser = 4242;

// The manager is a process-wide singleton while the hub and the folder are new for each test, so
// SetUp and TearDown must leave nothing of one test's session behind.
struct HubFixture : ::testing::Test {
  kestest::WritableFolder folder;
  hubwire::InProcessHub hub;
  GalaxyManager &gm = GalaxyManager::getInstance();

  void SetUp() override {
    ASSERT_TRUE(hub.running());
    hubonline::writeHubProfile(hub, kUser, "Tester", folder / "profile.txt");
    FileOperation::resetForTesting();
    gm.setUiPoster(nullptr);
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so the manager lets go of the service while
    // the hub still exists.
    gm.teardown();
    unsetenv(galaxy::client::kProfileVariable);
    clearAchievementList();
    FileOperation::resetForTesting();
  }
  // The emulator thread's pump, until cond holds.
  template <typename F>
  bool pumpUntil(F cond) {
    return hubonline::pumpUntil(gm, cond);
  }
  bool signIn() {
    if (!gm.initialize()) return false;
    // Sign-in and log-on arrive as separate notifications, and both come only through pumping, so
    // the wait needs both flags.
    return pumpUntil([&] { return gm.signedIn.load() && gm.loggedOn.load(); });
  }
};

TEST_F(HubFixture, SignsInAndKnowsItsUser) {
  ASSERT_TRUE(signIn());
  EXPECT_EQ(gm.ownUserId.load(), kUser);
  EXPECT_EQ(gm.personaName(), "Tester");
  EXPECT_TRUE(pumpUntil([&] { return gm.friendIdCount() == 1; })) << "own id first, no friends";
  gm.shutdown();
  EXPECT_FALSE(gm.initialised.load());
  EXPECT_EQ(gm.ownUserId.load(), 0u);
  EXPECT_TRUE(gm.initialize()) << "a later start works again";
}

TEST_F(HubFixture, AchievementsReachTheHubOnlyWhileSignedIn) {
  MemorySaveRecords files;
  AchievementContext context{&gm.achievementService(), &files, nullptr};
  Achievement offline(3, "BKV_004", "brakka_vey_004", 30, context);
  offline.unlock();  // not signed in: local only
  EXPECT_TRUE(bitIsSet(files.readBitRecord("achievements"), 3));

  ASSERT_TRUE(signIn());
  Achievement online(4, "BKV_005", "brakka_vey_005", 10, context);
  online.unlock();
  EXPECT_TRUE(pumpUntil([&] { return !hub.storage().achievements(kUser).empty(); }));
  // The exact list also shows that BKV_004, unlocked while offline, was not sent later at sign-in.
  EXPECT_EQ(hub.storage().achievements(kUser), (std::vector<std::string>{"BKV_005"}));
}

// The in-game host with the real save file and the manager's log-on.
TEST_F(HubFixture, ANewHighScoreIsSubmittedOnce) {
  ASSERT_TRUE(signIn());
  hubtest::Recorder scores;
  // One variable keeps the same base pointer for Register and for Unregister at the end.
  auto *scoreListener = static_cast<galaxy::api::ILeaderboardScoreUpdateListener *>(&scores);
  galaxy::api::GalaxyFactory::GetInstance()->GetListenerRegistrar()->Register(galaxy::api::LEADERBOARD_SCORE_UPDATE,
                                                                              scoreListener);
  hubonline::SaveFileHost host;
  host.manager = &gm;
  host.store.bools["isHighScoreEnabled"] = true;
  // Counts from 0, so 2 leads to "leaderboard_3" and to highScores[2].
  host.difficulty = 2;
  MemorySaveRecords files;
  MissionUnlocks missions{&files};
  InGameFlow flow{host, missions};
  // The flow is built from the host and the host points back to the flow, so this link is set once
  // both exist and before init.
  host.flow = &flow;
  flow.init();
  host.tick();
  flow.emuHighScore(123456, 1);
  flow.emuGameOver();
  host.tick();
  ASSERT_EQ(host.scenes, (std::vector<InGameScene>{InGameScene::Leaderboard}));
  EXPECT_TRUE(pumpUntil([&] { return scores.hasPrefix("score leaderboard_3 123456"); }));
  // Keeps pumping after the first submission, so that a second one would have time to arrive
  // before the count.
  for (int i = 0; i < 50; ++i) gm.pumpFromEmulatorThread();
  int submissions = 0;
  // rfind with position 0 matches only at the start of the line, and the comparison adds 1 for
  // each such line.
  for (const std::string &line : scores.lines()) submissions += line.rfind("score", 0) == 0;
  EXPECT_EQ(submissions, 1);
  EXPECT_EQ(hub.storage().boardSize("leaderboard_3"), 1u);
  FileOperation::readHighScores();
  EXPECT_EQ(FileOperation::highScores[2], 123456);
  // The recorder is a local object, so it must be unregistered before it goes out of scope.
  galaxy::api::GalaxyFactory::GetInstance()->GetListenerRegistrar()->Unregister(
      galaxy::api::LEADERBOARD_SCORE_UPDATE, scoreListener);
}

TEST_F(HubFixture, LeavingALobbyWaitsForTheHubsAnswer) {
  ASSERT_TRUE(signIn());
  auto *mm = galaxy::api::GalaxyFactory::GetInstance()->GetMatchmaking();
  mm->CreateLobby(galaxy::api::LOBBY_TYPE_PUBLIC, 2, true, galaxy::api::LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS);
  // The lobby becomes current only after the hub has answered, and leaving needs a current lobby.
  ASSERT_TRUE(pumpUntil([&] { return gm.currentLobby.load() != 0; }));
  // Giving up after the time limit also ends with leaving at 0 and no current lobby, so it is the
  // true result that shows the hub answered.
  EXPECT_TRUE(gm.leaveAndWait());
  EXPECT_EQ(gm.leaving.load(), 0);
  EXPECT_EQ(gm.currentLobby.load(), 0u);
}

}  // namespace
