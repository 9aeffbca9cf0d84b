#include "Emulator/ResourcePaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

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

}  // namespace
