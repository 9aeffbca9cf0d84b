/*
 * Checks that paths are built by plain joining of a folder and a name, with no separator added or
 * removed. Game files use the base folder that initGamePath sets, so those tests call it first.
 * Writable files take their folder from the installed engine services, which the last test
 * replaces for each case and then resets. Results pass through take, which frees them.
 */
#include "Emulator/ResourcePaths.h"
#include "platform/cocos/EngineSeam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The caller owns the returned buffer and must release it with free, so the text is copied out
// first. The pointer must not be null.
std::string take(char *p) {
  std::string s(p);
  std::free(p);
  return s;
}

TEST(ResourcePaths, GameFileJoinsBaseAndNameWithoutSeparator) {
  ResourcePaths::initGamePath();
  EXPECT_EQ(take(ResourcePaths::gameFile("brkvey_tiles")), "resources/game/brkvey_tiles");
  EXPECT_EQ(take(ResourcePaths::gameFile("")), "resources/game/");
  EXPECT_EQ(take(ResourcePaths::gameFile("default.vsh")), "resources/game/default.vsh");
}

TEST(ResourcePaths, GameFileKeepsTheNameAsGiven) {
  ResourcePaths::initGamePath();
  ResourcePaths::initGamePath();  // a second initialisation does not double the separator
  EXPECT_EQ(take(ResourcePaths::gameFile("brkvey_adpcm")), "resources/game/brkvey_adpcm");
  EXPECT_EQ(take(ResourcePaths::gameFile("/abs")), "resources/game//abs");
  EXPECT_EQ(take(ResourcePaths::gameFile("sub/dir.fsh")), "resources/game/sub/dir.fsh");
  // A null name counts as an empty one and gives the bare folder.
  EXPECT_EQ(take(ResourcePaths::gameFile(nullptr)), "resources/game/");
  // With the 15-character folder in front, the result has 4111 characters, too many for a fixed
  // 4096-byte buffer.
  const std::string longName(4096, 'x');
  EXPECT_EQ(take(ResourcePaths::gameFile(longName.c_str())), "resources/game/" + longName);
}

class WritableFolder : public engine::DefaultEngineServices {
 public:
  explicit WritableFolder(std::string path) : path_(std::move(path)) {}
  std::string writablePath() override { return path_; }

 private:
  std::string path_;
};

TEST(ResourcePaths, WritablePathsComeFromTheEngineAndAddNoSeparator) {
  struct Case {
    const char *folder;
    const char *name;
    const char *file;
  };
  const Case cases[] = {
      {"/home/u/.local/share/brkvey/", "UserDefault.xml", "/home/u/.local/share/brkvey/UserDefault.xml"},
      {"C:\\Users\\u\\", "highscores", "C:\\Users\\u\\highscores"},
      {"/no/separator", "achievements", "/no/separatorachievements"},
      {"", "crash.dmp", "crash.dmp"},
      {"/w/", "", "/w/"},
  };
  for (const Case &c : cases) {
    WritableFolder folder(c.folder);
    engine::installServices(&folder);
    EXPECT_EQ(take(ResourcePaths::writablePath()), c.folder);
    EXPECT_EQ(take(ResourcePaths::writableFile(c.name)), c.file);
    // The services are installed by pointer to a local object, so they are reset before it is
    // destroyed. The checks above use EXPECT, which carries on after a failure, so this line is
    // still reached.
    engine::installServices(nullptr);
  }
  // The stand-in answers the current directory.
  EXPECT_EQ(take(ResourcePaths::writableFile("save_state")), "./save_state");
}

}  // namespace
