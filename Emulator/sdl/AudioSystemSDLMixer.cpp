/*
 * Plays the emulated sound stream, queued sound effects and music files through one SDL_mixer
 * device. The stream is pulled by mixCallback from the audio thread, while effects play from a
 * queue per channel. When a chunk ends, the callback just sets a bit, and processFinishedChannels
 * later starts the next queued sound. The sound and music calls take audioLock(), which guards the
 * cache, the queues and the name map. A music file replaces the stream hook until stopMusic puts
 * it back.
 */
#include "Emulator/sdl/AudioSystemSDLMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The object whose queues the channel-finished callback marks (the mixer takes no user data
// for that callback).
std::atomic<void *> finishedTarget{nullptr};

}  // namespace

template <typename T>
AudioSystemSDLMixer<T>::AudioSystemSDLMixer() = default;

template <typename T>
AudioSystemSDLMixer<T>::~AudioSystemSDLMixer() {
  // Set before the teardown, so a channel-finished callback arriving from here on marks nothing.
  shuttingDown = true;
  if (this->streamOpen) {
    close();
    this->freeStreamBuffers();
  }
  this->streamOpen = false;
  if (deviceOpen) {
    // The hook must be gone before its scratch is freed, and the mixer closed before the
    // chunks it may still be playing are.
    Mix_HookMusic(nullptr, nullptr);
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    if (music) {
      Mix_HaltMusic();
      Mix_FreeMusic(music);
      music = nullptr;
    }
    Mix_CloseAudio();
    deviceOpen = false;
    // Queues go before the cache: freeIfUncached looks a chunk up in chunkCache, and with an
    // emptied cache it would free cached chunks that the loop below frees too.
    for (auto &[channel, queue] : channelQueues) {
      for (QueuedSound &item : queue) {
        freeIfUncached(item.chunk);
      }
    }
    channelQueues.clear();
    for (auto &[name, chunk] : chunkCache) {
      Mix_FreeChunk(chunk);
    }
    chunkCache.clear();
  }
  void *self = this;
  // Clears the target only if it still points here, so another object that opened later keeps its
  // callback. The exchange needs a void pointer variable to compare with, hence self.
  finishedTarget.compare_exchange_strong(self, nullptr);
}

template <typename T>
bool AudioSystemSDLMixer<T>::open() {
  if (deviceOpen) {
    return true;
  }
  const int channels = this->nbChannels;
  // The last argument counts sample frames: stereo asks for 4096, about 93 ms at 44100 Hz, and
  // mono for 2048.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, channels, channels * 2048) != 0) {
    std::printf("[SDL_Mixer ERROR] Unable to open audio: %s\n", SDL_GetError());
    std::fflush(stdout);
    return false;
  }
  // Allocated here rather than on the audio thread; the hook never asks for more than this
  // in one go (it works through longer requests piece by piece).
  scratch.assign(size_t(std::max(this->sampleRate, 44100)) * size_t(channels), T(0));
  // Set before the callbacks are registered, because onChannelFinished finds its object through
  // it.
  finishedTarget = this;
  Mix_HookMusic(&AudioSystemSDLMixer::mixCallback, this);
  Mix_ChannelFinished(&AudioSystemSDLMixer::onChannelFinished);
  Mix_AllocateChannels(kMixerChannels);
  // playSounds picks its channels from this group, so the channels have to be allocated before
  // they are grouped.
  Mix_GroupChannels(0, kMixerChannels - 1, kEffectGroup);
  deviceOpen = true;
  return true;
}

// Just pauses: the device stays open until the destructor, so a later resume() needs no new open.
template <typename T>
void AudioSystemSDLMixer<T>::close() {
  pause();
}

// Nothing is pushed from here; the mixer asks for samples through mixCallback.
template <typename T>
void AudioSystemSDLMixer<T>::update() {}

template <typename T>
void AudioSystemSDLMixer<T>::resume() {
  if (!deviceOpen) {
    return;
  }
  Mix_ResumeMusic();
  Mix_Resume(-1);
  // Sets all channels, replacing a level set earlier through setEffectsVolume.
  Mix_Volume(-1, this->mixVolume());
  hookIsPaused = false;
}

