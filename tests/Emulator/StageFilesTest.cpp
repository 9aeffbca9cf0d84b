// Every prepared stage file of the title demo set loads into the board with
// this title's hooks, and a stage started from it runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Emulator/BrakkaVeyHooks.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/FrameDriver.h"

namespace {

// Boots the board once on the title demo set, then loads each prepared snapshot into that same
// machine in turn and runs ten frames from it. The names are relative paths, so the test has to
// work from inside this folder.
const std::string kFolder = std::string(TAVRIL_BINARY_DIR) + "/title_demo";

// A file that cannot be opened gives an empty vector, just as an empty file does; the caller's
// check on empty() catches both.
std::vector<uint8_t> readFile(const std::string &path) {
  std::vector<uint8_t> bytes;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

TEST(StageFiles, EveryPreparedStageLoadsAndRuns) {
  if (!std::filesystem::exists(kFolder + "/resources/game/brkvey_stage_1"))
    GTEST_SKIP() << "the title demo set and its stages are built with the target title_demo_romset";
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(kFolder);
  tavril_title_hooks = &brkvey_title_hooks;
  tavril_machine_init("brkvey", 44100);
  tavril_run_frame(false, false);
  // Eleven snapshots in all: this one, plus a single and a multi file for each of the stages 1 to
  // 5.
  std::vector<std::string> files = {"brkvey_howtoplay"};
  for (int stage = 1; stage <= 5; ++stage) {
    files.push_back("resources/game/brkvey_stage_" + std::to_string(stage));
    files.push_back("resources/game/brkvey_multi_stage_" + std::to_string(stage));
  }
  for (const std::string &file : files) {
    const std::vector<uint8_t> bytes = readFile(file);
    ASSERT_FALSE(bytes.empty()) << file;
    EXPECT_TRUE(tavril_load_state(bytes.data(), static_cast<int>(bytes.size()), true)) << file;
    tavril_run_frames(10);
  }
  tavril_title_hooks = nullptr;
  std::filesystem::current_path(previous);
}

}  // namespace
