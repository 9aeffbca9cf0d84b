// The leaderboard screen in the headless director against the in-process hub
// with seeded boards: the window around the player, the top seven when the
// player has no entry, the friends view, paging, long names, the player's own
// row, the screen signed out, and back while requests are in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Cocos2DX/common/FileOperation.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "game/GalleryRegistration.h"
#include "game/InGameFlow.h"
#include "game/SceneFactory.h"
#include "game/StandInScreen.h"
#include "game/scene/InGameScenes.h"
#include "online/BKVLeaderboard.h"
#include "online/GalaxyManager.h"
#include "platform/galaxy/client/Profile.h"
#include "platform/galaxy/hub/InProcessHub.h"
#include "tests/Cocos2DX/common/support/LayerTestSupport.h"
#include "tests/game/RecordingInGameHost.h"
#include "tests/online/MemorySaveRecords.h"
#include "tests/online/support/HubOnline.h"

USING_NS_CC;

namespace {

constexpr uint64_t kUser = 4242;

// The scene Back leads to in these tests, recognised later by its class name "StandInScreen".
CCScene *mainMenuStandIn() { return SceneFactory::wrap(StandInScreen::create("BKVMainMenu")); }

struct LeaderboardHub : kestest::LayerTest {
  hubwire::InProcessHub hub;
  GalaxyManager &gm = GalaxyManager::getInstance();

