#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "Cocos2DX/common/SoundHelpers.h"
#include "Emulator/AudioSystem.h"
#include "Emulator/sdl/AudioSystemSDLMixer.h"
#include "tests/Emulator/audio/WavWriter.h"
#include "tests/support/TempFolder.h"

namespace {

bool hasSound(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const auto s = static_cast<int16_t>(static_cast<uint8_t>(data[i]) | (static_cast<uint8_t>(data[i + 1]) << 8));
    if (std::abs(s) > 1000) return true;
  }
  return false;
}

// The mixer's disk driver writes what the device would play into a file.
TEST(MenuSoundDeviceTest, AnEffectReachesTheDevice) {
  filetest::TempFolder dir;
  const std::string output = dir / "device.raw";
  const std::string tone = dir / "tone.wav";
  // Half a second of a 440 Hz tone.
  ASSERT_TRUE(writeTestWav(tone, 0.5, 440, 12000));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);

  AudioSystemSDLMixer<short> &mixer = mixerAudioSystem();
  {
    std::lock_guard<std::recursive_mutex> lock(audioLock());
    mixer.startStream(44100, 44100, 735, SampleGenerator(), 1024);
  }
  if (!mixer.isDeviceOpen()) GTEST_SKIP() << "the mixer's disk driver is not available here";
  resetSoundHelpers();
  playSound(tone.c_str());
  bool heard = false;
  // The audio thread writes as it goes: wait for the tone (a bound, not a timing).
  for (int i = 0; i < 200 && !heard; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    heard = hasSound(output);
  }
  mixer.stopStream();
  EXPECT_TRUE(heard) << "no sound in " << output;
}

}  // namespace
