/*
 * Runs the SDL_mixer back end against a real SDL audio device, the dummy driver unless the
 * environment names another. The emulator's samples go from pushSamples into a ring, and a music
 * hook on the audio thread pulls them out; playing music takes that hook away until stopMusic
 * returns it. Sound effects play on mixer channels with a queue for each. The fixture starts a new
 * mixer for each test, while tests that need exact output hold the SDL audio lock and call the
 * hook themselves.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "Emulator/sdl/AudioSystemSDLMixer.h"
#include "tests/Emulator/audio/WavWriter.h"

namespace {

using Mixer = AudioSystemSDLMixer<short>;
using namespace std::chrono_literals;

// Waits up to two seconds for cond.
template <typename F>
bool eventually(F cond) {
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) {
      return true;
    }
    std::this_thread::sleep_for(2ms);
  }
  // One last look after the deadline, so a condition that came true during the final sleep still
  // counts.
  return cond();
}

// A mixer on the dummy device with the board's stream started.
class MixerTest : public ::testing::Test {
protected:
  // Runs once before the suite's tests, so the driver is chosen before a fixture mixer opens the
  // device. The process id in the directory name keeps parallel runs apart. The long files must
  // still be playing when a test looks at them, and the short one must end within the two seconds
  // that eventually allows.
  static void SetUpTestSuite() {
    if (!std::getenv("SDL_AUDIODRIVER")) {
      setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    dir = std::filesystem::temp_directory_path() / ("mixer_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(writeTestWav(path("long.wav"), 3.0));
    ASSERT_TRUE(writeTestWav(path("other.wav"), 3.0, 660.0));
    ASSERT_TRUE(writeTestWav(path("short.wav"), 0.02));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static std::string path(const char *name) { return (dir / name).string(); }

  // startStream also opens the device. Skipping here keeps the test body from running on a machine
  // where no device can be opened.
  void SetUp() override {
    mixer = std::make_unique<Mixer>();
    mixer->startStream(44100, 44100, 747, nullptr, 1024);
    if (!mixer->isDeviceOpen()) {
      GTEST_SKIP() << "no audio device could be opened: " << SDL_GetError();
    }
  }
  void TearDown() override { mixer.reset(); }

  // Pushes whole emulated frames: 747 stereo frames are 1494 samples. Callers must leave room in
  // the ring, since a push that finds none fails. Six frames on top of the 2048 samples of silence
  // make 11012, which fits in 16384 even if the hook has taken nothing yet.
  void pushFrames(int frames, short value = 1000) {
    std::vector<short> frame(1494, value);
    for (int i = 0; i < frames; ++i) {
      ASSERT_TRUE(mixer->pushSamples(frame.data(), 1494));
    }
  }

  static inline std::filesystem::path dir;
  std::unique_ptr<Mixer> mixer;
};

// The fixture has already opened the device, so starting the stream again and calling open must
// not open it a second time; Mix_QuerySpec returns the open count. Passing -1 to
// Mix_AllocateChannels asks for the number of channels without changing it.
TEST_F(MixerTest, DeviceOpensOnceAt44100Stereo) {
  mixer->startStream(44100, 44100, 747, nullptr, 1024);
  EXPECT_TRUE(mixer->open());
  int freq = 0, channels = 0;
  Uint16 format = 0;
  EXPECT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);  // times opened
  EXPECT_EQ(freq, 44100);
  EXPECT_EQ(format, AUDIO_S16SYS);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(Mix_AllocateChannels(-1), 10);
  EXPECT_EQ(Mix_GroupCount(1), 10);
  EXPECT_EQ(Mix_GetMusicHookData(), mixer.get());
}

// The stream starts paused, so nothing drains until resumeIfPaused. Once the ring is empty,
// lastFrame still holds the last pushed value, which is what the hook repeats.
TEST_F(MixerTest, HookDrainsTheRing) {
  EXPECT_TRUE(mixer->paused);
  mixer->resumeIfPaused();
  pushFrames(6);
  EXPECT_TRUE(eventually([&] { return mixer->bufferedSamples() == 0; }));
  EXPECT_EQ(mixer->lastFrame[0], 1000);
}

TEST_F(MixerTest, PauseStopsConsumptionAndResumeRestartsIt) {
  mixer->pause();
  // Set by hand so that resumeIfPaused further down finds the mixer paused and restarts it.
  mixer->paused = true;
  std::this_thread::sleep_for(30ms);  // a callback already running finishes
  const int before = mixer->bufferedSamples();
  // At 44100 stereo frames a second, 200 ms is 17640 samples, more than the whole ring, so a hook
  // that still pulled would change the count.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(mixer->bufferedSamples(), before);
  EXPECT_TRUE(mixer->hookPaused());
  mixer->resumeIfPaused();
  EXPECT_TRUE(eventually([&] { return mixer->bufferedSamples() == 0; }));
}

// With the hook gone nobody pulls, so the pushed frames stay in the ring while the music plays:
// 2048 + 4 * 1494 = 8024 samples at most, still below its size. They drain after stopMusic puts
// the hook back.
TEST_F(MixerTest, MusicTakesTheHookAndStoppingItGivesItBack) {
  mixer->resumeIfPaused();
  ASSERT_TRUE(mixer->playMusic(path("long.wav").c_str()));
  EXPECT_EQ(Mix_GetMusicHookData(), nullptr);
  EXPECT_TRUE(Mix_PlayingMusic());
  pushFrames(4);
  std::this_thread::sleep_for(30ms);
  const int before = mixer->bufferedSamples();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(mixer->bufferedSamples(), before);

  mixer->stopMusic();
  EXPECT_FALSE(Mix_PlayingMusic());
  EXPECT_EQ(Mix_GetMusicHookData(), mixer.get());
  EXPECT_TRUE(eventually([&] { return mixer->bufferedSamples() == 0; }));
}

// What the front end calls, through the audio system's base class.
TEST_F(MixerTest, MusicPauseResumeAndVolumesThroughTheBaseClass) {
  AudioSystem<short> &audio = *mixer;
  EXPECT_TRUE(audio.isDeviceOpen());
  ASSERT_TRUE(audio.playMusic(path("long.wav").c_str()));
  audio.pauseMusic();
  EXPECT_TRUE(Mix_PausedMusic());
  audio.resumeMusic();
  EXPECT_FALSE(Mix_PausedMusic());
  // Volumes run from 0 to 128, so 300 is clamped to 128. Channels 0 and 4 are both read back to
  // show that the effects volume is not set on a single channel; -1 reads a volume without
  // changing it.
  const struct {
    int given, effects, music;
  } volumes[] = {{64, 64, 64}, {128, 128, 128}, {0, 0, 0}, {300, 128, 128}};
  for (const auto &v : volumes) {
    audio.setEffectsVolume(v.given);
    audio.setMusicVolume(v.given);
    EXPECT_EQ(Mix_Volume(0, -1), v.effects) << v.given;
    EXPECT_EQ(Mix_Volume(4, -1), v.effects) << v.given;
    EXPECT_EQ(Mix_VolumeMusic(-1), v.music) << v.given;
  }
  audio.stopMusic();
  EXPECT_EQ(Mix_GetMusicHookData(), mixer.get());
}

TEST_F(MixerTest, MusicThatDoesNotLoadReturnsFalse) {
  EXPECT_FALSE(mixer->playMusic(path("missing.wav").c_str()));
  // stopMusic must leave the hook with the mixer even though no music ever started, or the
  // emulator's sound would stay silent.
  mixer->stopMusic();
  EXPECT_EQ(Mix_GetMusicHookData(), mixer.get());
}

// A sound plays on one channel at a time. Starting the same file on channel 1 stops channel 0 and
// drops its queue, while a different file on channel 2 leaves channel 1 playing. A null path ends
// a sound list.
TEST_F(MixerTest, SameSoundTwiceStopsTheFirstChannel) {
  const std::string file = path("long.wav");
  const Mixer::SoundItem items[] = {{file.c_str(), false}, {nullptr, false}};
  ASSERT_TRUE(mixer->playSounds(0, items));
  EXPECT_TRUE(Mix_Playing(0));
  ASSERT_TRUE(mixer->playSounds(1, items));
  EXPECT_FALSE(Mix_Playing(0));
  EXPECT_FALSE(mixer->hasQueue(0));
  EXPECT_TRUE(Mix_Playing(1));
  EXPECT_EQ(mixer->queuedCount(1), 1u);

  // A different sound leaves the other channel alone.
  const std::string other = path("other.wav");
  const Mixer::SoundItem otherItems[] = {{other.c_str(), false}, {nullptr, false}};
  ASSERT_TRUE(mixer->playSounds(2, otherItems));
  EXPECT_TRUE(Mix_Playing(1));
  EXPECT_TRUE(Mix_Playing(2));
}

TEST_F(MixerTest, ASecondSoundOnTheSameChannelReplacesTheFirst) {
  const std::string a = path("long.wav"), b = path("other.wav");
  const Mixer::SoundItem first[] = {{a.c_str(), false}, {nullptr, false}};
  const Mixer::SoundItem second[] = {{b.c_str(), false}, {nullptr, false}};
  ASSERT_TRUE(mixer->playSounds(3, first));
  ASSERT_TRUE(mixer->playSounds(3, second));
  // One item and not two: a new list replaces the channel's queue and is not appended to it.
  EXPECT_EQ(mixer->queuedCount(3), 1u);
  EXPECT_TRUE(Mix_Playing(3));
}

// Channel -1 lets the mixer choose. On a fresh mixer that is channel 0, and Mix_Playing(-1) counts
// the channels in use.
TEST_F(MixerTest, AnyChannelTakesAFreeOneOfTheGroup) {
  const std::string file = path("long.wav");
  const Mixer::SoundItem items[] = {{file.c_str(), false}, {nullptr, false}};
  ASSERT_TRUE(mixer->playSounds(-1, items));
  EXPECT_EQ(Mix_Playing(-1), 1);
  EXPECT_TRUE(mixer->hasQueue(0));
}

// A failed start must leave no queue behind, or the channel would look busy with nothing to play.
TEST_F(MixerTest, MissingFileOrEmptyListFails) {
  const std::string missing = path("missing.wav");
  const Mixer::SoundItem items[] = {{missing.c_str(), false}, {nullptr, false}};
  EXPECT_FALSE(mixer->playSounds(0, items));
  EXPECT_FALSE(mixer->hasQueue(0));
  const Mixer::SoundItem none[] = {{nullptr, false}};
  EXPECT_FALSE(mixer->playSounds(0, none));
  EXPECT_FALSE(mixer->loadSound(missing.c_str()));
}

// The mixer's finished callback only marks the channel; the queue moves on the UI side.
TEST_F(MixerTest, FinishedChannelIsHandledOnTheCallingThread) {
  mixer->resumeIfPaused();
  const std::string s = path("short.wav"), l = path("long.wav");
  const Mixer::SoundItem items[] = {{s.c_str(), false}, {l.c_str(), false}, {nullptr, false}};
  ASSERT_TRUE(mixer->playSounds(4, items));
  EXPECT_EQ(mixer->queuedCount(4), 2u);
  ASSERT_TRUE(eventually([] { return Mix_Playing(4) == 0; }));
  // Gives the audio thread time to touch the queue if it were going to, so the unchanged count of
  // 2 means something.
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(mixer->queuedCount(4), 2u);  // untouched by the audio thread
  // Drops the finished short sound and starts the long one, taking the queue from 2 items to 1.
  mixer->processFinishedChannels();
  EXPECT_EQ(mixer->queuedCount(4), 1u);
  EXPECT_TRUE(Mix_Playing(4));  // the next item started
}

// Channel 0 plays a file that was not loaded beforehand and channel 1 one that loadSound had
// already loaded; both must be stopped and lose their queues.
TEST_F(MixerTest, ReleaseSoundsStopsEveryQueuedChannelAndEmptiesTheCache) {
  const std::string file = path("long.wav"), other = path("other.wav");
  ASSERT_TRUE(mixer->loadSound(other.c_str()));
  const Mixer::SoundItem items[] = {{file.c_str(), true}, {nullptr, false}};
  const Mixer::SoundItem cached[] = {{other.c_str(), false}, {nullptr, false}};
  ASSERT_TRUE(mixer->playSounds(0, items));
  ASSERT_TRUE(mixer->playSounds(1, cached));
  mixer->releaseSounds();
  EXPECT_FALSE(Mix_Playing(0));
  EXPECT_FALSE(Mix_Playing(1));
  EXPECT_FALSE(mixer->hasQueue(0));
  EXPECT_FALSE(mixer->hasQueue(1));
}

// A request longer than the hook's scratch is served piece by piece.
TEST_F(MixerTest, HookFillsARequestLongerThanItsScratch) {
  mixer->resumeIfPaused();
  SDL_LockAudio();  // keeps the device's own callback out
  // resetBuffer puts 2048 samples of silence in the ring; pulling them out leaves only the pushed
  // 1000s for the hook to find.
  mixer->resetBuffer();
  std::vector<short> drain(2048);
  mixer->pullSamples(drain.data(), 2048);
  std::vector<short> frame(1494, 1000);
  for (int i = 0; i < 8; ++i) {
    mixer->pushSamples(frame.data(), 1494);
  }
  // 176406 samples, against the 8 * 1494 = 11952 in the ring. The hook fills the rest by repeating
  // the last stereo frame, so the whole output is 1000 and the ring ends empty. The length is
  // doubled in the call because the hook counts bytes.
  const int samples = 2 * 44100 * 2 + 6;
  std::vector<short> out(samples, 0);
  Mixer::mixCallback(mixer.get(), reinterpret_cast<Uint8 *>(out.data()), samples * 2);
  SDL_UnlockAudio();
  EXPECT_EQ(out, std::vector<short>(samples, 1000));
  EXPECT_EQ(mixer->bufferedSamples(), 0);
}

TEST_F(MixerTest, PausedHookWritesSilenceAndConsumesNothing) {
  mixer->pause();
  SDL_LockAudio();
  // Filled with a non-zero pattern, so the zeros checked below must have been written by the hook.
  std::vector<short> out(4096, 0x5555);
  const int before = mixer->bufferedSamples();
  Mixer::mixCallback(mixer.get(), reinterpret_cast<Uint8 *>(out.data()), 4096 * 2);
  SDL_UnlockAudio();
  EXPECT_EQ(out, std::vector<short>(4096, 0));
  EXPECT_EQ(mixer->bufferedSamples(), before);
}

// Volume 50 of 100 becomes 64 on the mixer's scale of 128, so a sample of 1000 comes out as 1000 *
// 64 / 128 = 500. The silent reserve is pulled first, so the request meets pushed samples only.
TEST_F(MixerTest, HookFollowsTheVolume) {
  mixer->resumeIfPaused();
  mixer->setVolume(50);
  EXPECT_EQ(mixer->mixVolume(), 64);
  SDL_LockAudio();
  mixer->resetBuffer();
  std::vector<short> drain(2048);
  mixer->pullSamples(drain.data(), 2048);
  std::vector<short> frame(1494, 1000);
  mixer->pushSamples(frame.data(), 1494);
  std::vector<short> out(1494, 0);
  Mixer::mixCallback(mixer.get(), reinterpret_cast<Uint8 *>(out.data()), 1494 * 2);
  SDL_UnlockAudio();
  EXPECT_EQ(out, std::vector<short>(1494, 500));
}

TEST(MixerProcessObject, IsTheProcessWideAudioSystem) {
  // The cast gives the address of the base part, which is what audioSystem returns a reference to.
  EXPECT_EQ(&audioSystem(), static_cast<AudioSystem<short> *>(&mixerAudioSystem()));
}

}  // namespace

namespace {

// A device that cannot open is reported and left closed; every playing operation tries again.
TEST(MixerOpenFailure, IsPrintedAndRetriedByLaterOperations) {
  const char *previous = std::getenv("SDL_AUDIODRIVER");
  // Copied before setenv runs, since changing the variable can invalidate the pointer from getenv.
  // Afterwards previous only tells whether the variable was set.
  const std::string saved = previous ? previous : "";
  // Shuts the audio subsystem down so that the next open has to initialise it again and reads the
  // driver name set below.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  {
    Mixer mixer;
    ::testing::internal::CaptureStdout();
    mixer.startStream(44100, 44100, 747, nullptr, 1024);
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (mixer.isDeviceOpen()) {
      GTEST_SKIP() << "the audio driver could not be made to fail";
    }
    // rfind with position 0 matches only at the start, so the message must begin with this text.
    EXPECT_EQ(out.rfind("[SDL_Mixer ERROR] Unable to open audio: ", 0), 0u) << out;
    EXPECT_TRUE(mixer.streamOpen);  // the ring works without a device
    EXPECT_TRUE(mixer.hasMinimumBuffered());

    const Mixer::SoundItem items[] = {{"any.wav", false}, {nullptr, false}};
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(mixer.playSounds(0, items));
    EXPECT_FALSE(mixer.playMusic("any.wav"));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Unable to open audio"),
              std::string::npos);
    mixer.pause();  // no device: nothing to do
    mixer.resume();
    mixer.releaseSounds();
  }
  if (previous) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
}

}  // namespace

namespace {

// The stream restarts while the device's callback is pulling: the ring changes hands under
// the device lock and the ring mutex, so the callback never reads a freed ring.
TEST_F(MixerTest, RestartWhileTheDevicePulls) {
  mixer->resumeIfPaused();
  std::vector<short> frame(1494, 700);
  // The frame size differs from the previous start on each pass, 735 first and then 747 in turn,
  // and the last argument moves between 64 and 68, so the stream is set up with new values while
  // the callback runs. The push result is ignored because only the restart is under test.
  for (int i = 0; i < 40; ++i) {
    mixer->startStream(44100, 44100, i % 2 ? 747 : 735, nullptr, 64 + i % 5);
    mixer->resumeIfPaused();
    mixer->pushSamples(frame.data(), 1000);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(mixer->streamOpen);
  int freq = 0, channels = 0;
  Uint16 format = 0;
  EXPECT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);  // still the one device
  EXPECT_TRUE(eventually([&] { return mixer->bufferedSamples() == 0; }));
}

}  // namespace
