/*
 * Runs the file utilities against real files in a temporary folder: path lookup, whole-file reads,
 * zip entries and ownership of the shared instance. The fixture makes the folder its resource
 * root, so relative names resolve inside it. Tests write their input with the filetest helpers,
 * read it back through utils and compare strings, with "<null>" standing for a null buffer. The
 * last test skips the fixture and works on the process-wide instance, which it purges at the end.
 */
#include "platform/cocos/support/CCFileUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/platform/cocos/FileTestSupport.h"

USING_NS_CC;

namespace {

class Utils : public CCFileUtils {};

// Owns the buffer from here on: it is released with delete[] after the bytes are copied out. The
// explicit size keeps embedded zero bytes, and null gives "<null>" so that it differs from an
// empty string.
std::string take(unsigned char *data, unsigned long size) {
  std::unique_ptr<unsigned char[]> owned(data);
  return data ? std::string(reinterpret_cast<char *>(data), size) : std::string("<null>");
}

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    utils.setDefaultResourceRootPath(dir.path());
    utils.init();
  }
  std::string zipRead(const std::string &zip, const char *name) {
    // Starts at a wrong value on purpose: a failed read has to set the size to 0, and one that
    // left it alone would still show 99.
    unsigned long size = 99;
    unsigned char *data = utils.getFileDataFromZip(zip.c_str(), name, &size);
    if (!data) {
      EXPECT_EQ(size, 0u);
    }
    return take(data, size);
  }
  filetest::TempFolder dir;
  Utils utils;
};

