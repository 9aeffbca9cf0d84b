// The mission select screen with its unlock record, and the number-of-players screen.
#include <fstream>

#include "Cocos2DX/common/FileOperation.h"
#include "Cocos2DX/common/Navigation.h"
#include "game/flow/BKVMissionSelect.h"
#include "game/flow/BKVSelectNbPlayers.h"
#include "tests/game/flow/FlowTestSupport.h"

// Tests two neighbouring screens of the menu flow. Mission select takes its locks from a record
// file, which each of its tests writes with seed before creating the screen, and stores the chosen
// stage in the settings and posts it to the services. The number-of-players screen reads the
// stage, mode and difficulty from the settings, posts the game's setup and goes on to player
// select. The tables run many starting states through a fresh screen each, so a case must set or
// clear whatever the one before it left.
USING_NS_CC;
using namespace flowtest;

namespace {

class MissionSelectTest : public FlowTest {
 protected:
  // Writes the unlock record's first byte (the rest zero); a negative value
  // leaves no file.
  void seed(int firstByte) {
    // Deleted first, so that a record from an earlier case is gone when a negative value asks for
    // no file at all.
    std::remove(FileOperation::fullPath("missionunlock").c_str());
    if (firstByte < 0) return;
    std::ofstream out(FileOperation::fullPath("missionunlock"), std::ios::binary);
    char bytes[16] = {};
    bytes[0] = static_cast<char>(firstByte);
    out.write(bytes, sizeof bytes);
  }
};

TEST_F(MissionSelectTest, TheUnlockRecordOpensMissions) {
  const struct {
    int firstByte;
    // The highest bit set decides how many missions are open, never fewer than one. 0x0C has bits
    // 2 and 3, so 3 are open, the same as for 0x08 alone; 0x03 reaches only bit 1 and opens 1. No
    // file counts as a record of zero.
    int open;
  } cases[] = {{-1, 1}, {0, 1}, {0x03, 1}, {0x04, 2}, {0x08, 3}, {0x0C, 3}, {0x10, 4}, {0x20, 5}, {0x3F, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.firstByte);
    seed(c.firstByte);
    BKVMissionSelect *m = enter(BKVMissionSelect::create());
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < BKVMissionSelect::kMissionCount; ++i) {
      // open is a count and i starts at 0, so with 3 open the indices 0 to 2 are free and those
      // from 3 on are locked.
      EXPECT_EQ(m->level(i).locked, i >= c.open) << i;
      ASSERT_NE(m->levelButton(i), nullptr) << i;
      EXPECT_EQ(m->levelButton(i)->isEnabled(), i < c.open) << i;
    }
    EXPECT_EQ(m->getCursorEntry(0), 0);
  }
}

TEST_F(MissionSelectTest, TheFocusNeverStopsOnALockedMission) {
  seed(0x08);  // missions 1 to 3
  BKVMissionSelect *m = enter(BKVMissionSelect::create());
  ASSERT_NE(m, nullptr);
  for (int dir : {nav::kRight, nav::kRight, nav::kRight, nav::kDown, nav::kDown, nav::kLeft, nav::kUp, nav::kUp}) {
    m->moveCursor(dir, 0);
    const int e = m->getCursorEntry(0);
    ASSERT_GE(e, 0);
    // Entries from kMissionCount up are other items of the screen and have no lock to look at.
    if (e < BKVMissionSelect::kMissionCount) {
      EXPECT_FALSE(m->level(e).locked) << e;
    }
  }
}

TEST_F(MissionSelectTest, ChoosingAnOpenMissionPostsItsStage) {
  // Opens four missions: index 3 is the last open one and index 4 the first locked one, so both
  // sides of the border are pressed.
  seed(0x10);
  BKVMissionSelect *m = enter(BKVMissionSelect::create());
  ASSERT_NE(m, nullptr);
  m->onLevelButton(m->levelButton(4));  // locked: only "multiLocal" is written
  EXPECT_TRUE(services.log.empty());
  EXPECT_TRUE(director.sceneChanges().empty());
  // Set to true again because the press on the locked mission has already written the key; the
  // check after the next press then proves a new write.
  setBool("multiLocal", true);
  m->onLevelButton(m->levelButton(3));
  EXPECT_FALSE(getBool("multiLocal", true));
  EXPECT_EQ(services.log, std::vector<std::string>{"stage 3"});
  EXPECT_EQ(getInt("stage", -1), 3);
  EXPECT_TRUE(getBool("ComeFromMissionSelect", false));
  EXPECT_EQ(nextScreen(), "BKVSelectNbPlayers");
  EXPECT_EQ(transitionOf(), "CCTransitionMoveInT");
  EXPECT_TRUE(sounds().empty());
}

