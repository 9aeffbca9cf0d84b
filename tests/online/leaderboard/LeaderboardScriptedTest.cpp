// The leaderboard against a scripted service whose answers the test gives:
// the no-entry fallback for global records only, a second no-entry failure,
// a link failure, board names that do not parse, and the listener's life.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "online/BKVLeaderboard.h"
#include "online/GalaxyManager.h"
#include "tests/Cocos2DX/common/support/LayerTestSupport.h"

// Each test plays the service's part: the screen's requests become text lines in a log, and the
// test answers by calling succeed or fail, which run the registered listeners before they return.
// Nothing is answered unless the test does it, so a load stays exactly as far as the test has
// taken it. Answers fill the screen's records at once, with leaderboard_2 at record 1 for the
// global view and at 4 + 1 for the friends view, while labels follow when the director steps. The
// fixture swaps the backend of the GalaxyManager singleton and has to put it back.
USING_NS_CC;
using namespace galaxy::api;

namespace {

// The parts of the service the screen uses; every request is logged as a line.
class ScriptedService final : public IGalaxy, IUser, IFriends, IStats, IListenerRegistrar, IErrorManager {
 public:
  // The backend is a set of static functions that cannot know the fixture, so they reach its
  // service through this pointer, which is set in SetUp before the backend and cleared in TearDown
  // after it.
  static ScriptedService *current;
  static IGalaxy *get() { return current; }
  static IErrorManager *errors() { return current; }

  std::vector<std::string> requests;
  std::vector<std::pair<int, IGalaxyListener *>> listeners;
  struct Entry {
    uint32_t rank;
    int32_t score;
    uint64_t user;
  };
  // One list serves all boards and the next succeed overwrites it, so a listener has to copy its
  // rows during the callback.
  std::vector<Entry> entries;
  std::vector<GalaxyID> friends{GalaxyID(2), GalaxyID(3)};

  // The service's answers, delivered as its processing would.
  void succeed(const char *board, std::vector<Entry> list) {
    entries = std::move(list);
    // Walks a copy, because a listener that registers or unregisters in its callback would
    // invalidate iterators into the live vector.
    for (auto [type, l] : std::vector<std::pair<int, IGalaxyListener *>>(listeners))
      if (type == LEADERBOARD_ENTRIES_RETRIEVE)
        static_cast<ILeaderboardEntriesRetrieveListener *>(l)->OnLeaderboardEntriesRetrieveSuccess(
            board, static_cast<uint32_t>(entries.size()));
  }
  void fail(const char *board, FailureReason reason) {
    for (auto [type, l] : std::vector<std::pair<int, IGalaxyListener *>>(listeners))
      if (type == LEADERBOARD_ENTRIES_RETRIEVE)
        static_cast<ILeaderboardEntriesRetrieveListener *>(l)->OnLeaderboardEntriesRetrieveFailure(board, reason);
  }
  // Empties the log as it returns it, so each expectation sees only the requests made since the
  // last take.
  std::vector<std::string> take() { return std::exchange(requests, {}); }

  void Init(const char *, const char *, bool) override {}
  void Shutdown() override {}
  void ProcessData() override {}
  IUser *GetUser() override { return this; }
  IFriends *GetFriends() override { return this; }
  IMatchmaking *GetMatchmaking() override { return nullptr; }
  IStats *GetStats() override { return this; }
  INetworking *GetNetworking() override { return nullptr; }
  IListenerRegistrar *GetListenerRegistrar() override { return this; }

  GalaxyID GetGalaxyID() override { return GalaxyID(1); }
  void SignIn() override {}

  const char *GetPersonaName() override { return "Me"; }
  // The returned pointer refers to names_ and holds only until the next call.
  const char *GetFriendPersonaName(const GalaxyID &user) override {
    names_ = user.ToUint64() == 1 ? "Me" : "User" + std::to_string(user.ToUint64());
    return names_.c_str();
  }
  void RequestFriendList() override {}
  uint32_t GetFriendCount() override { return static_cast<uint32_t>(friends.size()); }
  GalaxyID GetFriendByIndex(uint32_t i) override { return i < friends.size() ? friends[i] : GalaxyID(); }
  void ShowOverlayInviteDialog(const char *) override {}

