/*
 * Runs the achievement and mission code against real files in a temporary folder and checks the
 * bytes written. Each test makes its changes through the public calls, reads the whole file back
 * and decodes single words from it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Cocos2DX/common/FileOperation.h"
#include "game/AchievementRules.h"
#include "online/Achievement.h"
#include "tests/Cocos2DX/common/WritableFolder.h"

namespace {

// A file that cannot be opened gives an empty vector, so the tests assert the size before they
// read words.
std::vector<unsigned char> fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, lowest byte first; the caller makes sure that four bytes follow. The top byte is
// made unsigned before its shift, as a value from 0x80 up would not fit a signed int.
uint32_t word(const std::vector<unsigned char> &b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

struct FilesFixture : ::testing::Test {
  kestest::WritableFolder folder;
  void SetUp() override { FileOperation::resetForTesting(); }
  void TearDown() override {
    clearAchievementList();
    FileOperation::resetForTesting();
  }
};

TEST_F(FilesFixture, AnOfflineUnlockWritesTheBitAndTheProgressSlot) {
  // 0 to 27 already unlocked in the file: the 29th unlock brings the meta one.
  {
    std::ofstream out(folder / "achievements", std::ios::binary);
    // Three full bytes and 0x0F set bits 0 to 27; the remaining bytes are zero.
    const unsigned char bits[16] = {0xFF, 0xFF, 0xFF, 0x0F};
    out.write(reinterpret_cast<const char *>(bits), sizeof bits);
  }
  buildAchievementList();
  ASSERT_FALSE(achievementList[27]->locked);
  ASSERT_TRUE(achievementList[28]->locked);
  unlockAchievement(28);
  const auto bits = fileBytes(folder / "achievements");
  ASSERT_EQ(bits.size(), 16u);
  // Bits 0 to 27 from the file, 28 from the call and 29 from the meta achievement make thirty set
  // bits.
  EXPECT_EQ(word(bits, 0), 0x3FFFFFFFu);
  const auto progress = fileBytes(folder / "FOP_PROGRESS");
  // A count word followed by 40 slots of four bytes, 164 bytes in all.
  ASSERT_EQ(progress.size(), 4u + 40u * 4u);
  EXPECT_EQ(word(progress, 0), 40u);
  EXPECT_EQ(word(progress, 4 + 28 * 4), 1u);
  EXPECT_EQ(word(progress, 4 + 29 * 4), 1u);
  EXPECT_EQ(word(progress, 4 + 27 * 4), 0u) << "slots of earlier runs are not rewritten";
}

TEST_F(FilesFixture, MissionBitsReachTheMissionFile) {
  MissionUnlocks missions;
  PlayStatistics stats;
  struct : AchievementUnlocker {
    void unlock(int) override {}
  } none;
  AchievementRules rules(stats, none, missions);
  rules.processEvent(0);
  rules.processEvent(5);
  const auto bits = fileBytes(folder / "missionunlock");
  ASSERT_EQ(bits.size(), 16u);
  // Events 0 and 5 set the bits of the same numbers: 1 + 32 = 0x21.
  EXPECT_EQ(word(bits, 0), 0x21u);
}

}  // namespace