  void SetUp() override {
    // The base goes first, because the folder used below comes from it.
    kestest::LayerTest::SetUp();
    ASSERT_TRUE(hub.running());
    hubonline::writeHubProfile(hub, kUser, "Tester", folder / "profile.txt");
    gm.setUiPoster(nullptr);
    BKVLeaderboard::setMainMenuMaker(&mainMenuStandIn);
    // The stored difficulty counts from 1, so this opens board 0, "leaderboard_1".
    setInt("difficulty", 1);
  }
  void TearDown() override {
    // The manager lets go of the service first, while the hub and the base's folder still exist.
    gm.teardown();
    unsetenv(galaxy::client::kProfileVariable);
    BKVLeaderboard::setMainMenuMaker(nullptr);
    kestest::LayerTest::TearDown();
  }
  template <typename F>
  bool pumpUntil(F cond) {
    return hubonline::pumpUntil(gm, cond);
  }
  bool signIn(int friends = 0) {
    if (!gm.initialize()) return false;
    // The player's own id is in the friend list, hence the extra 1. Without this wait a test could
    // open the screen before the friends have arrived.
    return pumpUntil([&] { return gm.signedIn.load() && gm.loggedOn.load() && gm.friendIdCount() == friends + 1; });
  }
  // Users 1..n with scores so that rank r holds score 1000 - r; the player
  // takes rank `playerRank` (0: not on the board).
  void seed(const char *board, int n, int playerRank) {
    int rank = 1;
    // i and rank rise together, so the user at rank r has the id 100 + r, and the id at the
    // player's rank is left out. With playerRank 4 the ranks 3, 4 and 5 belong to 103, the player
    // and 105. Scores fall by one per rank, so there are no ties.
    for (int i = 1; rank <= n; ++i) {
      if (rank == playerRank) {
        submit(board, kUser, 1000 - rank);
      } else {
        const uint64_t id = 100 + static_cast<uint64_t>(i);
        hub.addUser(id, "Player" + std::to_string(id));
        submit(board, id, 1000 - rank);
      }
      ++rank;
    }
  }
  // A failed assertion leaves only this helper and not the calling test, which goes on.
  void submit(const char *board, uint64_t user, int score) {
    hubwire::ScoreChange change{};
    ASSERT_TRUE(hub.storage().submitScore(board, user, score, true, &change));
  }
  // Opens the screen and runs the service and the UI until the first load ends.
  BKVLeaderboard *openLoaded() {
    BKVLeaderboard *l = BKVLeaderboard::create();
    // Callers check for null before they use the screen.
    if (!l) return nullptr;
    show(l);
    EXPECT_TRUE(pumpUntil([&] { return !l->isLoading(); }));
    director.stepFrames(3);
    return l;
  }
  void settle(BKVLeaderboard *l) {
    // Returns at once when no page was requested, so it can follow a step that does nothing.
    EXPECT_TRUE(pumpUntil([&] { return !l->isPaging(); }));
    director.stepFrames(3);
  }
  // Joins the rank labels of all rows with "|". A filled row has a trailing space and an empty one
  // shows "_", so "1 |5 |6 |_|_|_|_|" means three entries and four empty rows.
  static std::string ranks(BKVLeaderboard *l) {
    std::string s;
    for (int i = 0; i < BKVLeaderboard::kRows; ++i) s += std::string(l->rankLabel(i)->getString()) + "|";
    return s;
  }
};

TEST_F(LeaderboardHub, TheRowsShowTheWindowAroundThePlayer) {
  // Three rows stand above the player where the board allows it, so rank 4 is row 3 below ranks 1
  // to 3. Rank 9 would need ranks 6 to 12, but the board ends at 10, so the window moves up to
  // ranks 4 to 10 and the player is in row 5.
  const struct {
    int playerRank;
    const char *rows;
    int ownRow;
  } cases[] = {
      {4, "1 |2 |3 |4 |5 |6 |7 |", 3},   // the player at index 3 of 10
      {9, "4 |5 |6 |7 |8 |9 |10 |", 5},  // the player at index 8 of 10
  };
  ASSERT_TRUE(signIn());
  int board = 1;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.playerRank);
    const std::string name = "leaderboard_" + std::to_string(board);
    seed(name.c_str(), 10, c.playerRank);
    // Each case has its own board, so the entries of one do not disturb the next. The stored value
    // counts from 1 and currentBoard from 0.
    setInt("difficulty", board);
    BKVLeaderboard *l = openLoaded();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->currentBoard(), board - 1);
    EXPECT_FALSE(l->loadingLabel()->isVisible());
    EXPECT_EQ(ranks(l), c.rows);
    for (int i = 0; i < BKVLeaderboard::kRows; ++i) {
      const ccColor3B colour = l->nameLabel(i)->getColor();
      // Red 220 with blue 0 marks the player's row, and the comparison also fails when another row
      // has that colour.
      EXPECT_EQ(colour.b == 0 && colour.r == 220, i == c.ownRow) << "row " << i;
    }
    EXPECT_STREQ(l->nameLabel(c.ownRow)->getString(), "Tester ");
    EXPECT_STREQ(l->scoreLabel(c.ownRow)->getString(), (std::to_string(1000 - c.playerRank) + " ").c_str());
    // Tab 0 may be chosen unless its own board is the one shown.
    EXPECT_TRUE(l->tab(0)->isEnabled() == (board != 1));
    EXPECT_FALSE(l->tab(board - 1)->isEnabled()) << "the tab shown cannot be chosen";
    ++board;
  }
}

TEST_F(LeaderboardHub, NoEntryOfThePlayerShowsTheTopSevenInTheGlobalViewOnly) {
  // Rank 0 is never reached, as ranks start at 1, so all 12 entries belong to other users.
  seed("leaderboard_1", 12, 0);
  ASSERT_TRUE(signIn());
  BKVLeaderboard *l = openLoaded();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(ranks(l), "1 |2 |3 |4 |5 |6 |7 |");
  // Seven and not 12: the record holds just the entries the rows need.
  EXPECT_EQ(l->record(0).count, 7);
  l->onFriendsOnlyToggle(nullptr);
  EXPECT_EQ(l->friendsOnly(), 1);
  // Checked without pumping in between, so the friends view must come from data that was loaded
  // together with the global view.
  EXPECT_EQ(ranks(l), "_|_|_|_|_|_|_|") << "no entry of the player or a friend";
  EXPECT_EQ(l->getCursorEntry(0), 5);
}

