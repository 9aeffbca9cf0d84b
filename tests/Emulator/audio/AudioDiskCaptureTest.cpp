#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "Emulator/sdl/AudioSystemSDLMixer.h"

namespace {

using namespace std::chrono_literals;

// What the emulator pushes reaches the device unchanged: SDL's disk driver records the
// output, and the pushed tune is found in it sample for sample after the silent reserve.
TEST(AudioDiskCapture, PushedSamplesReachTheDevice) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("audio_capture_" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

  // A 440 Hz tone, 40 emulated frames long, starting at its peak.
  constexpr int kFrames = 40;
  std::vector<short> tune(size_t(kFrames) * 1494);
  for (size_t i = 0; i < tune.size(); i += 2) {
    const double t = double(i / 2) / 44100.0;
    tune[i] = tune[i + 1] = short(std::lround(9000 * std::cos(2 * M_PI * 440 * t)));
  }
  {
    AudioSystemSDLMixer<short> mixer;
    mixer.startStream(44100, 44100, 747, nullptr, 1024);
    if (!mixer.isDeviceOpen()) {
      GTEST_SKIP() << "the disk audio driver is not available";
    }
    mixer.resumeIfPaused();
    for (int f = 0; f < kFrames; ++f) {
      // Paced as the emulator thread is: no push while the ring has no room for it.
      while (mixer.sampleBufferSize - mixer.bufferedSamples() < 1494) {
        std::this_thread::sleep_for(1ms);
      }
      ASSERT_TRUE(mixer.pushSamples(tune.data() + size_t(f) * 1494, 1494));
    }
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (mixer.bufferedSamples() > 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(mixer.bufferedSamples(), 0);
    std::this_thread::sleep_for(100ms);  // the last callback's output reaches the file
  }

  FILE *f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<short> captured;
  short chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, sizeof(short), 4096, f)) > 0) {
    captured.insert(captured.end(), chunk, chunk + n);
  }
  std::fclose(f);
  std::filesystem::remove(file);

  size_t start = 0;
  while (start < captured.size() && captured[start] == 0) {
    ++start;
  }
  ASSERT_LT(start, captured.size()) << "nothing but silence was captured";
  EXPECT_GE(start, 2048u);  // the silent reserve went out first
  ASSERT_GE(captured.size() - start, tune.size());
  EXPECT_TRUE(std::equal(tune.begin(), tune.end(), captured.begin() + long(start)));

  // And it is the tone: zero crossings of the left channel over the captured tune.
  int crossings = 0;
  for (size_t i = start + 2; i < start + tune.size(); i += 2) {
    crossings += (captured[i - 2] < 0) != (captured[i] < 0);
  }
  const double seconds = double(tune.size() / 2) / 44100.0;
  EXPECT_NEAR(crossings / 2.0 / seconds, 440.0, 10.0);
}

}  // namespace