  void RequestUserStatsAndAchievements(const GalaxyID &) override {}
  void SetAchievement(const char *) override {}
  void StoreStatsAndAchievements() override {}
  void RequestLeaderboards() override {}
  // The range is zero-based with both ends included: "0-6" asks for seven rows.
  void RequestLeaderboardEntriesGlobal(const char *name, uint32_t first, uint32_t last) override {
    requests.push_back("global " + std::string(name) + " " + std::to_string(first) + "-" + std::to_string(last));
  }
  void RequestLeaderboardEntriesAroundUser(const char *name, uint32_t before, uint32_t after,
                                           const GalaxyID &user) override {
    requests.push_back("around " + std::string(name) + " " + std::to_string(before) + "/" + std::to_string(after) +
                       " " + std::to_string(user.ToUint64()));
  }
  // Logs how many users were asked for but not which: own id 1 plus friends 2 and 3 gives "users
  // leaderboard_1 3".
  void RequestLeaderboardEntriesForUsers(const char *name, const GalaxyID *, uint32_t count) override {
    requests.push_back("users " + std::string(name) + " " + std::to_string(count));
  }
  bool GetRequestedLeaderboardEntry(uint32_t i, uint32_t &rank, int32_t &score, GalaxyID &user) override {
    if (i >= entries.size()) return false;
    rank = entries[i].rank;
    score = entries[i].score;
    user = GalaxyID(entries[i].user);
    return true;
  }
  uint32_t GetLeaderboardEntryCount(const char *) override { return 100; }
  void SetLeaderboardScore(const char *, int32_t, bool) override {}

  void Register(ListenerType type, IGalaxyListener *l) override { listeners.emplace_back(type, l); }
  void Unregister(ListenerType type, IGalaxyListener *l) override {
    std::erase(listeners, std::pair<int, IGalaxyListener *>(type, l));
  }
  const IError *GetLastError() override { return nullptr; }

 private:
  std::string names_;
};
ScriptedService *ScriptedService::current = nullptr;

// Ranks 1 to 7 with scores 899 down to 893 and users 51 to 57, so no row belongs to the own user 1
// or to friends 2 and 3.
std::vector<ScriptedService::Entry> topSeven() {
  std::vector<ScriptedService::Entry> e;
  for (uint32_t r = 1; r <= 7; ++r) e.push_back({r, static_cast<int32_t>(900 - r), 50 + r});
  return e;
}

struct LeaderboardScripted : kestest::LayerTest {
  ScriptedService service;
  GalaxyManager &gm = GalaxyManager::getInstance();
  BKVLeaderboard *screen = nullptr;