TEST_F(LeaderboardHub, TheFriendsViewShowsThePlayerAndFriends) {
  seed("leaderboard_2", 10, 6);
  // Seeding comes first because it creates these users. 101 and 105 hold the ranks 1 and 5.
  hub.addFriends(kUser, 101);
  hub.addFriends(kUser, 105);
  ASSERT_TRUE(signIn(2));
  setInt("difficulty", 2);
  BKVLeaderboard *l = openLoaded();
  ASSERT_NE(l, nullptr);
  l->onFriendsOnlyToggle(nullptr);
  // The rows keep their ranks on the whole board and are not numbered again from 1.
  EXPECT_EQ(ranks(l), "1 |5 |6 |_|_|_|_|");
  EXPECT_STREQ(l->nameLabel(2)->getString(), "Tester ");
  auto *toggleLabel = dynamic_cast<CCLabelTTF *>(l->friendsToggle()->getLabel());
  ASSERT_NE(toggleLabel, nullptr);
  EXPECT_NE(std::string(toggleLabel->getString()).find(": ON"), std::string::npos) << toggleLabel->getString();
  // Paging is for the global view only.
  l->onRB();
  l->onLB();
  EXPECT_FALSE(l->isPaging());
  l->onFriendsOnlyToggle(nullptr);
  // The player is at rank 6, so the window starts three ranks above, at 3.
  EXPECT_EQ(ranks(l), "3 |4 |5 |6 |7 |8 |9 |") << "back to the window around the player";
}

TEST_F(LeaderboardHub, PagingMovesSevenEntriesAtATime) {
  seed("leaderboard_1", 14, 8);  // the window: entries 4-13, the player's row 3
  ASSERT_TRUE(signIn());
  BKVLeaderboard *l = openLoaded();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(ranks(l), "5 |6 |7 |8 |9 |10 |11 |");
  // Each step starts from the rows the step before left. Seven back from rank 5 would pass the
  // start of the board, so that page begins at rank 1 and is full.
  const struct {
    bool right;
    bool pages;
    const char *rows;
  } steps[] = {
      {false, true, "1 |2 |3 |4 |5 |6 |7 |"},         // rank 5 on top: from index 0
      {false, false, "1 |2 |3 |4 |5 |6 |7 |"},        // rank 1 on top: nothing
      {true, true, "8 |9 |10 |11 |12 |13 |14 |"},     // the next seven
      {true, false, "8 |9 |10 |11 |12 |13 |14 |"},    // the last page: nothing
      {false, true, "1 |2 |3 |4 |5 |6 |7 |"},         // rank 8 on top: from index 0
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.rows);
    if (s.right) {
      l->onRB();
    } else {
      l->onLB();
    }
    // Read right after the call: a page request marks the screen as paging at once, and at either
    // end of the board no request is made.
    EXPECT_EQ(l->isPaging(), s.pages);
    if (s.pages) {
      EXPECT_TRUE(l->loadingLabel()->isVisible());
      // The view cannot be switched while a page is on its way, and the toggle must be usable
      // again once it has arrived.
      EXPECT_FALSE(l->friendsToggle()->isEnabled());
    }
    settle(l);
    EXPECT_EQ(ranks(l), s.rows);
    EXPECT_FALSE(l->loadingLabel()->isVisible());
    EXPECT_TRUE(l->friendsToggle()->isEnabled());
  }
}