TEST_F(MissionSelectTest, OnlineTheMissionLeadsToThePartyAndBackToSelectMode) {
  seed(0);
  setBool("isMultiplayer", true);
  BKVMissionSelect *m = enter(BKVMissionSelect::create());
  ASSERT_NE(m, nullptr);
  m->onLevelButton(m->levelButton(0));
  EXPECT_EQ(nextScreen(), "StandInScreen");
  // The first screen has already left for the party, so back is tried on a new one.
  m = enter(BKVMissionSelect::create());
  m->onBack();
  EXPECT_EQ(count(kPreselect), 1);
  EXPECT_EQ(nextScreen(), "BKVSelectMode");
  EXPECT_EQ(transitionOf(), "CCTransitionMoveInB");
}

class NbPlayersTest : public FlowTest {};

TEST_F(NbPlayersTest, TheChoiceDecidesSharingAndHighScores) {
  const struct {
    int button;
    bool arcade;
    int stage;
    // The stored difficulty is one higher than the one posted: 4 becomes "difficulty 3" and 2
    // becomes "difficulty 1", while an absent key posts 0. Arcade mode posts stage 0 whatever is
    // stored, so the first case's 3 is ignored; otherwise the stored stage is posted.
    int difficulty;  // -1: absent
    bool multiLocal;
    std::vector<std::string> log;
  } cases[] = {
      {BKVSelectNbPlayers::kOnePlayer, true, 3, 4, false, {"startSinglePlayer", "difficulty 3", "stage 0"}},
      {BKVSelectNbPlayers::kTwoPlayers, false, 3, 2, true, {"startSinglePlayer", "difficulty 1", "stage 3"}},
      {BKVSelectNbPlayers::kOnePlayer, false, 2, -1, false, {"startSinglePlayer", "difficulty 0", "stage 2"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    // Without this the third case would still find the second one's difficulty and would not test
    // the absent key.
    CCUserDefault::sharedUserDefault()->clearStore();
    setBool("isArcadeMode", c.arcade);
    setInt("stage", c.stage);
    if (c.difficulty >= 0) setInt("difficulty", c.difficulty);
    services.log.clear();
    BKVSelectNbPlayers *s = enter(BKVSelectNbPlayers::create());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getCursorEntry(0), BKVSelectNbPlayers::kOnePlayer);
    s->onPlayersButton(s->entryItem(c.button));
    // The default passed is the opposite of the expected value, so a key that was never written
    // fails the check. The next line does the same.
    EXPECT_EQ(getBool("multiLocal", !c.multiLocal), c.multiLocal);
    EXPECT_EQ(getBool("isHighScoreEnabled", c.multiLocal), !c.multiLocal);
    EXPECT_EQ(services.log, c.log);
    EXPECT_EQ(nextScreen(), "BKVPlayerSelect");
    EXPECT_EQ(transitionOf(), "CCTransitionMoveInT");
    EXPECT_TRUE(sounds().empty());
    director.advance(0.5f);
  }
}

TEST_F(NbPlayersTest, NavigationAndBack) {
  BKVSelectNbPlayers *s = enter(BKVSelectNbPlayers::create());
  ASSERT_NE(s, nullptr);
  const struct {
    // Entries 0 and 1 form the upper row and 2 lies below them. The order of the cases matters: up
    // or down from 2 returns to the column the previous moves left from, so {1, down, 2} has to
    // come before {2, up, 1}, and {0, down, 2} before the last two.
    int from, direction, to;
  } cases[] = {{0, nav::kRight, 1}, {1, nav::kRight, 0}, {0, nav::kLeft, 1}, {1, nav::kUp, 2},
               {1, nav::kDown, 2}, {2, nav::kUp, 1},  // into the row at the column last left on
               {0, nav::kDown, 2}, {2, nav::kUp, 0},    {2, nav::kDown, 0}};
  for (const auto &c : cases) {
    s->selectEntry(c.from, 0, false);
    s->moveCursor(c.direction, 0);
    EXPECT_EQ(s->getCursorEntry(0), c.to) << c.from << " " << c.direction;
  }
  const struct {
    // A plain bool could not express the absent key, which must lead back to select mode just as
    // arcade does; only a stored false leads to mission select.
    int arcade;  // -1: absent
    const char *screen;
  } backs[] = {{-1, "BKVSelectMode"}, {1, "BKVSelectMode"}, {0, "BKVMissionSelect"}};
  for (const auto &b : backs) {
    CCUserDefault::sharedUserDefault()->clearStore();
    if (b.arcade >= 0) setBool("isArcadeMode", b.arcade != 0);
    setBool("isFirstLaunch", true);
    s = enter(BKVSelectNbPlayers::create());
    ASSERT_NE(s, nullptr);
    s->onBack();
    EXPECT_EQ(nextScreen(), b.screen);
    EXPECT_EQ(transitionOf(), "none");
    EXPECT_FALSE(getBool("isFirstLaunch", true));
    EXPECT_EQ(count(kPreselect), 1);
  }
}

}  // namespace