  void SetUp() override {
    kestest::LayerTest::SetUp();
    ScriptedService::current = &service;
    // The same getter fills the create and get slots, since the fixture already owns the service;
    // the flags below then replace a real sign-in.
    gm.setBackend(GalaxyBackend{&ScriptedService::get, &ScriptedService::get, nullptr, &ScriptedService::errors});
    gm.initialised.store(true);
    gm.loggedOn.store(true);
    gm.ownUserId.store(1);
    gm.OnFriendListRetrieveSuccess();  // own id first, then the two friends
    // Difficulty 2 opens the second board: in the no-entry test only leaderboard_2 is empty, and
    // the screen first shows "_" there.
    setInt("difficulty", 2);
    screen = BKVLeaderboard::create();
    ASSERT_NE(screen, nullptr);
    show(screen);
  }
  void TearDown() override {
    // The screen has to go and unregister while the scripted service is still the backend, hence
    // the scene change and frames before the restore.
    director.director()->replaceScene(CCScene::create());
    director.stepFrames(2);
    gm.initialised.store(false);
    gm.loggedOn.store(false);
    gm.ownUserId.store(0);
    gm.setBackend(GalaxyBackend{&GalaxyFactory::CreateInstance, &GalaxyFactory::GetInstance,
                                &GalaxyFactory::ResetInstance, &GalaxyFactory::GetErrorManager});
    ScriptedService::current = nullptr;
    kestest::LayerTest::TearDown();
  }
  // An answer names only the board, not the view, so the same succeed call counts for the friends
  // view once the global round is done.
  void answerGlobal() {
    for (const char *b : {"leaderboard_1", "leaderboard_2", "leaderboard_3", "leaderboard_4"}) service.succeed(b, topSeven());
  }
};

TEST_F(LeaderboardScripted, TheFirstLoadAsksForTheGlobalThenTheFriendsViews) {
  EXPECT_EQ(service.take(), (std::vector<std::string>{"around leaderboard_1 3/6 1", "around leaderboard_2 3/6 1",
                                                      "around leaderboard_3 3/6 1", "around leaderboard_4 3/6 1"}));
  answerGlobal();
  EXPECT_EQ(service.take(), (std::vector<std::string>{"users leaderboard_1 3", "users leaderboard_2 3",
                                                      "users leaderboard_3 3", "users leaderboard_4 3"}));
  // The four friends answers are still due, so the load is not over.
  EXPECT_TRUE(screen->isLoading());
  ASSERT_EQ(service.listeners.size(), 1u);
}

TEST_F(LeaderboardScripted, NoEntryRetriesWithTheTopSevenForGlobalRecordsOnly) {
  service.take();
  service.fail("leaderboard_2", FAILURE_REASON_NOT_FOUND);
  EXPECT_EQ(service.take(), (std::vector<std::string>{"global leaderboard_2 0-6"}));
  EXPECT_TRUE(screen->record(1).retried);
  answerGlobal();  // the retry's answer lands in the same record
  EXPECT_EQ(screen->record(1).count, 7);
  EXPECT_FALSE(screen->record(1).retried);
  service.take();
  // The friends view: no entry means no entry, never the world's top seven.
  service.fail("leaderboard_2", FAILURE_REASON_NOT_FOUND);
  EXPECT_TRUE(service.take().empty());
  EXPECT_EQ(screen->record(4 + 1).count, 0);
  // Rank 3, score 10, user 1: the own user's row, which appears below as "3 " and "Me ". With the
  // failure above, all four friends boards are now answered.
  for (const char *b : {"leaderboard_1", "leaderboard_3", "leaderboard_4"}) service.succeed(b, {{3, 10, 1}});
  EXPECT_FALSE(screen->isLoading());
  director.stepFrames(3);
  screen->onFriendsOnlyToggle(nullptr);
  EXPECT_STREQ(screen->rankLabel(0)->getString(), "_");
  screen->onDifficultyTab(screen->tab(0));
  EXPECT_STREQ(screen->rankLabel(0)->getString(), "3 ");
  EXPECT_STREQ(screen->nameLabel(0)->getString(), "Me ");
  EXPECT_EQ(screen->tab(0)->getColor().g, 0) << "the chosen tab turns red";
  EXPECT_FALSE(screen->tab(0)->isEnabled());
  EXPECT_TRUE(screen->tab(1)->isEnabled());
}

// The first failure starts the top-seven retry and the second ends it. The flag is false again
// afterwards, so it marks a retry under way, not one that has been tried.
TEST_F(LeaderboardScripted, ASecondNoEntryLeavesTheBoardEmpty) {
  service.fail("leaderboard_1", FAILURE_REASON_NOT_FOUND);
  service.fail("leaderboard_1", FAILURE_REASON_NOT_FOUND);
  EXPECT_EQ(screen->record(0).count, 0);
  EXPECT_FALSE(screen->record(0).retried);
}

TEST_F(LeaderboardScripted, ALinkFailureShowsTheFailureLabelOnTheUiThread) {
  service.fail("leaderboard_3", FAILURE_REASON_UNDEFINED);
  // One failed link ends the whole load, although the other three boards have no answer yet.
  EXPECT_FALSE(screen->isLoading());
  EXPECT_FALSE(screen->failureLabel()->isVisible()) << "node changes wait for the UI thread";
  director.step();
  EXPECT_TRUE(screen->failureLabel()->isVisible());
  EXPECT_FALSE(screen->loadingLabel()->isVisible());
  EXPECT_FALSE(screen->tab(0)->isEnabled()) << "the tabs stay disabled";
}

TEST_F(LeaderboardScripted, NodesChangeOnlyOnTheUiThread) {
  answerGlobal();
  for (const char *b : {"leaderboard_1", "leaderboard_2", "leaderboard_3", "leaderboard_4"}) service.succeed(b, {});
  EXPECT_FALSE(screen->isLoading());
  EXPECT_TRUE(screen->loadingLabel()->isVisible());
  // All eight answers are in, yet the label keeps its placeholder until frames run; then it shows
  // rank 1 of the global list, the view the screen opens with.
  EXPECT_STREQ(screen->rankLabel(0)->getString(), "_");
  director.stepFrames(3);
  EXPECT_FALSE(screen->loadingLabel()->isVisible());
  EXPECT_TRUE(screen->friendsToggle()->isEnabled());
  EXPECT_STREQ(screen->rankLabel(0)->getString(), "1 ");
}

// A valid name ends in a whole number from 1 to 4 and gives that number minus one, so
// "leaderboard_4" is 3. Anything else gives 0, including "leaderboard_2x", where the trailing
// letter spoils the 2, and a number too large to hold. A caller cannot tell such a name from the
// first board.
TEST_F(LeaderboardScripted, BoardNamesThatDoNotParseCountAsBoardZero) {
  const struct {
    const char *name;
    int board;
  } cases[] = {{"leaderboard_1", 0}, {"leaderboard_4", 3}, {"leaderboard_0", 0}, {"leaderboard_5", 0},
               {"leaderboard_-3", 0}, {"other", 0}, {nullptr, 0}, {"leaderboard_2x", 0}, {"leaderboard_99999999999", 0}};
  for (const auto &c : cases) EXPECT_EQ(BKVLeaderboard::boardOf(c.name), c.board) << (c.name ? c.name : "null");
}

TEST_F(LeaderboardScripted, TheScreenUnregistersWhenItGoes) {
  ASSERT_EQ(service.listeners.size(), 1u);
  // Drops the changes recorded so far, so the check below sees only what onBack does.
  director.clearSceneChanges();
  screen->onBack();  // no main menu maker: the screen stays
  EXPECT_TRUE(director.sceneChanges().empty());
  director.director()->replaceScene(CCScene::create());
  director.stepFrames(3);
  EXPECT_TRUE(service.listeners.empty());
  // A hand-over queued before the screen went finds it gone.
  service.entries = topSeven();
}

}  // namespace
