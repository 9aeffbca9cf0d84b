/*
 * Checks how KesFileUtilsLinux turns paths into names, picks the writable folder and reads files
 * from an archive before the loose ones. The first two tests call static functions with plain
 * strings, while the next two set XDG_DATA_HOME and check the real object, alone and installed as
 * cocos2d's shared utils. The remaining tests use the ArchiveTest fixture, whose temp folder acts
 * as the program's root and whose CountingUtils reports each archive access. Environment
 * variables, installed services and the root directory are process-wide, so tests that change them
 * work with their own temp folder.
 */
#include "Cocos2DX/common/KesFileUtilsLinux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Emulator/ResourcePaths.h"
#include "platform/cocos/EngineSeam.h"
#include "tests/platform/cocos/FileTestSupport.h"

namespace {

// The cut falls where path and root first differ. "/gamex/a.png" agrees with "/game/" for five
// characters and differs at index 5, which leaves "x/a.png".
TEST(KesFileUtils, RelativeToRootCutsTheRootOrTheMatchingHead) {
  struct Case {
    const char *path;
    const char *expected;
  } cases[] = {
      {"/game/resources/a.png", "resources/a.png"},
      {"/game/a.png", "a.png"},
      {"/game//resources/a.png", "resources/a.png"},  // slashes after the root are skipped
      {"/other/a.png", "other/a.png"},                // differs after the first '/'
      {"/gamex/a.png", "x/a.png"},                    // the walked part is cut
      {"/GAME/a.png", "GAME/a.png"},                  // compared case-sensitively
      {"images/a.png", "images/a.png"},               // a difference at index 0 cuts nothing
      {"Config.xml", "Config.xml"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(KesFileUtilsLinux::relativeToRoot(c.path, "/game/"), c.expected) << c.path;
}

// Both environment values come in as arguments, with nullptr for an unset variable. An absolute
// data home wins, then .local/share below an absolute home, then the program's own folder. A
// program path without a folder gives an empty string even when the data home is usable.
TEST(KesFileUtils, WritableFolderFollowsTheDataHomeAndTheProgramsName) {
  struct Case {
    const char *exe;
    const char *dataHome;
    const char *home;
    const char *expected;
  } cases[] = {
      {"/opt/bk/brkvey", "/data", "/home/u", "/data/brkvey/"},
      {"/opt/bk/brkvey", "/data/", "/home/u", "/data/brkvey/"},
      {"/opt/bk/brkvey.bin", "/data", nullptr, "/data/brkvey/"},        // up to the last '.'
      {"/opt/bk/game.v2.run", "/data", nullptr, "/data/game.v2/"},
      {"/opt/bk/brkvey", nullptr, "/home/u", "/home/u/.local/share/brkvey/"},
      {"/opt/bk/brkvey", "relative/data", "/home/u", "/home/u/.local/share/brkvey/"},  // only absolute
      {"/opt/bk/brkvey", "", "/home/u/", "/home/u/.local/share/brkvey/"},
      {"/opt/bk/brkvey", nullptr, nullptr, "/opt/bk/"},                 // the program's folder
      {"/opt/bk/brkvey", "", "relative", "/opt/bk/"},
      {"brkvey", "/data", "/home/u", ""},                              // no folder: nothing
  };
  for (const Case &c : cases) {
    // Streaming a null const char * is not allowed, so an unset variable is printed as "-".
    EXPECT_EQ(KesFileUtilsLinux::writableFolderFor(c.exe, c.dataHome, c.home), c.expected)
        << c.exe << " " << (c.dataHome ? c.dataHome : "-") << " " << (c.home ? c.home : "-");
  }
}

TEST(KesFileUtils, WritablePathIsCreatedUnderTheDataHome) {
  filetest::TempFolder dir;
  // Neither deep nor deep/share has been made here, so getWritablePath has to create several
  // levels at once.
  setenv("XDG_DATA_HOME", (dir / "deep/share").c_str(), 1);
  KesFileUtilsLinux utils;
  const std::string path = utils.getWritablePath();
  EXPECT_EQ(path, dir / "deep/share/kes_common_tests/");
  EXPECT_TRUE(filetest::exists(path));
  // The second call finds the folder already there and must still return the same path.
  EXPECT_EQ(utils.getWritablePath(), path);
  unsetenv("XDG_DATA_HOME");
}

// The variable stays set until the services and the shared utils are gone, so the writable paths
// looked up here all lie inside dir.
TEST(KesFileUtils, InstallReplacesThePlainUtilsOnceAndServesTheRuntime) {
  filetest::TempFolder dir;
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  KesFileUtilsLinux *first = KesFileUtilsLinux::install();
  EXPECT_EQ(cocos2d::CCFileUtils::sharedFileUtils(), first);
  EXPECT_EQ(KesFileUtilsLinux::install(), first);
  EXPECT_EQ(first->getDefaultResourceRootPath(), KesFileUtilsLinux::rootDirectory());
  // The runtime's writable folder is no longer the stand-in's "./".
  EXPECT_EQ(engine::services().writablePath(), dir / "kes_common_tests/");
  // The buffer belongs to the caller and is released with free, not delete[].
  char *save = ResourcePaths::writableFile("save_state");
  EXPECT_EQ(std::string(save), dir / "kes_common_tests/save_state");
  std::free(save);
  // Services and shared utils outlive the test unless removed, and later tests would then get this
  // test's writable folder.
  engine::installServices(nullptr);
  cocos2d::CCFileUtils::purgeFileUtils();
  unsetenv("XDG_DATA_HOME");
}

// Counts how often the archive is opened.
class CountingUtils : public KesFileUtilsLinux {
 public:
  // Counts attempts, not successes: a lookup that finds no archive or no entry still raises opens
  // and replaces lastEntry.
  unsigned char *getFileDataFromZip(const char *zip, const char *name, unsigned long *size) override {
    ++opens;
    lastEntry = name;
    return KesFileUtilsLinux::getFileDataFromZip(zip, name, size);
  }
  int opens = 0;
  std::string lastEntry;
};

// a.png exists loose and archived with different text, so the text read shows its source;
// loose.png is only loose and bare.png only archived. SetUp writes no archive, so each test
// decides whether there is one.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is a static setting shared by all instances, so it is pointed at this test's folder
    // before the utils are initialised.
    KesFileUtilsLinux::setRootDirectory(dir.path());
    utils.init();
    utils.setSearchPaths({"resources"});
    utils.archivePath = dir / KesFileUtilsLinux::kArchiveName;
    filetest::writeFile(dir / "resources/images/a.png", "loose a");
    filetest::writeFile(dir / "resources/images/loose.png", "loose only");
    filetest::writeFile(dir / "UserDefault.xml", "loose settings");
  }
  void writeArchive() {
    // ASSERT_TRUE needs a void function and on failure leaves only this helper; the calling test
    // runs on.
    ASSERT_TRUE(filetest::writeZip(utils.archivePath, {{"resources/images/a.png", "archived a", true},
                                                       {"bare.png", "archived bare", false},
                                                       {"UserDefault.xml", "archived settings", false}}));
  }
  // The buffer comes from new[] and is owned here. A null result becomes "<null>", which keeps an
  // absent file apart from an empty one.
  std::string read(const char *name) {
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(utils.getFileData(name, "rb", &size));
    return data ? std::string(reinterpret_cast<char *>(data.get()), size) : "<null>";
  }
  filetest::TempFolder dir;
  CountingUtils utils;
};

TEST_F(ArchiveTest, TheArchiveComesFirstThenTheLooseFile) {
  writeArchive();
  EXPECT_EQ(read("images/a.png"), "archived a");
  EXPECT_EQ(utils.lastEntry, "resources/images/a.png");  // found loose under "resources"
  EXPECT_EQ(read("bare.png"), "archived bare");
  EXPECT_EQ(utils.lastEntry, "bare.png");  // only in the archive: the name as asked
  EXPECT_EQ(read("images/loose.png"), "loose only");
  EXPECT_EQ(read("images/none.png"), "<null>");
}

// The count goes 1 for the first loose.png, stays 1 for its two repeats, then rises by one for
// each a.png read, giving 3. The remembered name is the full path below the root, not the name as
// asked.
TEST_F(ArchiveTest, ANameTheArchiveLacksIsSearchedThereOncePerRun) {
  writeArchive();
  EXPECT_EQ(read("images/loose.png"), "loose only");
  EXPECT_EQ(utils.opens, 1);
  EXPECT_EQ(read("images/loose.png"), "loose only");
  EXPECT_EQ(read("images/loose.png"), "loose only");
  EXPECT_EQ(utils.opens, 1);
  EXPECT_EQ(utils.absentNames.count(dir / "resources/images/loose.png"), 1u);
  EXPECT_EQ(read("images/a.png"), "archived a");  // found names are asked each time
  EXPECT_EQ(read("images/a.png"), "archived a");
  EXPECT_EQ(utils.opens, 3);
}

// The second name has a folder before and a suffix after UserDefault.xml, and it too must not lead
// to an archive access.
TEST_F(ArchiveTest, TheSettingsFileIsNeverReadFromTheArchive) {
  writeArchive();
  for (const char *name : {"UserDefault.xml", "old/UserDefault.xml.bad"}) {
    read(name);
  }
  EXPECT_EQ(read("UserDefault.xml"), "loose settings");
  EXPECT_EQ(utils.opens, 0);
}

TEST_F(ArchiveTest, AMissingOrCorruptArchiveFallsBackToLooseFiles) {
  EXPECT_EQ(read("images/a.png"), "loose a");  // no archive at all
  // The text starts with the zip signature, so the content has to be rejected further in. The
  // space after \x04 also ends the hex escape; a "b" there would be taken as another digit.
  filetest::writeFile(utils.archivePath, "PK\x03\x04 but nothing that a reader could use");
  // This name was not read earlier in the test, so no remembered absence can keep the corrupt
  // archive from being tried.
  EXPECT_EQ(read("images/loose.png"), "loose only");
  utils.archivePath.clear();  // no archive configured: never opened
  const int before = utils.opens;
  EXPECT_EQ(read("images/a.png"), "loose a");
  EXPECT_EQ(utils.opens, before);
}

// The search paths play no part here: "images/a.png" is false although getFileData finds it
// through "resources". An empty name is false even though the root folder exists.
TEST_F(ArchiveTest, ExistenceIsCheckedBelowTheRoot) {
  EXPECT_TRUE(utils.isFileExist("resources/images/a.png"));
  EXPECT_TRUE(utils.isFileExist(dir / "resources/images/a.png"));
  EXPECT_FALSE(utils.isFileExist("images/a.png"));
  EXPECT_FALSE(utils.isFileExist(""));
  EXPECT_TRUE(utils.isAbsolutePath("/x"));
  EXPECT_FALSE(utils.isAbsolutePath("x/"));
}

// The second read of loose.png adds no line, so each name is logged once, in the order of first
// use.
TEST_F(ArchiveTest, TheAccessLogRecordsNamesRelativeToTheRoot) {
  utils.logPath = dir / "access.log";
  read("images/a.png");
  read("images/loose.png");
  read("images/loose.png");
  EXPECT_EQ(filetest::readFile(utils.logPath), "resources/images/a.png\nresources/images/loose.png\n");
}

}  // namespace