TEST_F(LeaderboardHub, LongNamesAreCutOnCharacterBoundaries) {
  // 50 one-byte letters, then a two-byte and a three-byte UTF-8 character: 55 bytes in 52
  // characters.
  const std::string longName = std::string(50, 'W') + "\xC3\xA9\xE2\x82\xAC";  // within a persona name's 64 bytes
  hub.addUser(7, longName);
  submit("leaderboard_1", 7, 5000);
  submit("leaderboard_1", kUser, 10);
  ASSERT_TRUE(signIn());
  BKVLeaderboard *l = openLoaded();
  ASSERT_NE(l, nullptr);
  const std::string shown = l->nameLabel(0)->getString();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  // Compares the label without its three dots with the same number of bytes from the start of the
  // name.
  EXPECT_EQ(longName.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << "a prefix of the name";
  EXPECT_LE(l->nameLabel(0)->getContentSize().width, BKVLeaderboard::kNameWidth);
  EXPECT_STREQ(l->nameLabel(1)->getString(), "Tester ");
}

TEST_F(LeaderboardHub, TheOwnRowIsThePlayersUserNotItsShownName) {
  // The player's long name is cut on screen; another player of the same name
  // is someone else.
  const std::string longName = std::string(60, 'T');
  // Replaces the profile SetUp wrote, so it must come before sign-in. The temporary stream closes
  // at the end of the statement, which puts the whole text in the file.
  std::ofstream(folder / "profile.txt") << hub.profileText(kUser, hub.addUser(kUser, longName));
  hub.addUser(8, longName);
  submit("leaderboard_1", 8, 5000);
  submit("leaderboard_1", kUser, 10);
  ASSERT_TRUE(signIn());
  BKVLeaderboard *l = openLoaded();
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->rankLabel(1)->getString(), "2 ");
  const std::string shown = l->nameLabel(1)->getString();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...") << "the own name is cut";
  // Both labels read the same, so the colour checked below cannot have been chosen by comparing
  // names.
  EXPECT_EQ(std::string(l->nameLabel(0)->getString()), shown);
  for (int i = 0; i < BKVLeaderboard::kRows; ++i) {
    const ccColor3B colour = l->nameLabel(i)->getColor();
    EXPECT_EQ(colour.b == 0 && colour.r == 220, i == 1) << "row " << i;
  }
}

TEST_F(LeaderboardHub, SignedOutShowsTheErrorAndOnlyBackWorks) {
  BKVLeaderboard *l = BKVLeaderboard::create();
  ASSERT_NE(l, nullptr);
  show(l);
  director.stepFrames(2);
  EXPECT_TRUE(l->signInErrorLabel()->isVisible());
  EXPECT_FALSE(l->loadingLabel()->isVisible());
  // No load can end while signed out. The screen stays in its loading state, and the controls stay
  // disabled with it.
  EXPECT_TRUE(l->isLoading());
  for (int i = 0; i < BKVLeaderboard::kBoards; ++i) EXPECT_FALSE(l->tab(i)->isEnabled());
  EXPECT_FALSE(l->friendsToggle()->isEnabled());
  EXPECT_FALSE(l->leftArrow()->isEnabled());
  EXPECT_FALSE(l->rightArrow()->isEnabled());
  EXPECT_EQ(l->getCursorEntry(0), -1);
  // The handlers are called directly, past the disabled buttons, so each has to refuse by itself.
  l->onLB();  // "_" on top
  l->onRB();
  l->onFriendsOnlyToggle(nullptr);
  l->onDifficultyTab(l->tab(2));
  EXPECT_FALSE(l->isPaging());
  EXPECT_EQ(l->friendsOnly(), 0);
  EXPECT_EQ(l->currentBoard(), 0);
  // Forgets the scene changes made by showing the screen, so what follows comes from Back.
  director.clearSceneChanges();
  l->onBack();
  ASSERT_FALSE(director.sceneChanges().empty());
  EXPECT_EQ(director.sceneChanges().back().targetClassName, "StandInScreen");
  // The default asked for is true, so false proves that a value was stored.
  EXPECT_FALSE(CCUserDefault::sharedUserDefault()->getBoolForKey("isFirstLaunch", true));
}

