/*
 * Checks the save files byte by byte against FileOperation's static buffers. Each test gets its
 * own writable folder, and SetUp fills the bit record and score buffers with a pattern, so zeroes
 * seen later must have been produced by a read. Files are written by hand or by FileOperation and
 * compared with strings built by le32. A read loads a whole record or leaves zeroes, and a failed
 * write must not touch the existing file.
 */
#include "Cocos2DX/common/FileOperation.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "tests/Cocos2DX/common/WritableFolder.h"

namespace {

// Writes each word as four bytes, lowest first: 0x1e becomes 1e 00 00 00 and -1 becomes ff ff ff
// ff. The 64-bit parameter takes both negative values and 0x80000000 without narrowing.
std::string le32(std::initializer_list<int64_t> words) {
  std::string out;
  for (int64_t w : words) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint64_t>(w) >> (8 * i)) & 0xff);
  }
  return out;
}

std::set<std::string> listFolder(const std::string &dir) {
  std::set<std::string> names;
  DIR *d = opendir(dir.c_str());
  // A folder that cannot be opened ends the loop at once and gives an empty set.
  while (dirent *e = d ? readdir(d) : nullptr) {
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
  }
  if (d) closedir(d);
  return names;
}

class SaveFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Progress is read only once per process, so without this a test would see the values of the
    // one before.
    FileOperation::resetForTesting();
    std::memset(FileOperation::bitRecord, 0xAB, sizeof FileOperation::bitRecord);
    std::memset(FileOperation::highScores, 0xAB, sizeof FileOperation::highScores);
    seams::submitLeaderboardScore = [this](int index, int score) { submitted.emplace_back(index, score); };
  }
  // The hook installed by SetUp captures this and must not outlive the test object.
  void TearDown() override { seams::submitLeaderboardScore = [](int, int) {}; }

  kestest::WritableFolder folder;
  std::vector<std::pair<int, int>> submitted;
};

TEST_F(SaveFilesTest, FullPathIsTheWritableFolderAndTheName) {
  EXPECT_EQ(FileOperation::fullPath("highscores"), folder / "highscores");
  EXPECT_EQ(FileOperation::fullPath("UserDefault.xml"), folder / "UserDefault.xml");
}

TEST_F(SaveFilesTest, AFreshFolderAndEmptyFilesReadAsZeroes) {
  // In the first pass the files do not exist; in the second, the three made at the end of the
  // first exist and are empty.
  for (int pass = 0; pass < 2; ++pass) {
    FileOperation::readBitRecord("achievements");
    for (uint32_t w : FileOperation::bitRecord) EXPECT_EQ(w, 0u);
    FileOperation::readHighScores();
    for (int32_t s : FileOperation::highScores) EXPECT_EQ(s, 0);
    FileOperation::resetForTesting();
    FileOperation::readProgress();
    for (int32_t v : FileOperation::progressValues) EXPECT_EQ(v, 0);
    // What the splash screen does at every start.
    for (const char *name : {"achievements", "highscores", "missionunlock"}) FileOperation::createIfMissing(name);
    EXPECT_EQ(filetest::readFile(folder / "achievements"), "");
  }
  filetest::writeFile(folder / "highscores", le32({1, 2, 3}));
  FileOperation::createIfMissing("highscores");  // an existing file is left alone
  EXPECT_EQ(filetest::readFile(folder / "highscores"), le32({1, 2, 3}));
}

// Both record files go through the same bitRecord buffer, so a read replaces everything the other
// file left there.
TEST_F(SaveFilesTest, BitRecordsAreSixteenLittleEndianBytes) {
  const uint32_t words[4] = {0x00000001u, 0x80000000u, 0x12345678u, 0u};
  std::memcpy(FileOperation::bitRecord, words, sizeof words);
  ASSERT_TRUE(FileOperation::writeBitRecord("achievements"));
  EXPECT_EQ(filetest::readFile(folder / "achievements"), le32({1, 0x80000000ll, 0x12345678, 0}));

  filetest::writeFile(folder / "missionunlock", le32({0x1e, 0, 0, 0}));
  FileOperation::readBitRecord("achievements");
  EXPECT_EQ(FileOperation::bitRecord[2], 0x12345678u);
  FileOperation::readBitRecord("missionunlock");  // only the latter's bits remain
  EXPECT_EQ(FileOperation::bitRecord[0], 0x1eu);
  EXPECT_EQ(FileOperation::bitRecord[1], 0u);
  EXPECT_EQ(FileOperation::bitRecord[2], 0u);

  // With 15 of the 16 bytes present, even the three complete words must not be loaded.
  filetest::writeFile(folder / "missionunlock", le32({7, 7, 7}).substr(0, 15));  // short
  FileOperation::readBitRecord("missionunlock");
  for (uint32_t w : FileOperation::bitRecord) EXPECT_EQ(w, 0u);
}