TEST_F(FileUtilsTest, FullPathSearchesThePathsInOrderThenAnswersTheName) {
  // Here a.png exists in both places and b.png only at the root, so the first shows which path
  // wins and the second that the search goes on after a miss.
  filetest::writeFile(dir / "resources/images/a.png", "in resources");
  filetest::writeFile(dir / "images/a.png", "at the root");
  filetest::writeFile(dir / "images/b.png", "only at the root");
  utils.setSearchPaths({"resources"});
  // One path was set but two come back: "resources" placed under the root with a slash added, then
  // the root itself, searched last.
  ASSERT_EQ(utils.getSearchPaths().size(), 2u);
  EXPECT_EQ(utils.getSearchPaths()[0], dir / "resources/");
  EXPECT_EQ(utils.getSearchPaths()[1], dir.path());

  // A name that isn't found comes back unchanged, not as an empty string.
  struct Case {
    const char *name;
    std::string expected;
  } cases[] = {
      {"images/a.png", dir / "resources/images/a.png"},
      {"images/b.png", dir / "images/b.png"},
      {"images/missing.png", "images/missing.png"},
      {"images", "images"},  // a folder is not a file
      {"/etc/hostname-not-searched", "/etc/hostname-not-searched"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(utils.fullPathForFilename(c.name), c.expected) << c.name;
}

TEST_F(FileUtilsTest, GetFileDataReadsWholeFilesAndNothingForMissingOrEmptyOnes) {
  // The length is given because a plain literal would stop at the zero byte and write only "a".
  filetest::writeFile(dir / "data.bin", std::string("a\0b", 3));
  filetest::writeFile(dir / "empty", "");
  auto read = [&](const char *name) {
    unsigned long size = 99;
    unsigned char *data = utils.getFileData(name, "rb", &size);
    if (!data) {
      EXPECT_EQ(size, 0u) << (name ? name : "null");
    }
    return take(data, size);
  };
  EXPECT_EQ(read("data.bin"), std::string("a\0b", 3));
  EXPECT_EQ(read((dir / "data.bin").c_str()), std::string("a\0b", 3));
  EXPECT_EQ(read("missing"), "<null>");
  // An empty file reads like a missing one: null, with size 0.
  EXPECT_EQ(read("empty"), "<null>");
  EXPECT_EQ(read(nullptr), "<null>");
}

TEST_F(FileUtilsTest, ZipReaderReadsStoredAndDeflatedEntriesByExactName) {
  // So many equal bytes deflate to a small fraction of their length, so the read must produce far
  // more than the archive holds for the entry.
  const std::string big(100000, 'z');
  ASSERT_TRUE(filetest::writeZip(dir / "datas", {{"stored.txt", "plain bytes", false},
                                                 {"dir/deflated.txt", big, true},
                                                 {"Case.txt", "upper", true}}));
  EXPECT_EQ(zipRead(dir / "datas", "stored.txt"), "plain bytes");
  EXPECT_EQ(zipRead(dir / "datas", "dir/deflated.txt"), big);
  EXPECT_EQ(zipRead(dir / "datas", "Case.txt"), "upper");
  EXPECT_EQ(zipRead(dir / "datas", "case.txt"), "<null>");  // names compare case-sensitively
  EXPECT_EQ(zipRead(dir / "datas", "missing"), "<null>");
  EXPECT_EQ(zipRead(dir / "datas", ""), "<null>");
  EXPECT_EQ(zipRead(dir / "datas", (std::string(300, 'd') + "/stored.txt").c_str()), "<null>");  // too long: absent
  EXPECT_EQ(zipRead(dir / "nothing-here", "stored.txt"), "<null>");
  filetest::writeFile(dir / "garbage", "this is not an archive at all, just text");
  EXPECT_EQ(zipRead(dir / "garbage", "stored.txt"), "<null>");
}

TEST_F(FileUtilsTest, ZipReaderDoesNotTrustDeclaredSizesOrData) {
  ASSERT_TRUE(filetest::writeZip(dir / "good", {{"entry", "0123456789abcdef", false}}));
  const std::string good = filetest::readFile(dir / "good");
  // Position of the entry's record in the zip's central directory; the declared uncompressed size
  // sits 24 bytes into it.
  const size_t central = filetest::centralRecord(good);
  ASSERT_NE(central, std::string::npos);

  // The entry really holds 16 bytes, so 26 claims ten too many and 4 twelve too few. Each must
  // give null, not a padded or shortened result.
  struct Case {
    const char *what;
    size_t offset;  // 0: flip a data byte instead
    uint32_t value;
  } cases[] = {
      {"declared size larger than the data", central + 24, 26},
      {"declared size beyond the cap", central + 24, 0x7fffffff},
      {"declared size smaller than the data", central + 24, 4},
      {"data that fails the CRC", 0, 0},
  };
  for (const Case &c : cases) {
    // Every case damages a new copy, so only one thing is wrong at a time.
    std::string bad = good;
    if (c.offset) {
      filetest::putLE32(bad, c.offset, c.value);
    } else {
      // The entry is stored uncompressed, so its text can be found in the archive. Turning the '3'
      // into 'X' keeps the length right while the recorded CRC no longer matches.
      const size_t at = bad.find("0123456789abcdef");
      ASSERT_NE(at, std::string::npos);
      bad[at + 3] = 'X';
    }
    filetest::writeFile(dir / "bad", bad);
    EXPECT_EQ(zipRead(dir / "bad", "entry"), "<null>") << c.what;
  }
  // The undamaged archive still reads, so the nulls above come from the edits and not from the
  // set-up.
  EXPECT_EQ(zipRead(dir / "good", "entry"), "0123456789abcdef");
}

TEST_F(FileUtilsTest, AbsolutePathsStartWithASlash) {
  struct Case {
    const char *path;
    bool absolute;
  } cases[] = {{"/", true}, {"/a/b", true}, {"a/b", false}, {"", false}, {"./a", false}, {"C:\\x", false}};
  for (const Case &c : cases) EXPECT_EQ(utils.isAbsolutePath(c.path), c.absolute) << c.path;
  // Existence checks accept a name relative to the root as well as a full path.
  filetest::writeFile(dir / "here.txt", "x");
  EXPECT_TRUE(utils.isFileExist("here.txt"));
  EXPECT_TRUE(utils.isFileExist(dir / "here.txt"));
  EXPECT_FALSE(utils.isFileExist("there.txt"));
  EXPECT_FALSE(utils.isFileExist(""));
}

TEST(FileUtilsShared, ReplacingTheSharedInstanceDeletesTheOldOne) {
  // Counts its own deletions in the test's variable, which must outlive every instance because
  // only a reference is held.
  struct Counted : CCFileUtils {
    explicit Counted(int &deaths) : deaths_(deaths) {}
    ~Counted() override { ++deaths_; }
    int &deaths_;
  };
  int deaths = 0;
  auto *first = new Counted(deaths);
  CCFileUtils::setSharedFileUtils(first);
  EXPECT_EQ(CCFileUtils::sharedFileUtils(), first);
  CCFileUtils::setSharedFileUtils(first);  // the same object again is kept
  EXPECT_EQ(deaths, 0);
  // The shared slot owns its object: replacing it deletes the first instance (deaths 1), and the
  // purge below deletes the second (deaths 2).
  CCFileUtils::setSharedFileUtils(new Counted(deaths));
  EXPECT_EQ(deaths, 1);
  CCFileUtils::purgeFileUtils();
  EXPECT_EQ(deaths, 2);
  EXPECT_NE(CCFileUtils::sharedFileUtils(), nullptr);  // a plain one is made on demand
  // Drops the instance made on demand just above, so later tests don't inherit it.
  CCFileUtils::purgeFileUtils();
}

}  // namespace
