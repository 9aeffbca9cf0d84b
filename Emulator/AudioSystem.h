#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Writes n stereo frames (2n interleaved 16-bit samples, left then right) into out.
using SampleGenerator = std::function<void(int n, int16_t *out)>;

// The host audio service. The emulator thread pushes each emulated frame's samples
// into a ring; the device back end's audio thread pulls them out. The ring and its
// bookkeeping live here, free of any device library, so the board and the tests can
// run it without a sound device; a back end (Emulator/sdl/) supplies the device side
// through the virtual operations.
//
// The board uses the public fields directly: it tests streamOpen and paused, sets paused
// after pause() and clears it after resume(), allocates the frame sample buffer with
// allocateFrameSampleBuffer() and pushes with pushSamples() (or moves head_index, filled
// and written itself while holding bufferMutex).
template <typename T>
class AudioSystem {
public:
  // One entry of an effect list handed to playSounds(); the list ends with a null path.
  struct SoundItem {
    const char *path;
    bool loop;
  };

  // Samples the ring holds right after startStream(): a silent reserve.
  static constexpr int kSilentReserve = 2048;
  // Waits of 1 ms a push makes for room before it drops its frame.
  static constexpr int kPushWaits = 32;
  // Waits of 1 ms a pull makes for samples before it repeats the last frame.
  static constexpr int kPullWaits = 2;

  AudioSystem();
  AudioSystem(const AudioSystem &) = delete;
  AudioSystem &operator=(const AudioSystem &) = delete;

  // Device operations, in slot order.
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual void update() = 0;
  virtual void resume() = 0;
  virtual void pause() = 0;
  virtual void releaseSounds() = 0;
  virtual ~AudioSystem();
  virtual bool hasMinimumBuffered();
  virtual bool isBufferFull();
  virtual bool playSounds(int channel, const SoundItem *items);
  virtual bool loadSound(const char *path);
  virtual void resumeIfPaused();
  virtual void pauseIfRunning();

  // The front end's menu sound, all on the UI thread. playSounds() above plays effects;
  // these carry the menu music and the mixer volumes. The base has no device: it plays
  // nothing and playMusic() fails.
  //
  // Whether the device is open (every mixer operation is skipped while it is not).
  virtual bool isDeviceOpen() const { return false; }
  // Loads path as the looping menu music after taking the music stream from the emulator.
  virtual bool playMusic(const char *path);
  // Halts the menu music and gives the music stream back to the emulator.
  virtual void stopMusic() {}
  virtual void pauseMusic() {}
  virtual void resumeMusic() {}
  // Mixer volumes, 0 to 128: every effect channel, the music stream.
  virtual void setEffectsVolume(int mixerVolume) { (void)mixerVolume; }
  virtual void setMusicVolume(int mixerVolume) { (void)mixerVolume; }

  // (Re)starts the stream: a fresh ring of frames x 16 samples holding the silent reserve,
  // then opens the device. The second rate is not used. Returns true.
  bool startStream(int rate, int rateAgain, int samplesPerFrame, SampleGenerator generator,
                   int frames);
  // Closes the stream and frees the ring and the frame sample buffer (process exit).
  void stopStream();
  // Empties the ring back to the silent reserve.
  void resetBuffer();

  // Producer (emulator thread): pushes n samples (n <= sampleBufferSize). Waits up to 32 ms
  // for room; when there is none, prints "audio_give(): timeout\n" and drops the samples.
  // Returns true when the samples went in.
  bool pushSamples(const T *samples, int n);
  // Consumer (audio thread): fills out with exactly n samples (n a multiple of the channel
  // count); what the ring lacks after at most 2 ms is filled by repeating the last frame.
  int pullSamples(T *out, int n);

  // The board's per-frame sample buffer, nbChannels x samplesPerFrame samples, allocated on
  // first use; the audio system frees it when it starts or stops a stream.
  T *allocateFrameSampleBuffer();

  // Hash of an effect's file name (FNV-style over the upper-cased bytes); "abc" gives
  // 0x64A0AC80.
  static uint32_t soundNameHash(const char *text);