template <typename T>
void AudioSystemSDLMixer<T>::pause() {
  if (!deviceOpen) {
    return;
  }
  // The mixer goes on calling the music hook while its music is paused; the hook reads
  // this flag and then plays silence without consuming the ring.
  hookIsPaused = true;
  Mix_PauseMusic();
  Mix_Pause(-1);
}

// Does nothing while the device is closed. deviceOpen must not change between this and
// unlockDevice(), or the SDL lock and unlock calls would not pair up.
template <typename T>
void AudioSystemSDLMixer<T>::lockDevice() {
  if (deviceOpen) {
    SDL_LockAudio();
  }
}

template <typename T>
void AudioSystemSDLMixer<T>::unlockDevice() {
  if (deviceOpen) {
    SDL_UnlockAudio();
  }
}

template <typename T>
void AudioSystemSDLMixer<T>::mixCallback(void *udata, Uint8 *stream, int len) {
  auto *self = static_cast<AudioSystemSDLMixer *>(udata);
  if (!self || !stream || len <= 0) {
    return;
  }
  if (self->hookIsPaused.load(std::memory_order_acquire) || self->scratch.empty()) {
    std::memset(stream, 0, size_t(len));
    return;
  }
  const int channels = std::clamp(self->nbChannels, 1, 2);
  int samples = len / int(sizeof(T));
  // Drops a trailing half frame so left and right stay in step: 4098 bytes of 16-bit stereo are
  // 2049 samples, of which 2048 are used.
  samples -= samples % channels;
  // Also a multiple of the channel count, so a piece ends on a whole frame. With 88200 samples of
  // scratch, a request for 100000 runs as 88200 and then 11800.
  const int maxPiece = int(self->scratch.size()) - int(self->scratch.size()) % channels;
  const int volume = self->mixVolume();
  Uint8 *out = stream;
  while (samples > 0) {
    const int n = std::min(samples, maxPiece);
    self->pullSamples(self->scratch.data(), n);
    // Scales by the volume and adds to what the stream already holds, clipping at the sample
    // range.
    SDL_MixAudio(out, reinterpret_cast<const Uint8 *>(self->scratch.data()),
                 Uint32(n) * Uint32(sizeof(T)), volume);
    out += size_t(n) * sizeof(T);
    samples -= n;
  }
}

// Runs inside the mixer, where SDL_mixer functions must not be called, so it records one bit and
// leaves the work to processFinishedChannels. The marks are one 32-bit word, hence the limit of 32
// channels.
template <typename T>
void AudioSystemSDLMixer<T>::onChannelFinished(int channel) {
  auto *self = static_cast<AudioSystemSDLMixer *>(finishedTarget.load(std::memory_order_acquire));
  if (!self || self->shuttingDown.load(std::memory_order_acquire) || channel < 0 || channel >= 32 ||
      channel == self->channelBeingStopped.load(std::memory_order_acquire)) {
    return;
  }
  self->finishedChannels.fetch_or(1u << channel, std::memory_order_acq_rel);
}

template <typename T>
bool AudioSystemSDLMixer<T>::isCached(const Mix_Chunk *chunk) const {
  for (const auto &[name, cached] : chunkCache) {
    if (cached == chunk) {
      return true;
    }
  }
  return false;
}

// The ownership rule for queued chunks: one found in chunkCache belongs to the cache, another
// belongs to its queue entry and is freed with it.
template <typename T>
void AudioSystemSDLMixer<T>::freeIfUncached(Mix_Chunk *chunk) {
  if (chunk && !isCached(chunk)) {
    Mix_FreeChunk(chunk);
  }
}

