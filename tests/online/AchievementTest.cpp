/*
 * Checks the achievement list with its records in memory and a service that only logs its calls.
 * The list is a global built from a context of pointers, so each test builds it after setting up
 * the records and the sign-in flag, and TearDown() clears it. Unlocks are then followed in three
 * places: the rows, the records and the service's log.
 */
#include "online/Achievement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/online/MemorySaveRecords.h"

namespace {

// Starts signed out. The log keeps the order of the calls, so a test can check that a key is set
// before the store call.
struct FakeService : AchievementService {
  bool signedInFlag = false;
  std::vector<std::string> calls;
  bool signedIn() override { return signedInFlag; }
  void setAchievement(const char *key) override { calls.push_back(std::string("set ") + key); }
  void storeStatsAndAchievements() override { calls.push_back("store"); }
};

struct ListFixture : ::testing::Test {
  MemorySaveRecords files;
  FakeService service;
  AchievementContext context() { return {&service, &files, nullptr}; }
  void build() { buildAchievementList(context()); }
  // The context points at members of this fixture, so the list is cleared while they still exist.
  void TearDown() override { clearAchievementList(); }
};

TEST_F(ListFixture, RowsCarryTheirKeysAndPoints) {
  build();
  ASSERT_EQ(achievementList.size(), 30u);
  // The thirty values add up to 1000.
  const int points[30] = {10, 10, 10, 30, 10, 50, 10, 20, 10, 20, 30, 10, 50, 30, 10,
                          20, 30, 30, 30, 30, 30, 30, 30, 30, 50, 30, 50, 100, 100, 100};
  for (int i = 0; i < 30; ++i) {
    char service[16], label[32];
    // Keys count from 1 and rows from 0, so row 0 carries BKV_001.
    std::snprintf(service, sizeof service, "BKV_%03d", i + 1);
    std::snprintf(label, sizeof label, "brakka_vey_%03d", i + 1);
    const Achievement *a = achievementList[static_cast<size_t>(i)];
    EXPECT_EQ(a->index, i);
    EXPECT_STREQ(a->serviceKey, service);
    EXPECT_STREQ(a->labelKey, label);
    EXPECT_EQ(a->points, points[i]);
    EXPECT_TRUE(a->locked);
    EXPECT_EQ(a->progress, 0);
    EXPECT_EQ(a->target, 1);
  }
}

TEST_F(ListFixture, TheLockedStateComesFromTheBitFileOnly) {
  BitRecord bits{};
  // Only row 3 has its bit set and only row 4 has progress, which shows which of the two records
  // decides the lock.
  setBit(bits, 3);
  files.bits["achievements"] = bits;
  files.progress[4] = 1;  // progress does not unlock
  build();
  EXPECT_FALSE(achievementList[3]->locked);
  EXPECT_TRUE(achievementList[4]->locked);
}

TEST_F(ListFixture, OfflineUnlockWritesBitAndProgressWithoutTheService) {
  build();
  unlockAchievement(7);
  EXPECT_FALSE(achievementList[7]->locked);
  EXPECT_EQ(achievementList[7]->progress, 1);
  EXPECT_TRUE(bitIsSet(files.readBitRecord("achievements"), 7));
  EXPECT_EQ(files.progress[7], 1);
  EXPECT_TRUE(service.calls.empty());
}

TEST_F(ListFixture, SignedInUnlockTellsTheServiceFirst) {
  service.signedInFlag = true;
  build();
  unlockAchievement(0);
  EXPECT_EQ(service.calls, (std::vector<std::string>{"set BKV_001", "store"}));
  // The bit record is written before the progress record.
  EXPECT_EQ(files.writes, (std::vector<std::string>{"achievements", "FOP_PROGRESS"}));
}

TEST_F(ListFixture, UnlockingTwiceChangesAndCallsNothing) {
  service.signedInFlag = true;
  build();
  unlockAchievement(5);
  // Both logs are emptied after the first unlock, so anything found later comes from the second
  // one.
  service.calls.clear();
  files.writes.clear();
  unlockAchievement(5);
  EXPECT_TRUE(service.calls.empty());
  EXPECT_TRUE(files.writes.empty());
}

TEST_F(ListFixture, TheLastOtherRowUnlocksTheMetaAchievement) {
  service.signedInFlag = true;
  build();
  // Rows 0 to 27 are open after this and row 28 is still locked, so the meta achievement in row 29
  // has to wait.
  for (int i = 0; i < 28; ++i) unlockAchievement(i);
  EXPECT_TRUE(achievementList[29]->locked);
  service.calls.clear();
  unlockAchievement(28);
  EXPECT_FALSE(achievementList[29]->locked);
  EXPECT_TRUE(bitIsSet(files.readBitRecord("achievements"), 29));
  EXPECT_EQ(files.progress[29], 1);
  EXPECT_EQ(files.progress[28], 1);
  // The unlock of row 28 runs to its store call before row 29 goes through the same two calls.
  EXPECT_EQ(service.calls, (std::vector<std::string>{"set BKV_029", "store", "set BKV_030", "store"}));
}

TEST_F(ListFixture, TheMetaAchievementAloneChecksNothing) {
  build();
  // Unlocking the meta row directly works without the others and does not open them in turn.
  unlockAchievement(29);
  EXPECT_FALSE(achievementList[29]->locked);
  for (int i = 0; i < 29; ++i) EXPECT_TRUE(achievementList[static_cast<size_t>(i)]->locked);
}

TEST_F(ListFixture, IndexesOutsideTheListDoNothing) {
  build();
  // Covers a negative index, the first one past the thirty rows, and larger ones.
  for (int i : {-1, 30, 31, 1000}) unlockAchievement(i);
  EXPECT_TRUE(files.writes.empty());
}

TEST_F(ListFixture, AnUnwritableFileStillUnlocksForTheRun) {
  files.writable = false;
  build();
  unlockAchievement(2);
  // The row opens in memory even though nothing could be written, so the failed write does not
  // take the unlock back.
  EXPECT_FALSE(achievementList[2]->locked);
}

// Several illustrations can share an achievement, as 1 and 2 both belong to 0. Numbers run from 1
// to 36, and 0 and 37 on either side give -1.
TEST(Gallery, IllustrationsBelongToTheirAchievements) {
  const struct {
    int n, achievement;
  } cases[] = {{1, 0}, {2, 0}, {3, 1}, {7, 6}, {17, 7}, {18, 7}, {29, 3}, {36, 16}, {0, -1}, {37, -1}};
  for (const auto &c : cases) EXPECT_EQ(achievementForIllustration(c.n), c.achievement) << c.n;
}

}  // namespace
