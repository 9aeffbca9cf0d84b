/*
 * Tests the path of sound from the chip to the host's ring buffer. The fixture makes the chip put
 * out a constant level, so each produced sample has a known value. tavril_start_audio() opens the
 * stream with samples already in the ring, and tavril_audio_frame() then produces a frame of 1494
 * values (747 stereo pairs) and hands it over if asked. The tests follow head_index, filled and
 * written through normal, wrapping and full rings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/BoardAudio.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/AudioHost.h"
#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610.h"

namespace {

// The first write selects the register and the second gives its value, so the order cannot change.
void write_reg(int address, uint8_t value) {
  ym2610_write(0, uint8_t(address));
  ym2610_write(1, value);
}

class TavrilAudio : public ::testing::Test {
protected:
  // The audio system and the machine state are shared by the process, so each test closes the
  // stream and starts from default values.
  void SetUp() override {
    audioSystem().stopStream();
    tavril_machine = MachineState{};
    tavril_config = MachineConfig{};
    tavril_config.soundEnabled = 1;
    ym2610_init(44100);
    // A constant level from SSG channel A: every sample is 2 x 10922.
    write_reg(0x07, 0x3F);
    write_reg(0x08, 0x0F);
  }
  void TearDown() override { audioSystem().stopStream(); }
};

TEST_F(TavrilAudio, ClosedStreamDoesNothing) {
  AudioSystem<short> &a = audioSystem();
  ASSERT_FALSE(a.streamOpen);
  tavril_audio_frame(true);
  EXPECT_EQ(a.frameSampleBuffer, nullptr);
}

// Starting also clears the held buttons of the first player and moves the timer clock on. The ring
// begins with 2048 samples, so the first frame lands at 2048 to 3541.
TEST_F(TavrilAudio, StartOpensTheStreamWithTheChipAsGenerator) {
  std::fill(std::begin(tavril_player_inputs.buttons[0]), std::end(tavril_player_inputs.buttons[0]), 1);
  const double clock = tavril_timers_clock();
  tavril_start_audio();
  AudioSystem<short> &a = audioSystem();
  EXPECT_TRUE(tavril_machine.audioStarted);
  EXPECT_GT(tavril_timers_clock(), clock);
  for (uint8_t b : tavril_player_inputs.buttons[0]) EXPECT_EQ(b, 0);
  ASSERT_TRUE(a.streamOpen);
  EXPECT_EQ(a.samplesPerFrame, 747);
  EXPECT_EQ(a.sampleBufferSize, 16384);
  EXPECT_EQ(a.filled, 2048);
  ASSERT_TRUE(bool(a.generator));

  tavril_audio_frame(true);
  EXPECT_EQ(a.filled, 2048 + 1494);
  EXPECT_EQ(a.written, 2048 + 1494);
  EXPECT_EQ(a.head_index, 2048 + 1494);
  for (int i = 2048; i < 2048 + 1494; ++i) ASSERT_EQ(a.sampleBuffer[i], 21844) << i;
}

TEST_F(TavrilAudio, SoundDisabledStartsNoStream) {
  tavril_config.soundEnabled = 0;
  tavril_start_audio();
  // audioStarted is set even without a stream, so it does not tell whether one is open.
  EXPECT_TRUE(tavril_machine.audioStarted);
  EXPECT_FALSE(audioSystem().streamOpen);
}

// The frame's samples are made and kept in frameSampleBuffer, but the ring still holds only its
// first 2048.
TEST_F(TavrilAudio, FrameWithoutGiveStillRunsTheChip) {
  tavril_start_audio();
  AudioSystem<short> &a = audioSystem();
  tavril_audio_frame(false);
  EXPECT_EQ(a.filled, 2048);
  ASSERT_NE(a.frameSampleBuffer, nullptr);
  EXPECT_EQ(a.frameSampleBuffer[0], 21844);
  EXPECT_EQ(a.frameSampleBuffer[1493], 21844);
}

TEST_F(TavrilAudio, PushWrapsAtTheEndOfTheRing) {
  tavril_start_audio();
  AudioSystem<short> &a = audioSystem();
  // Head, tail and fill must agree: 16000 - 2000 = 14000. That leaves room for 2384 samples,
  // enough for the 1494 pushed.
  a.head_index = 16000;
  a.tail_index = 2000;
  a.filled = 14000;
  std::vector<int16_t> samples(1494);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i + 1);
  audio_give(samples.data(), int(samples.size()));
  // 16000 + 1494 - 16384 = 1110. The first 384 samples fill the end of the ring and number 385
  // goes to index 0.
  EXPECT_EQ(a.head_index, 1110);
  EXPECT_EQ(a.filled, 14000 + 1494);
  EXPECT_EQ(a.sampleBuffer[16000], 1);
  EXPECT_EQ(a.sampleBuffer[16383], 384);
  EXPECT_EQ(a.sampleBuffer[0], 385);
  EXPECT_EQ(a.sampleBuffer[1109], 1494);
}

TEST_F(TavrilAudio, FullRingDropsTheFrameAfterTheWait) {
  tavril_start_audio();
  AudioSystem<short> &a = audioSystem();
  // With no room, the frame is dropped whole: head, written and filled stay as they were and the
  // timeout is printed.
  a.filled = a.sampleBufferSize;
  const int head = a.head_index;
  const int64_t written = a.written;
  testing::internal::CaptureStdout();
  tavril_audio_frame(true);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "audio_give(): timeout\n");
  EXPECT_EQ(a.head_index, head);
  EXPECT_EQ(a.written, written);
  EXPECT_EQ(a.filled, a.sampleBufferSize);
}

}  // namespace