TEST_F(LeaderboardHub, TheStoredDifficultyIsClamped) {
  // Stored values 1 to 4 give the boards 0 to 3. Anything lower gives board 0 and anything higher
  // board 3, so a damaged setting cannot select a board that does not exist.
  const struct {
    int stored;
    int board;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {5, 3}, {-7, 0}, {1 << 30, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    setInt("difficulty", c.stored);
    BKVLeaderboard *l = BKVLeaderboard::create();
    ASSERT_NE(l, nullptr);
    show(l);
    EXPECT_EQ(l->currentBoard(), c.board);
  }
}

// The in-game host with the real save file, the manager's log-on, and the
// scene it asks for shown by the director.
struct ShowingHost : hubonline::SaveFileHost {
  CCHeadlessDirector *headless = nullptr;
  void replaceScene(InGameScene scene) override {
    // The base records the request first, so the test can check host.scenes even for a scene that
    // has no maker and gives null.
    ingametest::Host::replaceScene(scene);
    if (CCScene *next = makeInGameScene(scene)) headless->director()->replaceScene(next);
  }
};

TEST_F(LeaderboardHub, ANewHighScoreWhileLoggedOnEndsOnTheLeaderboard) {
  seed("leaderboard_3", 5, 0);
  ASSERT_TRUE(signIn());
  registerGalleryScreens();
  kestest::NullMenuAudio audio;
  setMenuAudio(&audio);
  FileOperation::resetForTesting();
  // The stored value counts from 1 and host.difficulty from 0: 3 and 2 both mean "leaderboard_3",
  // so the screen opens on the board the score went to.
  setInt("difficulty", 3);
  ShowingHost host;
  host.manager = &gm;
  host.headless = &director;
  host.store.bools["isHighScoreEnabled"] = true;
  host.difficulty = 2;
  MemorySaveRecords files;
  MissionUnlocks missions{&files};
  InGameFlow flow{host, missions};
  host.flow = &flow;
  flow.init();
  host.tick();
  flow.emuHighScore(987654, 1);
  flow.emuGameOver();
  host.tick();
  ASSERT_EQ(host.scenes, (std::vector<InGameScene>{InGameScene::Leaderboard}));
  // The scene requested through the director takes over on the next step; before that the old one
  // is still running.
  director.step();
  auto *l = dynamic_cast<BKVLeaderboard *>(director.runningScene()->getChildren()->objectAtIndex(0));
  ASSERT_NE(l, nullptr);
  // The submitted score is on the board before the screen's own requests are answered.
  EXPECT_TRUE(pumpUntil([&] { return !l->isLoading(); }));
  director.stepFrames(3);
  // Five seeded entries and the player's new one make six, and 987654 beats the seeded scores of
  // 995 to 999.
  EXPECT_EQ(ranks(l), "1 |2 |3 |4 |5 |6 |_|");
  EXPECT_STREQ(l->nameLabel(0)->getString(), "Tester ");
  EXPECT_STREQ(l->scoreLabel(0)->getString(), "987654 ");
  setInGameSceneMaker(InGameScene::Leaderboard, nullptr);
  // The audio object is local, so the global pointer to it must be cleared before the test ends.
  setMenuAudio(nullptr);
  FileOperation::resetForTesting();
}

// Back while the answers are still on their way: the emulator thread keeps
// processing the service; nothing of the destroyed screen may be touched.
TEST_F(LeaderboardHub, BackWhileRequestsAreInFlightTouchesNothingOfTheScreen) {
  seed("leaderboard_1", 10, 4);
  seed("leaderboard_2", 10, 4);
  ASSERT_TRUE(signIn());
  std::atomic<bool> stop{false};
  // Service callbacks run on this thread while the main thread creates and destroys screens, so
  // answers can arrive at any moment of a screen's removal.
  std::thread emulator([&] {
    while (!stop.load()) {
      gm.pumpFromEmulatorThread();
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 5; ++round) {
    BKVLeaderboard *l = BKVLeaderboard::create();
    ASSERT_NE(l, nullptr);
    show(l);
    // From 0 to 4 frames pass before Back, so each round leaves the screen at a different stage of
    // its loading.
    for (int i = 0; i < round; ++i) director.step();
    l->onBack();
    for (int i = 0; i < 4; ++i) director.step();  // the old scene goes, and the screen with it
  }
  // Answers that land now find no listener.
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    director.step();
  }
  stop.store(true);
  // The thread uses stop by reference and pumps the manager, so it must have ended before this
  // function returns and TearDown shuts the manager down.
  emulator.join();
  EXPECT_EQ(director.sceneChanges().back().targetClassName, "StandInScreen");
}

}  // namespace
