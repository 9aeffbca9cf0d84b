// Saved-state files: a save replaces the previous file whole or not at all,
// and a read checks the size before it allocates.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Emulator/StateFile.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed);
  return v;
}

// In a child process: limit the size of files this process writes (the
// limit's signal kills it, or, ignored, makes the write fail) and save.
[[noreturn]] void saveUnderAFileSizeLimit(const std::string &path, const std::vector<uint8_t> &bytes,
                                          bool ignoreSignal) {
  if (ignoreSignal) std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{100000, 100000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const bool written = StateFile::writeReplacing(path.c_str(), bytes.data(), bytes.size());
  std::_Exit(written ? 1 : 7);
}

std::vector<uint8_t> contents(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct StateFileTest : ::testing::Test {
  fs::path folder;
  fs::path file;
  void SetUp() override {
    folder = fs::path(TAVRIL_BINARY_DIR) / ("state_file_test_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = folder / "save_state";
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path temporary() const { return fs::path(file.string() + ".tmp"); }
};

TEST_F(StateFileTest, ASaveReplacesTheFileAndLeavesNoTemporaryFile) {
  const auto first = pattern(300000, 1), second = pattern(1000, 2);
  ASSERT_TRUE(StateFile::writeReplacing(file.c_str(), first.data(), first.size()));
  EXPECT_EQ(contents(file), first);
  ASSERT_TRUE(StateFile::writeReplacing(file.c_str(), second.data(), second.size()));
  EXPECT_EQ(contents(file), second);
  EXPECT_FALSE(fs::exists(temporary()));
  // A folder that does not exist: nothing written, reported.
  EXPECT_FALSE(StateFile::writeReplacing((folder / "missing" / "save_state").c_str(), second.data(), second.size()));
}

// The process is killed in the middle of writing the new save (the file-size
// limit sends its signal once the limit is reached): the previous save stays
// whole, and the next save succeeds over what the killed one left.
TEST_F(StateFileTest, ASaveInterruptedByAKilledProcessKeepsThePreviousSave) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto previous = pattern(300000, 3), next = pattern(300000, 4);
  ASSERT_TRUE(StateFile::writeReplacing(file.c_str(), previous.data(), previous.size()));
  const std::string path = file.string();
  EXPECT_EXIT(saveUnderAFileSizeLimit(path, next, false), ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(contents(file), previous);
  ASSERT_TRUE(StateFile::writeReplacing(file.c_str(), next.data(), next.size()));
  EXPECT_EQ(contents(file), next);
}

// The disk fills up during the write (the same limit, its signal ignored: the
// write fails): the save reports failure, keeps the previous file and removes
// its temporary file.
TEST_F(StateFileTest, ASaveThatCannotBeWrittenWholeFailsAndKeepsThePreviousSave) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto previous = pattern(300000, 5), next = pattern(300000, 6);
  ASSERT_TRUE(StateFile::writeReplacing(file.c_str(), previous.data(), previous.size()));
  const std::string path = file.string();
  EXPECT_EXIT(saveUnderAFileSizeLimit(path, next, true), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(contents(file), previous);
  EXPECT_FALSE(fs::exists(temporary()));
}

TEST_F(StateFileTest, ReadsCheckKindAndSizeFirst) {
  const auto bytes = pattern(5000, 7);
  ASSERT_TRUE(StateFile::writeReplacing(file.c_str(), bytes.data(), bytes.size()));
  const fs::path empty = folder / "empty";
  { std::ofstream touch(empty); }
  const struct {
    const char *what;
    std::string path;
    size_t maxBytes;
    StateFile::ReadResult result;
    size_t length;
  } cases[] = {
      {"whole", file.string(), 5000, StateFile::ReadResult::Ok, 5000},
      {"one byte over the bound", file.string(), 4999, StateFile::ReadResult::TooLarge, 0},
      {"empty", empty.string(), 10, StateFile::ReadResult::Ok, 0},
      {"missing", (folder / "nothing").string(), 10, StateFile::ReadResult::CannotOpen, 0},
      {"a folder", folder.string(), 1u << 30, StateFile::ReadResult::CannotOpen, 0},
      {"a device", "/dev/zero", 1u << 30, StateFile::ReadResult::CannotOpen, 0},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> out(3, 0xEE);
    EXPECT_EQ(StateFile::readWhole(c.path.c_str(), c.maxBytes, out), c.result) << c.what;
    EXPECT_EQ(out.size(), c.length) << c.what;
  }
  std::vector<uint8_t> out;
  ASSERT_EQ(StateFile::readWhole(file.c_str(), 5000, out), StateFile::ReadResult::Ok);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(StateFile::readWhole(nullptr, 10, out), StateFile::ReadResult::CannotOpen);
}

}  // namespace
