// The demo set on the emulator thread with the SDL_mixer back end and no sound
// device (a driver that cannot open): the frames follow their deadlines on the
// pacing clock, no frame waits for room in the ring, and nothing is printed
// per frame; the device is still tried again when a sound is played.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Emulator/AudioSystem.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "Emulator/TavrilEmulator.h"
#include "Emulator/sdl/AudioSystemSDLMixer.h"
#include "tests/Emulator/support/FakeClock.h"
#include "tests/Emulator/support/TestCommands.h"

namespace {

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(NoDevicePacing, FramesFollowTheirDeadlinesWithoutWaitingForTheRing) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  const std::string folder = std::string(TAVRIL_BINARY_DIR) + "/demo";
  if (!std::filesystem::exists(folder + "/resources/game/brkvey_game_m68k"))
    GTEST_SKIP() << "the demo ROM set is built with the target demo_romset";
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);

  GameManager &gm = GameManager::getInstance();
  FakeClock clock;
  gm.setClock(&clock);
  ::testing::internal::CaptureStdout();
  EmulatorBootCmd::post(new TavrilEmulator(nullptr));  // the first frame starts the stream
  AudioSystemSDLMixer<short> &mixer = mixerAudioSystem();
  if (mixer.isDeviceOpen()) {
    ::testing::internal::GetCapturedStdout();
    gm.setClock(nullptr);
    GTEST_SKIP() << "the audio driver could not be made to fail";
  }
  EXPECT_TRUE(mixer.streamOpen);

  EmulatorStartSinglePlayerCmd::post();
  runOnEmulatorThread([] {});
  ASSERT_TRUE(gm.startGame());
  const double start = clock.now();
  gm.startStage(0, 0, -1, 1, -1);
  for (int i = 0; i < 60000 && gm.frameCounter.load() < 600; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  gm.stop(true);
  runOnEmulatorThread([] {});
  const int frames = gm.frameCounter.load();
  const double elapsed = clock.now() - start;

  // A sound played later tries the device again.
  const AudioSystem<short>::SoundItem items[] = {{"no_such_sound.wav", false}, {nullptr, false}};
  EXPECT_FALSE(audioSystem().playSounds(0, items));
  const std::string out = ::testing::internal::GetCapturedStdout();
  gm.setClock(nullptr);
  std::filesystem::current_path(previous);

  ASSERT_GE(frames, 600);
  const double period = 1.0 / 59.185608;
  EXPECT_NEAR(elapsed, frames * period, 2 * period) << frames << " frames";
  // The board's frames take no time on this clock: every sleep is a whole
  // period, in whole milliseconds.
  for (int ms : clock.sleeps()) {
    EXPECT_GE(ms, 16);
    EXPECT_LE(ms, 17);
  }
  EXPECT_EQ(count(out, "audio_give(): timeout"), 0u) << out;
  EXPECT_EQ(count(out, "[SDL_Mixer ERROR] Unable to open audio"), 2u) << "the first frame, then the sound\n" << out;
  EXPECT_EQ(mixer.bufferedSamples(), AudioSystem<short>::kSilentReserve) << "no frame pushed its sound";
}

}  // namespace
