#include <gtest/gtest.h>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/FrameDriver.h"
#include "TestRomSet.h"

// The first frame call of a process starts the host audio stream and runs no
// line. This executable holds only that first call (the state is process-wide).

namespace {

constexpr uint32_t kResets = 0x10 / 2;

TEST(FirstFrameOfTheProcess, StartsTheAudioAndRunsNoLine) {
  TestRomSet roms;
  ASSERT_TRUE(roms.ok());
  ASSERT_TRUE(roms.write("bios_m68k", TestRomSet::programImage(DRIVER_LOOP_BIN, 0x20000)));
  ASSERT_TRUE(roms.write("game_m68k", TestRomSet::Bytes(0x100000, 0)));
  roms.enter();
  tavril_machine_init("brkvey", 44100);
  ASSERT_FALSE(tavril_machine.audioStarted);
#ifdef FIRST_CALL_RUN_FRAMES
  tavril_run_frames(0);
  tavril_run_frames(-1);
  EXPECT_FALSE(tavril_machine.audioStarted) << "a count of 0 or less runs nothing";
  tavril_run_frames(1);  // spends its one count on starting the audio
  EXPECT_TRUE(tavril_machine.audioStarted);
  EXPECT_EQ(tavril_work_ram[kResets], 0);
  EXPECT_EQ(tavril_machine.watchdogCounter, 0u);
  tavril_run_frames(1);
#else
  tavril_run_frame(false, false);
  EXPECT_TRUE(tavril_machine.audioStarted);
  EXPECT_EQ(tavril_work_ram[kResets], 0) << "no instruction ran";
  EXPECT_EQ(tavril_machine.watchdogCounter, 0u);
  tavril_run_frame(false, false);
#endif
  EXPECT_EQ(tavril_work_ram[kResets], 1) << "the second call runs frame 1";
  EXPECT_EQ(tavril_machine.watchdogCounter, 1u);
  roms.leave();
}

}  // namespace
