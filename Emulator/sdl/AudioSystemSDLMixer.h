#pragma once

#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Emulator/AudioSystem.h"

// The audio system on SDL_mixer 1.2: the emulator's ring on the mixer's music hook at
// 44100 Hz, 16-bit stereo; menu effects on mixer channels; menu music on the music stream,
// which takes the hook from the emulator while it plays.
//
// Threads: the emulator thread pushes into the ring; the mixer's audio thread runs
// mixCallback() and onChannelFinished(); the UI thread plays effects and music under
// audioLock(). The channel-finished callback only marks the channel: the queue work it
// calls for (freeing chunks, starting the next queued item) is done on the UI thread by
// processFinishedChannels(), which every effect and music operation runs first and which
// the front end may also call once per frame.
template <typename T>
class AudioSystemSDLMixer : public AudioSystem<T> {
public:
  using typename AudioSystem<T>::SoundItem;

  static constexpr int kMixerChannels = 10;
  static constexpr int kEffectGroup = 1;

  AudioSystemSDLMixer();
  ~AudioSystemSDLMixer() override;

  bool open() override;
  void close() override;
  void update() override;
  void resume() override;
  void pause() override;
  void releaseSounds() override;
  bool playSounds(int channel, const SoundItem *items) override;
  bool loadSound(const char *path) override;

  // Loads path as the mixer's music and plays it looping, after taking the music hook
  // away from the emulator. False when the device cannot open or the file does not load.
  bool playMusic(const char *path) override;
  // Halts and frees the menu music and gives the music hook back to the emulator.
  void stopMusic() override;
  void pauseMusic() override;
  void resumeMusic() override;
  void setEffectsVolume(int mixerVolume) override;
  void setMusicVolume(int mixerVolume) override;

  // UI thread: the queue work of every channel the mixer reported finished.
  void processFinishedChannels();

  bool isDeviceOpen() const override { return deviceOpen.load(std::memory_order_acquire); }
  bool hasQueue(int channel) const { return channelQueues.count(channel) != 0; }
  size_t queuedCount(int channel) const {
    auto it = channelQueues.find(channel);
    return it == channelQueues.end() ? 0 : it->second.size();
  }
  bool hookPaused() const { return hookIsPaused.load(std::memory_order_acquire); }

  // SDL_mixer's music hook: pulls the ring into the output at the emulator's volume.
  static void mixCallback(void *self, Uint8 *stream, int len);
  // SDL_mixer's channel-finished callback (audio thread, or inside a halt).
  static void onChannelFinished(int channel);

protected:
  void lockDevice() override;
  void unlockDevice() override;

private:
  struct QueuedSound {
    std::string path;
    Mix_Chunk *chunk;
    bool loop;
  };

  void stopChannel(int channel);
  void handleFinished(int channel);
  bool isCached(const Mix_Chunk *chunk) const;
  void freeIfUncached(Mix_Chunk *chunk);

  std::atomic<bool> deviceOpen{false};
  std::atomic<bool> hookIsPaused{true};
  std::vector<T> scratch;  // the hook's buffer, sampleRate x channels samples
  Mix_Music *music = nullptr;

  std::map<std::string, Mix_Chunk *> chunkCache;
  std::map<int, std::list<QueuedSound>> channelQueues;
  std::map<uint32_t, int> channelOfName;
  std::atomic<int> channelBeingStopped{-2};
  std::atomic<bool> shuttingDown{false};
  std::atomic<uint32_t> finishedChannels{0};  // one bit per mixer channel
};

// The one process-wide SDL_mixer audio system (also what audioSystem() returns once it is
// constructed).
AudioSystemSDLMixer<short> &mixerAudioSystem();

extern template class AudioSystemSDLMixer<short>;
