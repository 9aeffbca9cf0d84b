/*
 * Runs real clients against an in-process hub to check leaderboards, achievements and their
 * storage. A test sends a request through a player's client, pumps that client until the expected
 * text line is recorded, and only then reads the result from the client, since answers arrive
 * through callbacks. The fixture gives each test the same board, so the expected ranks below all
 * follow from its scores. The last test builds its own hub twice on one database file to see what
 * is kept.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/platform/galaxy/HubTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace hubtest;

struct Row {
  uint32_t rank;
  int32_t score;
  uint64_t user;
  bool operator==(const Row &o) const { return rank == o.rank && score == o.score && user == o.user; }
};

// Reads the first n entries of the last answer; i is a position in that answer, not a rank. Wait
// for the matching "entries" line first, because each missing entry fails a check.
std::vector<Row> rows(HubClient &c, uint32_t n) {
  std::vector<Row> out;
  for (uint32_t i = 0; i < n; ++i) {
    Row r{};
    GalaxyID u;
    EXPECT_TRUE(c.GetRequestedLeaderboardEntry(i, r.rank, r.score, u));
    r.user = u.ToUint64();
    out.push_back(r);
  }
  return out;
}

// Nineteen players on leaderboard_1 with scores 190, 180, ... 10 (user 1
// highest), user 20 tying user 5's 150 later, and user 21 without an entry.
struct HubStatsTest : ::testing::Test {
  // Must stay declared before players: members are destroyed in reverse order, so the clients go
  // while their hub is still there.
  hubwire::InProcessHub hub;
  std::vector<std::unique_ptr<Player>> players;
  void SetUp() override {
    for (uint64_t u = 1; u <= 21; ++u) {
      std::string name = "P";
      name += std::to_string(u);
      players.push_back(connect(hub, u, hub.addUser(u, name)));
    }
    for (uint64_t u = 1; u <= 20; ++u) {
      // User 1 gets 190, user 5 gets 150 and user 19 gets 10. User 20 would get 0 by the formula
      // and is given 150 instead to make the tie.
      const int32_t score = u == 20 ? 150 : static_cast<int32_t>(200 - 10 * u);
      player(u).client->SetLeaderboardScore("leaderboard_1", score, false);
      // Waiting for each answer before the next player submits fixes the order of submission,
      // which decides the tie between users 5 and 20.
      EXPECT_TRUE(player(u).waitForPrefix("score leaderboard_1"));
    }
  }
  // Users were connected in order from 1, so user u sits at index u - 1.
  Player &player(uint64_t u) { return *players[u - 1]; }
};

TEST_F(HubStatsTest, GlobalRangesAreRankedByScoreWithTiesToTheEarlierSubmission) {
  HubClient &c = *player(21).client;
  // The range counts from 0 and includes both ends, while ranks count from 1: 3 to 6 gives the
  // four ranks 4 to 7.
  c.RequestLeaderboardEntriesGlobal("leaderboard_1", 3, 6);
  ASSERT_TRUE(player(21).waitFor("entries leaderboard_1 4"));
  EXPECT_EQ(rows(c, 4), (std::vector<Row>{{4, 160, 4}, {5, 150, 5}, {6, 150, 20}, {7, 140, 6}}));
  // The size of the whole board, not of the range just fetched.
  EXPECT_EQ(c.GetLeaderboardEntryCount("leaderboard_1"), 20u);
  player(21).rec.clear();
  // A range past the twenty entries is a success with no rows, not a failure.
  c.RequestLeaderboardEntriesGlobal("leaderboard_1", 30, 36);
  ASSERT_TRUE(player(21).waitFor("entries leaderboard_1 0"));
}

TEST_F(HubStatsTest, AroundTheUserKeepsTheWindowSizeNearEitherEnd) {
  struct Case {
    uint64_t user;
    // Three before and six after make ten rows. User 9 has rank 10, behind users 1 to 8 and user
    // 20, so the window starts at 7. User 2 would start at -1 and is moved to 1; user 19 has rank
    // 20 and is moved back to 11, so that the window ends with the board.
    uint32_t firstRank;
  } cases[] = {{9, 7}, {1, 1}, {2, 1}, {19, 11}, {12, 10}};
  for (const Case &c : cases) {
    Player &p = player(c.user);
    p.rec.clear();
    p.client->RequestLeaderboardEntriesAroundUser("leaderboard_1", 3, 6, GalaxyID(c.user));
    ASSERT_TRUE(p.waitFor("entries leaderboard_1 10")) << c.user;
    uint32_t rank;
    int32_t score;
    GalaxyID u;
    ASSERT_TRUE(p.client->GetRequestedLeaderboardEntry(0, rank, score, u));
    EXPECT_EQ(rank, c.firstRank) << c.user;
  }
  // No entry: reason 1; an unknown board: reason 0 (the screens' failure label).
  Player &p = player(21);
  p.client->RequestLeaderboardEntriesAroundUser("leaderboard_1", 3, 6, GalaxyID(21));
  EXPECT_TRUE(p.waitFor("entries failed leaderboard_1 1"));
  p.client->RequestLeaderboardEntriesAroundUser("leaderboard_9", 3, 6, GalaxyID(21));
  EXPECT_TRUE(p.waitFor("entries failed leaderboard_9 0"));
}

TEST_F(HubStatsTest, ForUsersGivesTheirEntriesEvenNoneAndNeverReasonOne) {
  Player &p = player(21);
  const GalaxyID some[] = {GalaxyID(21), GalaxyID(7), GalaxyID(3), GalaxyID(99)};
  p.client->RequestLeaderboardEntriesForUsers("leaderboard_1", some, 4);
  ASSERT_TRUE(p.waitFor("entries leaderboard_1 2"));
  // User 21 has no entry and 99 is unknown, so both are left out. The rows come in rank order, not
  // in the order asked, with ranks of the whole board: user 7 is 8th because user 20 is also
  // ahead.
  EXPECT_EQ(rows(*p.client, 2), (std::vector<Row>{{3, 170, 3}, {8, 130, 7}}));
  const GalaxyID none[] = {GalaxyID(21)};
  p.client->RequestLeaderboardEntriesForUsers("leaderboard_2", none, 1);
  ASSERT_TRUE(p.waitFor("entries leaderboard_2 0"));
  EXPECT_EQ(p.client->GetLeaderboardEntryCount("leaderboard_2"), 0u);
}

TEST_F(HubStatsTest, ScoreUpdatesKeepTheBestUnlessForced) {
  Player &p = player(5);
  struct Case {
    int32_t score;
    bool force;
    std::string line;
  } cases[] = {{55, false, "score failed leaderboard_1 55 1"},
               {195, false, "score leaderboard_1 195 5->1"},
               {20, true, "score leaderboard_1 20 1->19"}};
  for (const Case &c : cases) {
    p.rec.clear();
    p.client->SetLeaderboardScore("leaderboard_1", c.score, c.force);
    EXPECT_TRUE(p.waitForPrefix("score")) << c.line;
    EXPECT_EQ(p.rec.lines(), (std::vector<std::string>{c.line}));
  }
}

TEST_F(HubStatsTest, AchievementsAreStoredAndReadOnlyForTheirOwnUser) {
  Player &p = player(1);
  p.rec.clear();
  p.client->SetAchievement("BKV_001");
  p.client->SetAchievement("BKV_030");
  p.client->SetAchievement("BKV_031");  // no such achievement
  EXPECT_NE(GalaxyFactory::GetErrorManager()->GetLastError(), nullptr);
  p.client->SetAchievement("BKV_01/");  // refused here as the hub would: it would fail the whole store
  EXPECT_NE(GalaxyFactory::GetErrorManager()->GetLastError(), nullptr);
  p.client->StoreStatsAndAchievements();
  // The line expected last is the one to wait for; by then the whole batch is recorded and can be
  // compared.
  ASSERT_TRUE(p.waitFor("unlocked BKV_030"));
  EXPECT_EQ(p.rec.lines(), (std::vector<std::string>{"store ok", "unlocked BKV_001", "unlocked BKV_030"}));
  p.rec.clear();
  p.client->SetAchievement("BKV_001");  // again: stored, nothing new
  p.client->StoreStatsAndAchievements();
  ASSERT_TRUE(p.waitFor("store ok"));
  EXPECT_EQ(p.rec.lines(), (std::vector<std::string>{"store ok"}));

  Player &q = player(2);
  q.client->RequestUserStatsAndAchievements(GalaxyID(1));
  // Another user's achievements are refused with reason 0. An empty GalaxyID stands for the
  // signed-in user, as the 2 in the next answer shows.
  EXPECT_TRUE(q.waitFor("stats failed 1 0"));
  q.client->RequestUserStatsAndAchievements(GalaxyID());
  EXPECT_TRUE(q.waitFor("stats ok 2"));
  EXPECT_FALSE(q.client->IsAchievementUnlocked("BKV_001"));
  p.client->RequestUserStatsAndAchievements(GalaxyID());
  EXPECT_TRUE(p.waitFor("stats ok 1"));
  EXPECT_TRUE(p.client->IsAchievementUnlocked("BKV_030"));
}

TEST(HubStorage, ScoresAndAchievementsSurviveAReopenedDatabase) {
  const filetest::TempFolder folder;
  const std::string db = folder / "hub.sqlite";
  // Kept across both scopes: the second hub doesn't add the user, so signing in with this token
  // shows that the account was stored as well.
  std::string token;
  {
    hubwire::InProcessHub hub({}, db);
    token = hub.addUser(7, "Seven");
    auto p = connect(hub, 7, token);
    p->client->SetLeaderboardScore("leaderboard_3", 1234, true);
    p->client->SetAchievement("BKV_010");
    p->client->StoreStatsAndAchievements();
    EXPECT_TRUE(p->waitFor("unlocked BKV_010"));
    EXPECT_TRUE(p->waitForPrefix("score leaderboard_3"));
  }
  {
    // The first hub and its client were destroyed at the end of their scope, so the database is
    // really opened anew here.
    hubwire::InProcessHub hub({}, db);
    auto p = connect(hub, 7, token);
    p->client->RequestUserStatsAndAchievements(GalaxyID());
    EXPECT_TRUE(p->waitFor("stats ok 7"));
    EXPECT_TRUE(p->client->IsAchievementUnlocked("BKV_010"));
    p->client->RequestLeaderboardEntriesAroundUser("leaderboard_3", 3, 6, GalaxyID(7));
    ASSERT_TRUE(p->waitFor("entries leaderboard_3 1"));
    EXPECT_EQ(rows(*p->client, 1), (std::vector<Row>{{1, 1234, 7}}));
  }
}

}  // namespace
