/*
 * Tests the sample ring behind the audio system with a headless device, so the test code itself
 * plays the consumer. pushSamples writes at head_index, pullSamples reads at tail_index, and
 * filled tells how many samples lie between them. Single-threaded tests set these directly to
 * reach wraps and a full ring; the threaded ones run a producer or a restart against a live
 * consumer. The rest covers stream start and stop, the sound name hash, and effects and music
 * through the process-wide object.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "Emulator/AudioSystem.h"

namespace {

using Audio = HeadlessAudioSystem<short>;

// A started stream as the board starts it: 747 stereo frames per frame, a 16384-sample ring.
struct Ring : ::testing::Test {
  Audio audio;
  void SetUp() override { ASSERT_TRUE(audio.startStream(44100, 44100, 747, nullptr, 1024)); }

  // Places the ring's indices and count directly.
  void place(int head, int tail, int filled) {
    // Nothing checks that the three agree. A test that depends on the wrap must pass a head equal
    // to tail plus filled modulo 16384, as in 2000 + 14000 = 16000.
    audio.head_index = head;
    audio.tail_index = tail;
    audio.filled = filled;
  }
};

// Consecutive values make a lost, repeated or misplaced sample visible. The longest use, 16384
// values from 0, ends at 16383 and still fits a short.
std::vector<short> ramp(int n, short first) {
  std::vector<short> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// The 1024 passed to startStream counts stereo frames, so the reserve is 2048 samples, and written
// includes it. The output starts at 77 to show that the zeros come from the pull. Taking the
// reserve out leaves the stream below its minimum.
TEST_F(Ring, StartsWithExactlyTheSilentReserve) {
  EXPECT_EQ(audio.sampleBufferSize, 16384);
  EXPECT_EQ(audio.nbChannels, 2);
  EXPECT_EQ(audio.samplesPerFrame, 747);
  EXPECT_EQ(audio.head_index, 2048);
  EXPECT_EQ(audio.tail_index, 0);
  EXPECT_EQ(audio.filled, 2048);
  EXPECT_EQ(audio.written, 2048);
  EXPECT_TRUE(audio.streamOpen);
  EXPECT_TRUE(audio.hasMinimumBuffered());
  EXPECT_FALSE(audio.isBufferFull());

  std::vector<short> out(2048, 77);
  audio.pullSamples(out.data(), 2047 + 1);
  EXPECT_EQ(out, std::vector<short>(2048, 0));
  EXPECT_EQ(audio.filled, 0);
  EXPECT_FALSE(audio.hasMinimumBuffered());
}

// The limit is three quarters of the ring, 12288 of 16384, so a buffer reported as full still has
// room for two more frames of 1494 samples.
TEST_F(Ring, BufferFullFromTwelveThousandSamples) {
  place(0, 4096, 12287);
  EXPECT_FALSE(audio.isBufferFull());
  place(0, 4095, 12288);
  EXPECT_TRUE(audio.isBufferFull());
}

// Three stereo frames answer a request for six. The pull still returns 12, fills the gap with (3,
// -3), and moves tail_index by just the 6 samples it really took.
TEST_F(Ring, PartialPullRepeatsTheLastStereoFrame) {
  place(0, 0, 0);
  const std::vector<short> in = {1, -1, 2, -2, 3, -3};
  ASSERT_TRUE(audio.pushSamples(in.data(), int(in.size())));
  std::vector<short> out(12, 99);
  EXPECT_EQ(audio.pullSamples(out.data(), 12), 12);
  EXPECT_EQ(out, (std::vector<short>{1, -1, 2, -2, 3, -3, 3, -3, 3, -3, 3, -3}));
  EXPECT_EQ(audio.filled, 0);
  EXPECT_EQ(audio.tail_index, 6);

  // An empty ring goes on repeating the same frame.
  std::vector<short> more(4);
  audio.pullSamples(more.data(), 4);
  EXPECT_EQ(more, (std::vector<short>{3, -3, 3, -3}));
}

// 384 samples fit between 16000 and the end, and the other 1110 go to the start, so value 385
// lands at index 0 and head_index ends at 1110. That is short of the tail at 2000, so no unread
// sample is overwritten.
TEST_F(Ring, PushWrapsAtTheEnd) {
  place(16000, 2000, 14000);
  const auto in = ramp(1494, 1);
  ASSERT_TRUE(audio.pushSamples(in.data(), 1494));
  EXPECT_EQ(audio.head_index, 1110);
  EXPECT_EQ(audio.filled, 14000 + 1494);
  EXPECT_EQ(audio.written, 2048 + 1494);
  EXPECT_EQ(audio.sampleBuffer[16000], 1);
  EXPECT_EQ(audio.sampleBuffer[16383], 384);
  EXPECT_EQ(audio.sampleBuffer[0], 385);
  EXPECT_EQ(audio.sampleBuffer[1109], 1494);
}

// Four samples lie before the end and six after it, so both indices finish at 6. lastFrame keeps
// the final pair, 108 and 109, for later repeats.
TEST_F(Ring, PullWrapsAtTheEnd) {
  place(16380, 16380, 0);
  const auto in = ramp(10, 100);
  ASSERT_TRUE(audio.pushSamples(in.data(), 10));
  EXPECT_EQ(audio.head_index, 6);
  std::vector<short> out(10);
  audio.pullSamples(out.data(), 10);
  EXPECT_EQ(out, in);
  EXPECT_EQ(audio.tail_index, 6);
  EXPECT_EQ(audio.filled, 0);
  EXPECT_EQ(audio.lastFrame[0], 108);
  EXPECT_EQ(audio.lastFrame[1], 109);
}

// A push equal to the free space is accepted. Head and tail are both 100 before and after it, so
// only filled tells a full ring from an empty one.
TEST_F(Ring, PushThatFillsTheRingExactlyGoesIn) {
  place(100, 100, 0);
  const auto in = ramp(16384, 0);
  ASSERT_TRUE(audio.pushSamples(in.data(), 16384));
  EXPECT_EQ(audio.filled, 16384);
  EXPECT_EQ(audio.head_index, 100);
  std::vector<short> out(16384);
  audio.pullSamples(out.data(), 16384);
  EXPECT_EQ(out, in);
}

// Only 1000 samples are free for a push of 1494. The push waits 32 times for at least a
// millisecond each, then gives up without writing the part that would fit, so the indices and the
// ring's contents stay as they were.
TEST_F(Ring, OverfullPushIsDroppedAfterThirtyTwoWaits) {
  place(5000, 5000, 16384 - 1000);
  std::vector<short> before(audio.sampleBuffer, audio.sampleBuffer + 16384);
  const auto in = ramp(1494, 1);
  ::testing::internal::CaptureStdout();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(audio.pushSamples(in.data(), 1494));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "audio_give(): timeout\n");
  EXPECT_GE(waited, std::chrono::milliseconds(32));
  EXPECT_EQ(audio.head_index, 5000);
  EXPECT_EQ(audio.filled, 16384 - 1000);
  EXPECT_EQ(std::vector<short>(audio.sampleBuffer, audio.sampleBuffer + 16384), before);
  // The mutex was given back.
  EXPECT_EQ(audio.bufferedSamples(), 16384 - 1000);
}

// The ring starts full. The consumer takes 2000 samples after about 5 ms, well inside the
// producer's waits, and 1494 then fit, leaving 15878. Joining the thread first makes it sound to
// read filled without the lock.
TEST_F(Ring, WaitingPushGoesInOnceTheConsumerMakesRoom) {
  place(0, 0, 16384);
  std::thread consumer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<short> out(2000);
    audio.pullSamples(out.data(), 2000);
  });
  const auto in = ramp(1494, 1);
  EXPECT_TRUE(audio.pushSamples(in.data(), 1494));
  consumer.join();
  EXPECT_EQ(audio.filled, 16384 - 2000 + 1494);
}

// One sample more than the ring can hold would never fit, however long the push waited.
TEST_F(Ring, PushLargerThanTheRingIsRefused) {
  std::vector<short> in(16385);
  EXPECT_FALSE(audio.pushSamples(in.data(), 16385));
  EXPECT_EQ(audio.filled, 2048);
}

// A reset throws away the pushed frame and restores the state of a new stream, with the indices
// back at 2048 and 0 and silence in between.
TEST_F(Ring, ResetRefillsTheSilentReserve) {
  const auto in = ramp(1494, 1);
  ASSERT_TRUE(audio.pushSamples(in.data(), 1494));
  audio.resetBuffer();
  EXPECT_EQ(audio.filled, 2048);
  EXPECT_EQ(audio.head_index, 2048);
  EXPECT_EQ(audio.tail_index, 0);
  std::vector<short> out(2048, 5);
  audio.pullSamples(out.data(), 2048);
  EXPECT_EQ(out, std::vector<short>(2048, 0));
}

// A second allocate call returns the same buffer, so callers can ask for it each frame. A restart
// frees it, and the pointer must be null afterwards for the next call to allocate a new one.
TEST_F(Ring, RestartFreesTheFrameBufferAndKeepsTheNewGenerator) {
  short *frame = audio.allocateFrameSampleBuffer();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(audio.allocateFrameSampleBuffer(), frame);
  int calls = 0;
  audio.startStream(44100, 44100, 747, [&](int n, int16_t *) { calls += n; }, 1024);
  EXPECT_EQ(audio.frameSampleBuffer, nullptr);
  ASSERT_TRUE(audio.generator);
  audio.generator(747, audio.allocateFrameSampleBuffer());
  EXPECT_EQ(calls, 747);
  EXPECT_EQ(audio.filled, 2048);
}

// A consumer may still pull after the stream has stopped and gets the full count back, while a
// push is refused because there is no ring to take it.
TEST_F(Ring, StopStreamFreesEverything) {
  audio.allocateFrameSampleBuffer();
  audio.stopStream();
  EXPECT_FALSE(audio.streamOpen);
  EXPECT_EQ(audio.sampleBuffer, nullptr);
  EXPECT_EQ(audio.frameSampleBuffer, nullptr);
  std::vector<short> out(4, 3);
  EXPECT_EQ(audio.pullSamples(out.data(), 4), 4);  // silence, no crash
  EXPECT_FALSE(audio.pushSamples(out.data(), 4));
}

TEST_F(Ring, PauseAndResumeHelpersToggleTheFlag) {
  EXPECT_TRUE(audio.paused);
  audio.resumeIfPaused();
  EXPECT_FALSE(audio.paused);
  audio.pauseIfRunning();
  EXPECT_TRUE(audio.paused);
}

// Letter case does not change the hash, and an empty name gives 0.
TEST(AudioSystemHash, SoundNameHash) {
  EXPECT_EQ(AudioSystem<short>::soundNameHash("abc"), 0x64A0AC80u);
  EXPECT_EQ(AudioSystem<short>::soundNameHash("ABC"), 0x64A0AC80u);
  EXPECT_EQ(AudioSystem<short>::soundNameHash(""), 0u);
}

// The process-wide object is held by address. Installing null brings back the same headless object
// as before, and that must happen before other goes out of scope.
TEST(AudioSystemObject, ProcessWideObjectIsHeadlessUntilABackEndInstallsItself) {
  AudioSystem<short> &a = audioSystem();
  EXPECT_EQ(&a, &audioSystem());
  Audio other;
  installAudioSystem(&other);
  EXPECT_EQ(&audioSystem(), &other);
  installAudioSystem(nullptr);
  EXPECT_EQ(&audioSystem(), &a);
}

// The front end reaches effects and music through the process-wide object's base class; a
// headless device keeps what it was asked, and with no device everything is refused.
TEST(AudioSystemFrontEnd, EffectsMusicAndVolumesThroughTheBaseClass) {
  for (const bool withDevice : {true, false}) {
    SCOPED_TRACE(withDevice ? "headless device" : "no device");
    HeadlessAudioSystem<short> headless(withDevice);
    installAudioSystem(&headless);
    AudioSystem<short> &audio = audioSystem();
    EXPECT_EQ(audio.isDeviceOpen(), withDevice);

    const AudioSystem<short>::SoundItem items[] = {{"resources/sounds/brkvey_select.wav", false},
                                                   {nullptr, false}};
    EXPECT_EQ(audio.playSounds(3, items), withDevice);
    EXPECT_EQ(audio.playMusic("resources/sounds/brkvey_menus.wav"), withDevice);
    audio.pauseMusic();
    // The states are copied between the calls and checked later, because stopMusic resets them.
    const auto pausedState = headless.musicState;
    audio.resumeMusic();
    const auto resumedState = headless.musicState;
    audio.setEffectsVolume(64);
    audio.setMusicVolume(200);
    // Read before stopMusic, which gives the music stream back to the emulator.
    const bool streamTaken = !headless.emulatorOwnsMusicStream;
    audio.stopMusic();

    using Music = HeadlessAudioSystem<short>::MusicState;
    if (withDevice) {
      ASSERT_EQ(headless.effects.size(), 1u);
      EXPECT_EQ(headless.effects[0].channel, 3);
      EXPECT_EQ(headless.effects[0].path, "resources/sounds/brkvey_select.wav");
      EXPECT_FALSE(headless.effects[0].loop);
      EXPECT_EQ(headless.musicPath, "resources/sounds/brkvey_menus.wav");
      EXPECT_EQ(pausedState, Music::Paused);
      EXPECT_EQ(resumedState, Music::Playing);
      EXPECT_TRUE(streamTaken);
      EXPECT_EQ(headless.effectsVolume, 64);
      EXPECT_EQ(headless.musicVolume, 128);  // clamped to the mixer's range
    } else {
      // Without a device the requests leave no trace: no effect or path is recorded, the music
      // never leaves Stopped, and the effects volume stays at 128 although 64 was asked for.
      EXPECT_TRUE(headless.effects.empty());
      EXPECT_TRUE(headless.musicPath.empty());
      EXPECT_EQ(pausedState, Music::Stopped);
      EXPECT_EQ(resumedState, Music::Stopped);
      EXPECT_FALSE(streamTaken);
      EXPECT_EQ(headless.effectsVolume, 128);
    }
    EXPECT_EQ(headless.musicState, Music::Stopped);
    EXPECT_TRUE(headless.emulatorOwnsMusicStream);
    installAudioSystem(nullptr);
  }
}

// Producer and consumer on two threads: the consumer sees every pushed sample once, in
// order, with only repeats of the last frame between them.
TEST(AudioRingThreads, ProducerAndConsumerAgreeOnTheStream) {
  Audio audio;
  audio.startStream(44100, 44100, 747, nullptr, 1024);
  // Resets and then empties the ring, so the first non-zero sample the consumer meets is the
  // producer's 1.
  audio.resetBuffer();
  std::vector<short> drain(2048);
  audio.pullSamples(drain.data(), 2048);

  constexpr int kFrames = 300;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    std::vector<short> frame(1494);
    int next = 1;
    for (int f = 0; f < kFrames; ++f) {
      for (int i = 0; i < 1494; i += 2) {
        // Both channels carry the same counter, which runs from 1 to 30000 and starts again. It
        // stays within a short and is never 0, so 0 can only mean silence.
        frame[i] = frame[i + 1] = short(next);
        next = next == 30000 ? 1 : next + 1;
      }
      // A refused push writes nothing, so the whole frame can be sent again without duplicating
      // samples.
      while (!audio.pushSamples(frame.data(), 1494)) {
      }
    }
    done = true;
  });
  int expected = 1;
  int received = 0;
  std::vector<short> out(1024);
  // done is set after the last push has gone in, so once it is true an empty ring means that
  // nothing more will come.
  while (!done || audio.bufferedSamples() > 0) {
    audio.pullSamples(out.data(), 1024);
    for (int i = 0; i < 1024; i += 2) {
      ASSERT_EQ(out[i], out[i + 1]);
      // A repeat equals the value before expected, which is 30000 when expected has wrapped to 1.
      // Repeats are accepted only after a first frame has arrived; another value means a lost or
      // reordered frame.
      if (out[i] == 0 || (out[i] != expected && received > 0 &&
                          out[i] == (expected == 1 ? 30000 : expected - 1))) {
        continue;  // silence before the first frame, or a repeat of the last one
      }
      ASSERT_EQ(out[i], expected) << "after " << received << " frames";
      expected = expected == 30000 ? 1 : expected + 1;
      ++received;
    }
  }
  producer.join();
  // 300 * 747 = 224100 stereo frames, so the counter wraps seven times on the way.
  EXPECT_EQ(received, kFrames * 747);
}

// The stream restarts while the consumer is pulling: the consumer never touches a freed ring.
TEST(AudioRingThreads, RestartWhileTheConsumerPulls) {
  Audio audio;
  audio.startStream(44100, 44100, 735, nullptr, 1024);
  std::atomic<bool> stop{false};
  std::thread consumer([&] {
    std::vector<short> out(512);
    while (!stop) {
      audio.pullSamples(out.data(), 512);
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Each pass replaces the ring under a consumer that pulls without pausing. The last argument
    // cycles through 64, 65 and 66, and the push puts samples into the new ring at once.
    audio.startStream(44100, 44100, 747, nullptr, 64 + i % 3);
    std::vector<short> in(200, short(i));
    audio.pushSamples(in.data(), 200);
  }
  // Set before the join, since the consumer loops until it sees this flag.
  stop = true;
  consumer.join();
  EXPECT_TRUE(audio.streamOpen);
}

}  // namespace
