/*
 * Sends event ids and scores through the achievement rules and compares what gets unlocked,
 * counted and stored, with in-memory doubles for the unlocker, the settings and the save records.
 * The rules work on the fixture's own statistics, so a test presets a counter or flag, sends an
 * event and reads the recorded unlocks. Mission events take a second path, through the mission
 * unlocks into a bit record. Table loops share one fixture, so what an earlier case left behind
 * has to be cleared before the next one is judged.
 */
#include "game/AchievementRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/online/MemorySaveRecords.h"

namespace {

struct UnlockRecorder : AchievementUnlocker {
  std::vector<int> calls;
  void unlock(int index) override { calls.push_back(index); }
  // Drops order and repeats, so an achievement may be unlocked more than once without failing a
  // test: calls 8, 9, 8 compare equal to {8, 9}.
  std::set<int> set() const { return {calls.begin(), calls.end()}; }
};

// Settings held in memory. Ints and bools live in separate maps, so a key stored as one type is
// absent for the other, and an absent key yields the caller's default. Both setters append to one
// writeOrder, which lets a test check the order across the two types.
struct MemorySettings : SettingsAccess {
  std::map<std::string, int> ints;
  std::map<std::string, bool> bools;
  std::vector<std::string> writeOrder;
  int getInt(const char *k, int d) override {
    auto it = ints.find(k);
    return it == ints.end() ? d : it->second;
  }
  void setInt(const char *k, int v) override {
    ints[k] = v;
    writeOrder.push_back(k);
  }
  bool getBool(const char *k, bool d) override {
    auto it = bools.find(k);
    return it == bools.end() ? d : it->second;
  }
  void setBool(const char *k, bool v) override {
    bools[k] = v;
    writeOrder.push_back(k);
  }
};

// Members are built in declaration order: missions needs the address of files, and rules is handed
// stats, unlocks and missions, so rules has to stay last.
struct RulesFixture : ::testing::Test {
  MemorySaveRecords files;
  MissionUnlocks missions{&files};
  PlayStatistics stats;
  UnlockRecorder unlocks;
  AchievementRules rules{stats, unlocks, missions};
};

TEST_F(RulesFixture, EveryEventIdOnFreshStatistics) {
  // Ids 0 to 5 set the mission bit of the same number, and id 2 also unlocks achievement 4. The
  // counting events unlock nothing here because one step from zero is below their thresholds. The
  // ids -1 and 1000 check that unknown events change nothing.
  const struct {
    int id;
    std::set<int> unlocked;
    int missionBit;  // -1 none
  } cases[] = {
      {0, {}, 0},   {1, {}, 1},   {2, {4}, 2},  {3, {}, 3},   {4, {}, 4},   {5, {}, 5},   {6, {28}, -1},
      {7, {}, -1},  {8, {}, -1},  {9, {}, -1},  {10, {}, -1}, {11, {22}, -1}, {12, {23}, -1}, {13, {24}, -1},
      {14, {25}, -1}, {15, {}, -1}, {16, {}, -1}, {17, {}, -1}, {18, {}, -1}, {19, {}, -1}, {20, {}, -1},
      {21, {}, -1}, {22, {}, -1}, {23, {}, -1}, {24, {}, -1}, {25, {5}, -1}, {26, {27}, -1}, {27, {21}, -1},
      {28, {}, -1}, {29, {}, -1}, {30, {}, -1}, {-1, {}, -1}, {1000, {}, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    stats = PlayStatistics{};
    unlocks.calls.clear();
    files.bits.clear();
    // The mission unlocks also remember bits outside the file, so emptying the file alone could
    // let a bit of the previous case come back with the next write.
    missions.forgetRun();
    rules.processEvent(c.id);
    EXPECT_EQ(unlocks.set(), c.unlocked);
    const BitRecord bits = files.readBitRecord("missionunlock");
    // Rows with missionBit -1 expect an all-zero record, which is also what reading gives when
    // nothing has been stored.
    BitRecord expected{};
    if (c.missionBit >= 0) setBit(expected, c.missionBit);
    EXPECT_EQ(bits, expected);
  }
}

TEST_F(RulesFixture, CountersAndFlagsMoveWithTheirEvents) {
  // A row names either a counter or a flag through a pointer to member and leaves the other null,
  // so one loop can check both kinds.
  const struct {
    int id;
    int32_t PlayStatistics::*counter;
    bool PlayStatistics::*flag;
  } cases[] = {
      {7, &PlayStatistics::ruskUsed, nullptr},        {8, &PlayStatistics::dolenUsed, nullptr},
      {9, &PlayStatistics::vaniUsed, nullptr},        {10, &PlayStatistics::pellUsed, nullptr},
      {24, &PlayStatistics::grenadesThrown, nullptr}, {28, &PlayStatistics::soldiersKilled, nullptr},
      {29, &PlayStatistics::powsRescued, nullptr},    {15, nullptr, &PlayStatistics::machineGun},
      {16, nullptr, &PlayStatistics::superGrenade},   {17, nullptr, &PlayStatistics::seekerRound},
      {18, nullptr, &PlayStatistics::crawlerMine},    {19, nullptr, &PlayStatistics::bounceShot},
      {20, nullptr, &PlayStatistics::flamer},         {21, nullptr, &PlayStatistics::rocketLauncher},
      {22, nullptr, &PlayStatistics::laser},          {23, nullptr, &PlayStatistics::shotgun},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    stats = PlayStatistics{};
    rules.processEvent(c.id);
    // The second event separates counting from setting: a counter must reach 2, while a flag must
    // stay true and not toggle back.
    rules.processEvent(c.id);
    if (c.counter) {
      EXPECT_EQ(stats.*c.counter, 2);
    }
    if (c.flag) {
      EXPECT_TRUE(stats.*c.flag);
    }
  }
}

TEST_F(RulesFixture, ThresholdBoundaries) {
  const struct {
    const char *name;
    int32_t PlayStatistics::*counter;
    int before;  // the counter before the event; the event adds one
    int event;
    int achievement;
  } cases[] = {
      {"first character 100th", &PlayStatistics::ruskUsed, 99, 7, 17},
      {"second character 100th", &PlayStatistics::dolenUsed, 99, 8, 18},
      {"third character 100th", &PlayStatistics::vaniUsed, 99, 9, 19},
      {"fourth character 100th", &PlayStatistics::pellUsed, 99, 10, 20},
      {"50th grenade", &PlayStatistics::grenadesThrown, 49, 24, 6},
      {"300th grenade", &PlayStatistics::grenadesThrown, 299, 24, 7},
      {"100th soldier", &PlayStatistics::soldiersKilled, 99, 28, 14},
      {"500th soldier", &PlayStatistics::soldiersKilled, 499, 28, 15},
      {"1000th soldier", &PlayStatistics::soldiersKilled, 999, 28, 16},
      {"10th prisoner", &PlayStatistics::powsRescued, 9, 29, 1},
      {"100th prisoner", &PlayStatistics::powsRescued, 99, 29, 2},
      {"1000th prisoner", &PlayStatistics::powsRescued, 999, 29, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    stats = PlayStatistics{};
    // Starts two events short of the threshold. For the 100th soldier the counter goes from 98 to
    // 99, which must not unlock 14, and then to 100, which must.
    stats.*c.counter = c.before - 1;
    unlocks.calls.clear();
    rules.processEvent(c.event);
    // Looks only at the row's own achievement, since a high count can unlock lower tiers as well.
    EXPECT_EQ(unlocks.set().count(c.achievement), 0u) << "one below the threshold";
    rules.processEvent(c.event);
    EXPECT_EQ(unlocks.set().count(c.achievement), 1u) << "at the threshold";
  }
}

TEST_F(RulesFixture, TheHundredthPrisonerUnlocksOneAndTwoAtOnce) {
  // The tenth prisoner is long past at 99, yet achievement 1 comes again with 2. The thresholds
  // therefore hold at or above their count, not only on the exact one.
  stats.powsRescued = 99;
  rules.processEvent(29);
  EXPECT_EQ(unlocks.set(), (std::set<int>{1, 2}));
}

TEST_F(RulesFixture, AllFourCharactersUnlockAchievementZero) {
  // One use of a character is enough, but three of the four are not.
  for (int id : {7, 8, 9}) rules.processEvent(id);
  EXPECT_EQ(unlocks.set().count(0), 0u);
  rules.processEvent(10);
  EXPECT_EQ(unlocks.set().count(0), 1u);
}

TEST_F(RulesFixture, TheNinthWeaponUnlocksThirteenInAnyOrder) {
  std::vector<int> weapons = {15, 16, 17, 18, 19, 20, 21, 22, 23};
  const std::vector<std::vector<int>> orders = {weapons, {23, 22, 21, 20, 19, 18, 17, 16, 15},
                                                {19, 15, 23, 17, 21, 16, 22, 18, 20}};
  for (const auto &order : orders) {
    // Weapon flags left from the previous order would complete the set on the first event.
    stats = PlayStatistics{};
    unlocks.calls.clear();
    // Two events go out per step, so the fifth weapon is already the ninth event. A rule counting
    // events instead of distinct weapons would unlock 13 there, four weapons too early.
    for (size_t i = 0; i < order.size(); ++i) {
      rules.processEvent(order[i]);
      rules.processEvent(order[0]);  // taking a weapon again changes nothing
      EXPECT_EQ(unlocks.set().count(13), i + 1 == order.size() ? 1u : 0u) << "after weapon " << i + 1;
    }
  }
}

TEST_F(RulesFixture, ScoreThresholds) {
  // The limits are inclusive and add up: 100000 gives 8, 200000 adds 9 and 500000 adds 10. A
  // million adds 12 only when online is true; 999999 online stays at 8, 9 and 10.
  const struct {
    int32_t score;
    bool online;
    std::set<int> unlocked;
  } cases[] = {
      {99999, false, {}},          {100000, false, {8}},          {199999, false, {8}},
      {200000, false, {8, 9}},     {499999, true, {8, 9}},        {500000, false, {8, 9, 10}},
      {1000000, false, {8, 9, 10}}, {1000000, true, {8, 9, 10, 12}}, {999999, true, {8, 9, 10}},
      {-5, true, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.score);
    unlocks.calls.clear();
    rules.checkHighScore(c.score, c.online);
    EXPECT_EQ(unlocks.set(), c.unlocked);
  }
}

TEST_F(RulesFixture, AMissionBitThatCannotBeWrittenIsKeptForTheRun) {
  files.writable = false;
  rules.processEvent(3);
  // The failed write leaves no record behind, so the answer for mission 3 below comes from memory.
  EXPECT_EQ(files.bits.count("missionunlock"), 0u);
  EXPECT_TRUE(missions.isUnlocked(3));
  EXPECT_FALSE(missions.isUnlocked(2));
  // A later write that works carries the earlier bit along.
  files.writable = true;
  rules.processEvent(1);
  BitRecord expected{};
  setBit(expected, 1);
  setBit(expected, 3);
  EXPECT_EQ(files.readBitRecord("missionunlock"), expected);
}

TEST_F(RulesFixture, MissionBitsKeepTheOnesAlreadyInTheFile) {
  BitRecord stored{};
  setBit(stored, 4);
  // Bit 100 is far above the mission bits the events set and does not fit in a 64-bit word, so it
  // shows that the whole stored record survives the update.
  setBit(stored, 100);
  files.bits["missionunlock"] = stored;
  rules.processEvent(0);
  BitRecord expected = stored;
  setBit(expected, 0);
  EXPECT_EQ(files.readBitRecord("missionunlock"), expected);
}

TEST(PlayStatistics, WrittenInTheirOrderAndReadBack) {
  const std::vector<std::string> order = {"ruskUsed",     "vaniUsed",   "dolenUsed",    "pellUsed",
                                          "grenadesThrown", "soldiersKilled", "powsRescued", "machineGun",
                                          "superGrenade", "seekerRound", "crawlerMine",  "bounceShot",
                                          "flamer",       "rocketLauncher", "laser",     "shotgun"};
  // The counters get distinct values so that a swapped pair shows up, such as vaniUsed and
  // dolenUsed, whose order here differs from that of their event ids 9 and 8.
  PlayStatistics s;
  s.ruskUsed = 1;
  s.vaniUsed = 2;
  s.dolenUsed = 3;
  s.pellUsed = 4;
  s.grenadesThrown = 5;
  s.soldiersKilled = 6;
  s.powsRescued = 7;
  s.laser = true;
  MemorySettings settings;
  saveStatistics(s, settings);
  EXPECT_EQ(settings.writeOrder, order);
  PlayStatistics back;
  loadStatistics(back, settings);
  EXPECT_EQ(back.vaniUsed, 2);
  EXPECT_EQ(back.dolenUsed, 3);
  EXPECT_EQ(back.powsRescued, 7);
  EXPECT_TRUE(back.laser);
  EXPECT_FALSE(back.shotgun);
  // Defaults: zero and false.
  MemorySettings empty;
  PlayStatistics fresh;
  // Nonzero and true beforehand, to prove that loading overwrites a field whose key is missing
  // instead of leaving it alone.
  fresh.ruskUsed = 9;
  fresh.flamer = true;
  loadStatistics(fresh, empty);
  EXPECT_EQ(fresh.ruskUsed, 0);
  EXPECT_FALSE(fresh.flamer);
}

TEST_F(RulesFixture, AWeaponFlagSavedTrueStaysTrueInALaterGame) {
  MemorySettings settings;
  settings.bools["laser"] = true;
  // With the laser these make eight of the nine weapons, so a single event completes the set from
  // loaded flags.
  for (const char *k : {"machineGun", "superGrenade", "seekerRound", "crawlerMine", "bounceShot", "flamer",
                        "rocketLauncher"})
    settings.bools[k] = true;
  loadStatistics(stats, settings);
  rules.processEvent(23);  // the shotgun, the last one missing
  EXPECT_EQ(unlocks.set().count(13), 1u);
}

TEST_F(RulesFixture, CountersStopAtTheTopInsteadOfWrapping) {
  // Adding one to INT32_MAX would be signed overflow, which is undefined behaviour, so the counter
  // has to stop before the addition.
  stats.soldiersKilled = INT32_MAX;
  rules.processEvent(28);
  EXPECT_EQ(stats.soldiersKilled, INT32_MAX);
}

}  // namespace