  // Samples in the ring right now (takes the ring mutex).
  int bufferedSamples();

  // The emulator's volume in percent (0..100) and its mixer volume (volume x 128 / 100).
  void setVolume(int percent) { volume.store(percent, std::memory_order_relaxed); }
  int mixVolume() const { return volume.load(std::memory_order_relaxed) * 128 / 100; }

  // Fields the board reads and writes (see above).
  int nbChannels = 2;
  int sampleRate = 0;
  int samplesPerFrame = 0;
  int sampleSize = 2;
  int sampleBufferSize = 0;              // ring capacity in samples
  T *sampleBuffer = nullptr;             // the ring, interleaved left/right
  T *frameSampleBuffer = nullptr;        // the board's per-frame buffer (new[]; freed here)
  SampleGenerator generator;             // the board's sample generator, empty when none
  pthread_mutex_t bufferMutex;           // guards the ring, its indices, counts and lastFrame
  int head_index = 0;                    // write index, in samples
  int tail_index = 0;                    // read index, in samples
  int filled = 0;                        // samples in the ring
  int64_t written = 0;                   // samples pushed since the stream started
  T lastFrame[2] = {0, 0};               // last sample of each channel handed to the device
  std::atomic<bool> streamOpen{false};
  std::atomic<bool> paused{true};

  std::atomic<int> volume{100};

protected:
  // Held by the ring swap in startStream() and stopStream() around the ring mutex, so the
  // device's callback is never inside pullSamples() while the ring changes hands. A back end
  // whose callback runs under a device lock overrides these.
  virtual void lockDevice() {}
  virtual void unlockDevice() {}

  // Frees the ring and the frame sample buffer under both locks; the stream is closed.
  void freeStreamBuffers();

  // Sleep between waits; tests and benchmarks keep the real one.
  static void sleepOneMillisecond();
};

// The process-wide recursive audio lock: held by the UI thread while it plays effects and
// music and by start-up while it starts the stream.
std::recursive_mutex &audioLock();

// A back end with no device: every device operation does nothing. It is the process-wide
// object until a device back end installs itself, and what tests use to run the ring.
//
// With `withDevice` it behaves as an open device that plays silently, and keeps what the
// front end asked of it, so that screens can be tested without a sound card.
template <typename T>
class HeadlessAudioSystem : public AudioSystem<T> {
public:
  using typename AudioSystem<T>::SoundItem;

  // What the front end asked of a headless device.
  struct Played {
    int channel;
    std::string path;
    bool loop;
  };
  enum class MusicState { Stopped, Playing, Paused };

  explicit HeadlessAudioSystem(bool withDevice = false) : deviceAvailable(withDevice) {}

  bool open() override { return deviceAvailable; }
  void close() override {}
  void update() override {}
  void resume() override {}
  void pause() override {}
  void releaseSounds() override;
  ~HeadlessAudioSystem() override;

  bool isDeviceOpen() const override { return deviceAvailable; }
  bool playSounds(int channel, const SoundItem *items) override;
  bool playMusic(const char *path) override;
  void stopMusic() override;
  void pauseMusic() override;
  void resumeMusic() override;
  void setEffectsVolume(int mixerVolume) override;
  void setMusicVolume(int mixerVolume) override;

  // The record (read it on the thread that plays).
  std::vector<Played> effects;  // in the order played
  std::string musicPath;        // the music last started
  MusicState musicState = MusicState::Stopped;
  bool emulatorOwnsMusicStream = true;
  int effectsVolume = 128;
  int musicVolume = 128;

private:
  const bool deviceAvailable;
};

// The one process-wide audio-system object. A device back end constructed at static
// initialisation (the SDL_mixer one) installs itself here and takes itself out when it is
// destroyed; until then this is a headless object.
AudioSystem<short> &audioSystem();
void installAudioSystem(AudioSystem<short> *system);  // null restores the headless object

extern template class AudioSystem<short>;
extern template class HeadlessAudioSystem<short>;
