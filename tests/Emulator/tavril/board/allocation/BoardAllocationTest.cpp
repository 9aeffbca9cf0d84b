// A frame (with sound handed over, produced only, or none; a fast-forward), a
// snapshot save and a plain snapshot load allocate nothing: an online match
// runs several of each inside one displayed frame. Checked on the demo and
// the stress ROM sets with a counting global allocator, not by time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/EmulatorSettings.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "tests/Emulator/tavril/board/allocation/CountingAllocator.h"

namespace {

struct RomSetCase {
  const char *name;
  const char *folder;  // under the build tree
};

const RomSetCase kSets[] = {{"demo", "demo"}, {"stress", "stress"}};

std::vector<int16_t> g_pulled(1 << 16);

// The host's side of the ring, outside the counted calls.
void drainAudio() {
  AudioSystem<short> &audio = audioSystem();
  const int n = audio.bufferedSamples() & ~1;
  if (n > 0) audio.pullSamples(g_pulled.data(), std::min(n, int(g_pulled.size())));
}

class BoardAllocationTest : public ::testing::TestWithParam<RomSetCase> {
 protected:
  void SetUp() override {
    const std::string folder = std::string(TAVRIL_BINARY_DIR) + "/" + GetParam().folder;
    ASSERT_TRUE(std::filesystem::exists(folder + "/resources/game/brkvey_game_m68k"))
        << "the ROM sets are built with the targets demo_romset and stress_romset";
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    tavril_title_hooks = nullptr;
    tavril_machine_init("brkvey", EmulatorSettings::instance().outputSampleRate);
    std::filesystem::current_path(previous);
    // The process's first frame call starts the host stream; the first frames
    // with sound allocate the board's one sample buffer.
    tavril_run_frame(false, false);
    for (int i = 0; i < 3; ++i) {
      tavril_run_frame(true, true);
      drainAudio();
    }
    buffer_.assign(TAVRIL_STATE_BUFFER_BYTES, 0);
  }

  std::vector<uint8_t> buffer_;
};

TEST_P(BoardAllocationTest, FramesAllocateNothing) {
  struct {
    const char *what;
    void (*run)();
  } const frames[] = {
      {"frame with sound handed to the host", [] { tavril_run_frame(true, true); }},
      {"frame with sound produced, not handed over", [] { tavril_run_frame(true, false); }},
      {"frame without sound", [] { tavril_run_frame(false, false); }},
      {"fast-forward of 3 frames", [] { tavril_run_frames(3); }},
  };
  for (const auto &f : frames) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      counting_allocator::start();
      f.run();
      const int64_t allocations = counting_allocator::stop();
      drainAudio();
      EXPECT_EQ(allocations, 0) << f.what;
    }
  }
}

TEST_P(BoardAllocationTest, PlainSaveAndLoadAllocateNothing) {
  for (int repeat = 0; repeat < 3; ++repeat) {
    int size = int(buffer_.size());
    counting_allocator::start();
    const bool saved = tavril_save_state(buffer_.data(), &size, false);
    const int64_t saveAllocations = counting_allocator::stop();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saveAllocations, 0);

    tavril_run_frame(true, false);
    counting_allocator::start();
    const bool loaded = tavril_load_state(buffer_.data(), size, false);
    const int64_t loadAllocations = counting_allocator::stop();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loadAllocations, 0);
  }
}

// The counter itself sees what the board would do wrong.
TEST(CountingAllocator, CountsEveryForm) {
  counting_allocator::start();
  void *volatile block = std::malloc(32);
  int *volatile number = new int(1);
  std::vector<int> v(10);
  int *volatile escaped = v.data();  // an unused vector's allocation may be left out
  const int64_t n = counting_allocator::stop();
  std::free(block);
  delete number;
  (void)escaped;
  EXPECT_EQ(n, 3);
}

INSTANTIATE_TEST_SUITE_P(RomSets, BoardAllocationTest, ::testing::ValuesIn(kSets),
                         [](const ::testing::TestParamInfo<RomSetCase> &info) { return std::string(info.param.name); });

}  // namespace
