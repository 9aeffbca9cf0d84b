#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "Emulator/tavril/m68k/m68k.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "TestRomSet.h"

namespace {

// Work RAM words of the loop program (see programs/driver_loop.s).
constexpr uint32_t kResets = 0x10 / 2, kVblanks = 0x12 / 2, kRasters = 0x14 / 2, kKick = 0x20 / 2, kMask = 0x22 / 2;
constexpr uint32_t kLoopResetEntry = 0xC00000 + 128;

uint32_t spinCount() { return uint32_t(tavril_work_ram[0]) << 16 | tavril_work_ram[1]; }

class MachineDriver : public ::testing::Test {
 protected:
  void boot(const char *program, bool programIsCartridge = false) {
    ASSERT_TRUE(roms.ok());
    const TestRomSet::Bytes image = TestRomSet::programImage(program, programIsCartridge ? 0x100000 : 0x20000);
    ASSERT_TRUE(roms.write("bios_m68k", image));
    ASSERT_TRUE(roms.write("game_m68k", programIsCartridge ? image : TestRomSet::Bytes(0x100000, 0)));
    roms.enter();
    tavril_title_hooks = nullptr;
    tavril_machine_init("brkvey", 44100);
    tavril_machine.watchdogCounter = 0;
    m68k_state.irq_pending = 0;  // nothing left pending by an earlier test
    // The first frame call of the process only starts the audio stream.
    if (!tavril_machine.audioStarted) tavril_run_frame(false, false);
  }
  void TearDown() override {
    tavril_title_hooks = nullptr;
    roms.leave();
  }
  TestRomSet roms;
};

TEST_F(MachineDriver, ProgramRunsFromTheBiosVectorsAfterMachineStart) {
  boot(DRIVER_LOOP_BIN);
  EXPECT_TRUE(tavril_machine.machineInitialised);
  EXPECT_EQ(m68k_state.pc, kLoopResetEntry);
  tavril_run_frame(false, false);
  EXPECT_EQ(tavril_work_ram[kResets], 1);
  EXPECT_GT(spinCount(), 1000u);
  EXPECT_EQ(tavril_machine.scanline, 264);
}

TEST_F(MachineDriver, WatchdogResetsThe68000AtTheEndOfFramesEightNineTen) {
  boot(DRIVER_LOOP_BIN);
  tavril_work_ram[kMask] = 0x0700;  // the program never writes the watchdog
  std::vector<int> resetAfter;
  for (int frame = 1; frame <= 11; ++frame) {
    tavril_run_frame(false, false);
    if (m68k_state.pc == kLoopResetEntry) resetAfter.push_back(frame);
  }
  EXPECT_EQ(resetAfter, (std::vector<int>{8, 9, 10, 11}));
  EXPECT_EQ(tavril_work_ram[kResets], 4);  // the first reset and those of frames 8, 9, 10
  // Work RAM survives a watchdog reset.
  EXPECT_GT(spinCount(), 0u);
}

TEST_F(MachineDriver, WatchdogWritesKeepTheProgramRunningAndStopTheResets) {
  boot(DRIVER_LOOP_BIN);
  tavril_work_ram[kMask] = 0;  // vertical blanks taken; the handler kicks while KICK is set
  tavril_work_ram[kKick] = 1;
  for (int frame = 1; frame <= 20; ++frame) {
    tavril_run_frame(false, false);
    ASSERT_NE(m68k_state.pc, kLoopResetEntry) << frame;
  }
  EXPECT_EQ(tavril_work_ram[kResets], 1);
  EXPECT_EQ(tavril_work_ram[kVblanks], 19);  // the vertical blank of frame n runs in frame n + 1

  tavril_work_ram[kKick] = 0;
  int resets = 0;
  for (int frame = 21; frame <= 29; ++frame) {
    tavril_run_frame(false, false);
    if (m68k_state.pc == kLoopResetEntry) ++resets;
  }
  EXPECT_GT(resets, 0);
  tavril_work_ram[kKick] = 1;  // the restarted program kicks again in its vertical blank
  tavril_run_frame(false, false);
  tavril_run_frame(false, false);
  EXPECT_NE(m68k_state.pc, kLoopResetEntry);
  EXPECT_LE(tavril_machine.watchdogCounter, 2u);
}

// Budgets of the 68000 slices, seen from inside the slices by the word-write hook.
std::map<int, int32_t> *budgetsByLine = nullptr;
uint16_t recordBudget(uint32_t, uint16_t value) {
  if (budgetsByLine) budgetsByLine->emplace(tavril_machine.scanline, m68k_slice_budget);
  return value;
}

TEST_F(MachineDriver, OverrunCarriesIntoTheNextLineOfTheSameFrameOnly) {
  boot(DRIVER_CYCLES_BIN, true);
  TitleHooks hooks = tavril_no_title_hooks;
  hooks.wordWrite = recordBudget;
  tavril_title_hooks = &hooks;
  tavril_run_frame(false, false);  // frame 1 starts with the reset code
  for (int frame = 2; frame <= 3; ++frame) {
    std::map<int, int32_t> budgets;
    budgetsByLine = &budgets;
    tavril_run_frame(false, false);
    budgetsByLine = nullptr;
    ASSERT_EQ(budgets.size(), 264u) << frame;
    EXPECT_EQ(budgets[0], 768) << "the first line of every frame gets the whole line";
    // Every instruction takes 20 cycles: a slice of budget b uses b rounded up
    // to a multiple of 20, and the excess comes off the next line.
    for (int line = 0; line + 1 < 264; ++line) {
      const int32_t over = (20 - budgets[line] % 20) % 20;
      ASSERT_EQ(budgets[line + 1], 768 - over) << "frame " << frame << " line " << line;
    }
    EXPECT_EQ(budgets[1], 768 - 12);  // 39 moves of 20 cycles: 780, 12 past 768
  }
}

TEST_F(MachineDriver, RasterInterruptIsTakenWhenTheMaskAllowsIt) {
  boot(DRIVER_LOOP_BIN);
  tavril_work_ram[kMask] = 0;
  tavril_work_ram[kKick] = 1;
  // Raster interrupt on line 100 of every frame.
  tavril_video.videoControl = 0x50;
  tavril_video.timerReload = 100 * 384 - 3;
  tavril_run_frame(false, false);  // its end of frame sets the due line
  const uint16_t before = tavril_work_ram[kRasters];
  tavril_run_frame(false, false);
  tavril_run_frame(false, false);
  EXPECT_EQ(tavril_work_ram[kRasters] - before, 2);
  tavril_video.videoControl = 0;
}

TEST_F(MachineDriver, MaskedRasterLevelIsReplacedByTheVerticalBlank) {
  boot(DRIVER_LOOP_BIN);
  tavril_work_ram[kMask] = 0x0200;  // level 2 and below blocked
  tavril_video.videoControl = 0x50;
  tavril_video.timerReload = 100 * 384 - 3;
  tavril_run_frame(false, false);
  tavril_run_frame(false, false);
  EXPECT_EQ(tavril_work_ram[kRasters], 0);
  EXPECT_EQ(tavril_work_ram[kVblanks], 0);
  EXPECT_EQ(m68k_state.irq_pending, 0x100u);
  tavril_video.videoControl = 0;
}

TEST_F(MachineDriver, RunFramesRunsThatManyFramesAndNothingForZeroOrLess) {
  boot(DRIVER_LOOP_BIN);
  tavril_work_ram[kMask] = 0;
  tavril_work_ram[kKick] = 1;
  tavril_run_frames(0);
  tavril_run_frames(-5);
  EXPECT_EQ(tavril_work_ram[kResets], 0);  // not one instruction ran
  tavril_run_frames(5);
  EXPECT_EQ(tavril_work_ram[kResets], 1);
  EXPECT_EQ(tavril_work_ram[kVblanks], 4);
  EXPECT_FALSE(tavril_machine.fastForward);
}

TEST_F(MachineDriver, AnotherMachineStartPausesTheStreamUntilAFrameGivesAudio) {
  boot(DRIVER_LOOP_BIN);
  AudioSystem<short> &audio = audioSystem();
  ASSERT_TRUE(audio.streamOpen);
  audio.paused = false;  // the stream plays
  tavril_machine_init("brkvey", 44100);
  EXPECT_TRUE(audio.paused);
  EXPECT_TRUE(tavril_machine.audioStarted) << "the stream is not started again";
  tavril_run_frame(true, false);  // produces samples but gives none: stays paused
  EXPECT_TRUE(audio.paused);
  audio.resetBuffer();
  const int64_t before = audio.written;
  tavril_run_frame(true, true);
  EXPECT_FALSE(audio.paused);
  EXPECT_EQ(audio.written - before, 2 * 747) << "one frame of stereo samples";
  tavril_run_frame(false, false);
  EXPECT_EQ(audio.written - before, 2 * 747) << "a frame without audio pushes nothing";
  audio.resetBuffer();
}

TEST(MachineDriverDeath, NullSetNameEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(tavril_machine_init(nullptr, 44100), ::testing::ExitedWithCode(255), "");
}

}  // namespace
