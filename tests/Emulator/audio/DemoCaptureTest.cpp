#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

#include "tests/Emulator/tavril/ym2610/tone_power.h"
#include "tests/Emulator/audio/DemoRunSupport.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;

// The demo set on the emulator thread with SDL's disk driver as the sound device: what the
// device played holds the demo's tune, note by note.
TEST(DemoCapture, TheDevicePlaysTheDemosTune) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("demo_capture_" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  const auto previous = std::filesystem::current_path();
  if (!startDemoOnTheEmulatorThread()) {
    GTEST_SKIP() << "the demo ROM set is built with the target demo_romset";
  }
  ::testing::internal::CaptureStdout();
  std::this_thread::sleep_for(6500ms);  // the tune lasts about 4.7 s from the start
  stopDemo();
  mixerAudioSystem().pause();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("audio_give(): timeout"), std::string::npos) << out;
  std::filesystem::current_path(previous);

  std::vector<short> left;
  {
    FILE *f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    short frame[2];
    while (std::fread(frame, sizeof(short), 2, f) == 2) {
      left.push_back(frame[0]);
    }
    std::fclose(f);
  }
  std::filesystem::remove(file);
  ASSERT_GT(left.size(), size_t(5 * kRate)) << "the device played less than five seconds";

  // The bass adds a level of its own: the tune starts where the output first moves.
  size_t t0 = 0;
  while (t0 < left.size() && std::abs(left[t0] - left[0]) < 200) ++t0;
  ASSERT_LT(t0, size_t(2 * kRate)) << "no tune in the first two seconds";
  const double stepSamples = 2 * 256 * 288e-6 * kRate;
  const double semitone = std::pow(2.0, 1.0 / 12.0);
  struct Note {
    int step;
    double freq;
  };
  for (const Note n : {Note{0, 440.0}, Note{1, 523.25}, Note{2, 659.26}, Note{16, 440.0},
                       Note{18, 659.26}}) {
    const size_t from = t0 + size_t(n.step * stepSamples) + 800;
    const size_t len = size_t(stepSamples) - 1600;
    ASSERT_LE(from + len, left.size());
    EXPECT_GT(power_at(left, from, len, n.freq), 20 * power_at(left, from, len, n.freq / semitone))
        << "melody step " << n.step << " at " << n.freq << " Hz";
  }
}

}  // namespace
