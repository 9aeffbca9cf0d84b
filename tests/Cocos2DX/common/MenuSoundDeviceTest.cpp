#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "Cocos2DX/common/SoundHelpers.h"
#include "Emulator/AudioSystem.h"
#include "Emulator/sdl/AudioSystemSDLMixer.h"
#include "tests/platform/cocos/FileTestSupport.h"

namespace {

void writeLE(std::ofstream &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Half a second of a 440 Hz tone, 16-bit stereo at 44100 Hz.
void writeTone(const std::string &path) {
  const uint32_t frames = 22050, rate = 44100;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  writeLE(out, 36 + frames * 4, 4);
  out.write("WAVEfmt ", 8);
  writeLE(out, 16, 4);
  writeLE(out, 1, 2);
  writeLE(out, 2, 2);
  writeLE(out, rate, 4);
  writeLE(out, rate * 4, 4);
  writeLE(out, 4, 2);
  writeLE(out, 16, 2);
  out.write("data", 4);
  writeLE(out, frames * 4, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265 * 440 * i / rate));
    writeLE(out, static_cast<uint16_t>(s), 2);
    writeLE(out, static_cast<uint16_t>(s), 2);
  }
}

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
  writeTone(tone);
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