// Halts a channel and drops its whole queue; a channel without a queue is left alone. It takes no
// lock, as its callers here already hold audioLock().
template <typename T>
void AudioSystemSDLMixer<T>::stopChannel(int channel) {
  auto it = channelQueues.find(channel);
  if (it == channelQueues.end()) {
    return;
  }
  // Halting fires the channel-finished callback, which would otherwise mark this channel as if its
  // sound had ended by itself.
  channelBeingStopped = channel;
  if (Mix_Playing(channel)) {
    Mix_HaltChannel(channel);
  }
  // Runs after the halt, so no chunk is freed while the mixer still plays it.
  for (QueuedSound &item : it->second) {
    freeIfUncached(item.chunk);
    channelOfName.erase(AudioSystem<T>::soundNameHash(item.path.c_str()));
  }
  // A finish reported before the halt belongs to the sounds just dropped.
  if (channel >= 0 && channel < 32) {
    finishedChannels.fetch_and(~(1u << channel), std::memory_order_acq_rel);
  }
  // No channel has the number -2, so the callback stops ignoring this one.
  channelBeingStopped = -2;
  channelQueues.erase(it);
}

template <typename T>
void AudioSystemSDLMixer<T>::handleFinished(int channel) {
  auto it = channelQueues.find(channel);
  if (it == channelQueues.end()) {
    return;
  }
  std::list<QueuedSound> &queue = it->second;
  // Advances only if the channel's last chunk is the front of the queue; otherwise the mark does
  // not fit the queue and the channel is stopped.
  if (!queue.empty() && Mix_GetChunk(channel) == queue.front().chunk) {
    freeIfUncached(queue.front().chunk);
    channelOfName.erase(AudioSystem<T>::soundNameHash(queue.front().path.c_str()));
    queue.pop_front();
    // The empty queue stays in the map; a later stopChannel removes it.
    if (queue.empty()) {
      return;
    }
    const QueuedSound &next = queue.front();
    // With A and B queued, the end of A drops A and starts B. A looping sound repeats without end,
    // so entries behind it do not get their turn.
    if (Mix_PlayChannel(channel, next.chunk, next.loop ? -1 : 0) == channel) {
      Mix_Volume(channel, this->mixVolume());
      return;
    }
  }
  stopChannel(channel);
}

template <typename T>
void AudioSystemSDLMixer<T>::processFinishedChannels() {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  // Takes and clears the marks in one step, so a channel finishing during the loop keeps its mark
  // for the next call.
  uint32_t marks = finishedChannels.exchange(0, std::memory_order_acq_rel);
  // Marks of binary 101 handle channels 0 and 2, and the loop ends once no bits remain.
  for (int channel = 0; marks != 0; ++channel, marks >>= 1) {
    if (marks & 1u) {
      handleFinished(channel);
    }
  }
}

template <typename T>
void AudioSystemSDLMixer<T>::releaseSounds() {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  if (!deviceOpen) {
    return;
  }
  processFinishedChannels();
  // Each stopChannel erases its entry, so the loop restarts from begin() and ends. The cache is
  // emptied afterwards because stopChannel still consults it.
  while (!channelQueues.empty()) {
    stopChannel(channelQueues.begin()->first);
  }
  for (auto &[name, chunk] : chunkCache) {
    Mix_FreeChunk(chunk);
  }
  chunkCache.clear();
}

template <typename T>
bool AudioSystemSDLMixer<T>::loadSound(const char *path) {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  // Mix_LoadWAV converts to the device's format, so the device has to be open before loading.
  if (!path || (!deviceOpen && !open())) {
    return false;
  }
  if (chunkCache.count(path)) {
    return true;
  }
  Mix_Chunk *chunk = Mix_LoadWAV(path);
  if (!chunk) {
    return false;
  }
  chunkCache.emplace(path, chunk);
  return true;
}

