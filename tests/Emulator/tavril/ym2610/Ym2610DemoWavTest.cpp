#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Emulator/tavril/ym2610/tone_power.h"
#include "tools/board/BoardRun.h"

// The whole demo set run by the board tool: the cartridge sends the sound
// command at start, the sound program plays its tune, and the run's sound
// lands in a WAV file with every frame's samples.
namespace {

constexpr int kRate = 44100;

TEST(DemoTuneWav, TheTuneIsInTheRunsWaveFileAndNothingIsDropped) {
  const std::string out = TAVRIL_BINARY_DIR "/test_output/demo_tune_wav";
  board_run::Options o;
  o.resources = TAVRIL_BINARY_DIR "/demo";
  o.frames = 400;
  o.outDir = out;
  o.wav = out + "/tune.wav";
  std::ostringstream log;
  ASSERT_EQ(board_run::run(o, log), 0) << log.str();

  FILE *f = std::fopen(o.wav.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t header[44];
  ASSERT_EQ(std::fread(header, 1, 44, f), 44u);
  EXPECT_EQ(std::memcmp(header, "RIFF", 4), 0);
  uint16_t channels;
  uint32_t rate;
  std::memcpy(&channels, header + 22, 2);
  std::memcpy(&rate, header + 24, 4);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, uint32_t(kRate));
  std::vector<int16_t> stereo(size_t(400) * 747 * 2);
  const size_t got = std::fread(stereo.data(), 2, stereo.size() + 1, f);
  std::fclose(f);
  ASSERT_EQ(got, stereo.size()) << "747 stereo frames for each of the 400 frames";

  std::vector<int16_t> left;
  for (size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
  // The SSG adds a positive level: find the first step by its change.
  size_t t0 = 1;
  while (t0 < left.size() && std::abs(left[t0] - left[0]) < 200) ++t0;
  ASSERT_LT(t0, size_t(kRate / 2));

  const double stepSamples = 2 * 256 * 288e-6 * kRate;
  const double semitone = std::pow(2.0, 1.0 / 12.0);
  struct Note {
    int step;
    double freq;
  };
  for (const Note n : {Note{0, 440.0}, Note{1, 523.25}, Note{2, 659.26}, Note{16, 440.0}, Note{18, 659.26}}) {
    const size_t from = t0 + size_t(n.step * stepSamples) + 800;
    const size_t len = size_t(stepSamples) - 1600;
    EXPECT_GT(power_at(left, from, len, n.freq), 20 * power_at(left, from, len, n.freq / semitone))
        << "melody step " << n.step << " at " << n.freq << " Hz";
  }
  const size_t len = size_t(4 * stepSamples) - 1600;
  EXPECT_GT(power_at(left, t0 + size_t(4 * stepSamples) + 800, len, 87.31),
            20 * power_at(left, t0 + size_t(4 * stepSamples) + 800, len, 87.31 * semitone))
      << "bass F under steps 4-7";
}

}  // namespace