// The first word is the count and the values follow. Counts outside 0 to 40 and files with fewer
// values than announced load nothing at all: a count of 3 followed by two values leaves every slot
// at 0.
TEST_F(SaveFilesTest, ProgressLoadsItsCountOfValuesAndWritesFortyOnce) {
  struct Case {
    const char *what;
    std::string file;
    int loaded;  // slots expected to hold 100 + i
  } cases[] = {
      {"ten values", le32({10, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109}), 10},
      {"one value", le32({1, 100}), 1},
      {"count 0", le32({0, 100}), 0},
      {"count 41", le32({41, 100, 101}), 0},
      {"negative count", le32({-1, 100}), 0},
      {"fewer values than the count", le32({3, 100, 101}), 0},
      {"no count", std::string("\x05\x00", 2), 0},
  };
  for (const Case &c : cases) {
    filetest::writeFile(folder / "FOP_PROGRESS", c.file);
    FileOperation::resetForTesting();
    FileOperation::readProgress();
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(FileOperation::progressValues[i], i < c.loaded ? 100 + i : 0) << c.what << " slot " << i;
    }
  }
  filetest::writeFile(folder / "FOP_PROGRESS", le32({2, 5, 6}));
  FileOperation::resetForTesting();
  FileOperation::readProgress();
  filetest::writeFile(folder / "FOP_PROGRESS", le32({1, 9}));
  FileOperation::readProgress();  // read once per process, then kept
  EXPECT_EQ(FileOperation::progressValues[0], 5);
  // Sets the last slot, to show that all forty are written although the file read had only two.
  FileOperation::progressValues[39] = -3;
  ASSERT_TRUE(FileOperation::writeProgress());
  std::string expected = le32({40, 5, 6});
  // The count 40, then 5 and 6, 37 zeroes and -3: 2 + 37 + 1 gives the forty values.
  expected += std::string(4 * 37, '\0') + le32({-3});
  EXPECT_EQ(filetest::readFile(folder / "FOP_PROGRESS"), expected);
}

TEST_F(SaveFilesTest, SaveHighScoreOverwritesOneSlotAndIgnoresOthers) {
  filetest::writeFile(folder / "highscores", le32({10, 20, 30, 40, 50, 60, 70, 80}));
  // The buffer still holds the pattern from SetUp, so the other seven scores can survive only if
  // the file is read before it is written back.
  FileOperation::saveHighScore(5, 2);  // lower than the stored one: still written
  EXPECT_EQ(filetest::readFile(folder / "highscores"), le32({10, 20, 5, 40, 50, 60, 70, 80}));
  FileOperation::saveHighScore(-7, 7);
  EXPECT_EQ(filetest::readFile(folder / "highscores"), le32({10, 20, 5, 40, 50, 60, 70, -7}));
  // Indices outside 0 to 7 neither change the file nor submit a score. The last one is the
  // smallest int, written as a difference because 2147483648 does not fit an int.
  for (int index : {-1, 8, 1000, -2147483647 - 1}) FileOperation::saveHighScore(999, index);
  EXPECT_EQ(filetest::readFile(folder / "highscores"), le32({10, 20, 5, 40, 50, 60, 70, -7}));
  // saveHighScore takes the score first, while the submit hook gets the index first.
  EXPECT_EQ(submitted, (std::vector<std::pair<int, int>>{{2, 5}, {7, -7}}));
  FileOperation::readHighScores();
  EXPECT_EQ(FileOperation::highScores[2], 5);

  filetest::writeFile(folder / "highscores", le32({1, 2, 3, 4, 5, 6, 7}));  // 28 bytes: short
  FileOperation::readHighScores();
  for (int32_t s : FileOperation::highScores) EXPECT_EQ(s, 0);
}

TEST_F(SaveFilesTest, WritesLeaveNoTemporaryFileAndAFailedWriteKeepsTheOldFile) {
  filetest::writeFile(folder / "highscores", le32({1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_TRUE(FileOperation::writeBitRecord("achievements"));
  ASSERT_TRUE(FileOperation::writeProgress());
  EXPECT_EQ(listFolder(folder.dir.path()), (std::set<std::string>{"achievements", "FOP_PROGRESS", "highscores"}));

  // The size limit applies to a whole process, so it is set in a child and the test runner stays
  // unaffected.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A disk that is full after 8 bytes of a file.
    signal(SIGXFSZ, SIG_IGN);
    // Eight scores need 32 bytes, so the write goes past the limit. With SIGXFSZ ignored it
    // returns an error instead of ending the child.
    struct rlimit limit = {8, 8};
    setrlimit(RLIMIT_FSIZE, &limit);
    FileOperation::readHighScores();
    FileOperation::highScores[0] = 999;
    // _exit skips the destructors and exit handlers inherited from the parent. Status 0 means that
    // the write reported its failure, as it should.
    _exit(FileOperation::writeHighScores() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells a normal exit from a death by signal, for which the exit status would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // All eight old scores are intact, so new content cannot have been written over the old file in
  // place.
  EXPECT_EQ(filetest::readFile(folder / "highscores"), le32({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(listFolder(folder.dir.path()), (std::set<std::string>{"achievements", "FOP_PROGRESS", "highscores"}));
}

}  // namespace
