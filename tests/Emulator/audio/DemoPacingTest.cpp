#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/Emulator/audio/DemoRunSupport.h"

namespace {

using namespace std::chrono;

// The demo set on the emulator thread, with the dummy sound device draining the ring: over
// ten seconds the thread holds the board's frame rate and never drops a frame's sound.
TEST(DemoPacing, HoldsTheFrameRateWithNoDroppedAudio) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!startDemoOnTheEmulatorThread()) {
    GTEST_SKIP() << "the demo ROM set is built with the target demo_romset";
  }
  GameManager &gm = GameManager::getInstance();
  AudioSystem<short> &audio = audioSystem();
  auto written = [&] {
    pthread_mutex_lock(&audio.bufferMutex);
    const int64_t n = audio.written;
    pthread_mutex_unlock(&audio.bufferMutex);
    return n;
  };

  std::this_thread::sleep_for(1s);  // settle
  ::testing::internal::CaptureStdout();
  const int frames0 = gm.frameCounter.load();
  const int64_t samples0 = written();
  const int buffered0 = audio.bufferedSamples();
  const auto t0 = steady_clock::now();
  std::this_thread::sleep_for(10s);
  const int frames1 = gm.frameCounter.load();
  const int64_t samples1 = written();
  const double seconds = duration<double>(steady_clock::now() - t0).count();
  const int buffered1 = audio.bufferedSamples();
  stopDemo();
  const std::string out = ::testing::internal::GetCapturedStdout();

  const double fps = (frames1 - frames0) / seconds;
  // Stereo frames per second the device took out of the ring.
  const double deviceRate = double(samples1 - samples0 - (buffered1 - buffered0)) / 2 / seconds;
  std::printf("%.3f frames per second over %.2f s; device drained %.0f Hz; ring %d -> %d\n", fps,
              seconds, deviceRate, buffered0, buffered1);
  // The board's rate, within the dummy device's own inaccuracy: the ring's fill level sets
  // the long-run pace, and the dummy device drains it about 1 % fast.
  EXPECT_NEAR(fps, 59.19, 0.6);
  EXPECT_GT(buffered1, 0);  // the device never ran dry
  EXPECT_EQ(out.find("audio_give(): timeout"), std::string::npos) << out;
  // Every frame pushed its 747 stereo frames (within the frame in flight at each end).
  EXPECT_NEAR(double(samples1 - samples0), double(frames1 - frames0) * 1494.0, 2 * 1494.0);
}

}  // namespace