template <typename T>
bool AudioSystemSDLMixer<T>::playSounds(int channel, const SoundItem *items) {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  if (!deviceOpen && !open()) {
    return false;
  }
  // Comes before the null check, so a call with no items still moves finished channels on before
  // answering false.
  processFinishedChannels();
  if (!items) {
    return false;
  }
  // The list ends at the first item with a null path.
  for (const SoundItem *item = items; item->path; ++item) {
    Mix_Chunk *chunk = nullptr;
    if (auto cached = chunkCache.find(item->path); cached != chunkCache.end()) {
      chunk = cached->second;
    } else {
      chunk = Mix_LoadWAV(item->path);
    }
    if (!chunk) {
      return false;
    }
    if (item == items) {
      if (channel == -1) {
        // For -1 a free channel of the group is taken, or else the one playing longest.
        channel = Mix_GroupAvailable(kEffectGroup);
        if (channel == -1) {
          channel = Mix_GroupOldest(kEffectGroup);
        }
        if (channel == -1) {
          freeIfUncached(chunk);
          return false;
        }
      }
      // Reached once the first chunk has loaded, so a first file that cannot be read leaves the
      // channel's current sounds playing.
      stopChannel(channel);
    }
    const uint32_t hash = AudioSystem<T>::soundNameHash(item->path);
    // A sound name is held by one channel at a time. This also applies within a list: A, B, A
    // stops its own channel at the second A and leaves just that A queued.
    if (auto other = channelOfName.find(hash); other != channelOfName.end()) {
      stopChannel(other->second);
    }
    channelOfName[hash] = channel;
    channelQueues[channel].push_back(QueuedSound{item->path, chunk, item->loop});
  }
  auto it = channelQueues.find(channel);
  if (it == channelQueues.end() || it->second.empty()) {
    return false;
  }
  const QueuedSound &first = it->second.front();
  if (Mix_PlayChannel(channel, first.chunk, first.loop ? -1 : 0) != channel) {
    std::printf("[SDL_Mixer ERROR] Mix_PlayChannel: %s\n", SDL_GetError());
    std::fflush(stdout);
    stopChannel(channel);
    return false;
  }
  return true;
}

template <typename T>
bool AudioSystemSDLMixer<T>::playMusic(const char *path) {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  if (!deviceOpen && !open()) {
    return false;
  }
  processFinishedChannels();
  // Gives music output back to the mixer's own player. The returns below leave the stream hook
  // out, even for a null path or a failed load, until stopMusic installs it again.
  Mix_HookMusic(nullptr, nullptr);
  if (music) {
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    music = nullptr;
  }
  if (!path) {
    return false;
  }
  music = Mix_LoadMUS(path);
  if (!music) {
    return false;
  }
  return Mix_PlayMusic(music, -1) == 0;
}

template <typename T>
void AudioSystemSDLMixer<T>::stopMusic() {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  if (!deviceOpen) {
    return;
  }
  Mix_HaltMusic();
  if (music) {
    Mix_FreeMusic(music);
    music = nullptr;
  }
  // Runs even when no music was loaded, so this call restores the stream hook from either state.
  Mix_HookMusic(&AudioSystemSDLMixer::mixCallback, this);
}

template <typename T>
void AudioSystemSDLMixer<T>::pauseMusic() {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  if (deviceOpen) {
    Mix_PauseMusic();
  }
}

template <typename T>
void AudioSystemSDLMixer<T>::resumeMusic() {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  if (deviceOpen) {
    Mix_ResumeMusic();
  }
}

template <typename T>
void AudioSystemSDLMixer<T>::setEffectsVolume(int mixerVolume) {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  if (deviceOpen) {
    // Mix_Volume treats a negative level as a query and changes nothing; clamping makes -5 mean
    // silence.
    Mix_Volume(-1, std::clamp(mixerVolume, 0, MIX_MAX_VOLUME));
  }
}

template <typename T>
void AudioSystemSDLMixer<T>::setMusicVolume(int mixerVolume) {
  std::lock_guard<std::recursive_mutex> lock(audioLock());
  if (deviceOpen) {
    Mix_VolumeMusic(std::clamp(mixerVolume, 0, MIX_MAX_VOLUME));
  }
}

// The member definitions live in this source file, so other sources can link against this
// instantiation for short.
template class AudioSystemSDLMixer<short>;

namespace {

// The process-wide object: built by static initialisation, it stands in for the headless
// object from then on and until it is destroyed at exit.
struct InstalledMixer {
  AudioSystemSDLMixer<short> system;
  InstalledMixer() { installAudioSystem(&system); }
  // The body runs before the member is destroyed, so the system is uninstalled while it is still
  // whole.
  ~InstalledMixer() { installAudioSystem(nullptr); }
};

InstalledMixer processMixer;

}  // namespace

AudioSystemSDLMixer<short> &mixerAudioSystem() {
  return processMixer.system;
}
