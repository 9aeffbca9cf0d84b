/*
 * Carries generated sound from a producer to the device's callback through a ring of samples.
 * startStream() makes the ring with some silence in it, pushSamples() waits for room and copies in
 * at the head, and pullSamples() waits briefly for data and copies out at the tail, filling a
 * shortage with the last frame. bufferMutex guards the ring's indices and count; swapping or
 * freeing the ring takes the device lock first as well. HeadlessAudioSystem records effects and
 * music without a mixer, and audioSystem() returns it while no other system is installed.
 */
#include "Emulator/AudioSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

template <typename T>
AudioSystem<T>::AudioSystem() {
  pthread_mutex_init(&bufferMutex, nullptr);
}

template <typename T>
AudioSystem<T>::~AudioSystem() {
  // A derived back end has closed its device and stream by now; only memory is left.
  delete[] sampleBuffer;
  delete[] frameSampleBuffer;
  sampleBuffer = nullptr;
  frameSampleBuffer = nullptr;
  pthread_mutex_destroy(&bufferMutex);
}

template <typename T>
void AudioSystem<T>::sleepOneMillisecond() {
  timespec ts{0, 1000000};
  // nanosleep() writes the time still to wait back into ts when a signal interrupts it, so the
  // loop sleeps only the remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

template <typename T>
bool AudioSystem<T>::hasMinimumBuffered() {
  return bufferedSamples() >= kSilentReserve;
}

template <typename T>
bool AudioSystem<T>::isBufferFull() {
  // With two channels the limit is 12288, counted in single samples and not in frames.
  return bufferedSamples() >= nbChannels * 6144;
}

template <typename T>
bool AudioSystem<T>::playSounds(int, const SoundItem *) {
  return false;
}

template <typename T>
bool AudioSystem<T>::loadSound(const char *) {
  return false;
}

template <typename T>
void AudioSystem<T>::resumeIfPaused() {
  if (streamOpen && paused) {
    resume();
    paused = false;
  }
}

template <typename T>
void AudioSystem<T>::pauseIfRunning() {
  if (streamOpen && !paused) {
    pause();
    paused = true;
  }
}

template <typename T>
int AudioSystem<T>::bufferedSamples() {
  pthread_mutex_lock(&bufferMutex);
  const int n = filled;
  pthread_mutex_unlock(&bufferMutex);
  return n;
}

template <typename T>
void AudioSystem<T>::freeStreamBuffers() {
  // The pointers are taken out under both locks and the memory is deleted afterwards, so a
  // pullSamples() that was sleeping finds a null ring and not a freed one.
  lockDevice();
  pthread_mutex_lock(&bufferMutex);
  T *ring = sampleBuffer;
  T *frame = frameSampleBuffer;
  sampleBuffer = nullptr;
  frameSampleBuffer = nullptr;
  sampleBufferSize = 0;
  head_index = tail_index = filled = 0;
  pthread_mutex_unlock(&bufferMutex);
  unlockDevice();
  delete[] ring;
  delete[] frame;
}

template <typename T>
bool AudioSystem<T>::startStream(int rate, int, int perFrame, SampleGenerator gen, int frames) {
  if (streamOpen) {
    close();
    paused = true;  // closing pauses the device; the next frame that gives audio resumes it
  }
  streamOpen = false;

  // A frames value of 1024 gives 16384 samples, and 0 or less still gives 16.
  const int capacity = std::max(frames, 1) * 16;
  const int reserve = std::min(kSilentReserve, capacity);
  // The parentheses zero the array, so the reserve counted as filled below is silence.
  T *ring = new T[capacity]();

  // The device's callback may be inside pullSamples() on the old ring: the ring changes
  // hands only while both the device lock and the ring mutex are held.
  lockDevice();
  pthread_mutex_lock(&bufferMutex);
  T *oldRing = sampleBuffer;
  T *oldFrame = frameSampleBuffer;
  generator = std::move(gen);
  sampleRate = rate;
  samplesPerFrame = perFrame;
  nbChannels = 2;
  sampleSize = 2;
  sampleBufferSize = capacity;
  sampleBuffer = ring;
  // Left null so that allocateFrameSampleBuffer() makes one that fits the new samplesPerFrame.
  frameSampleBuffer = nullptr;
  head_index = reserve;
  tail_index = 0;
  filled = reserve;
  written = reserve;
  lastFrame[0] = lastFrame[1] = 0;
  pthread_mutex_unlock(&bufferMutex);
  unlockDevice();
  delete[] oldRing;
  delete[] oldFrame;

  streamOpen = true;
  open();
  return true;
}

template <typename T>
void AudioSystem<T>::stopStream() {
  if (!streamOpen) {
    return;
  }
  close();
  paused = true;
  freeStreamBuffers();
  streamOpen = false;
}

template <typename T>
void AudioSystem<T>::resetBuffer() {
  pthread_mutex_lock(&bufferMutex);
  if (sampleBuffer) {
    const int reserve = std::min(kSilentReserve, sampleBufferSize);
    std::fill(sampleBuffer, sampleBuffer + reserve, T(0));
    // When the reserve fills the whole ring the head wraps to 0, and filled tells this full ring
    // from an empty one.
    head_index = reserve == sampleBufferSize ? 0 : reserve;
    tail_index = 0;
    filled = reserve;
    lastFrame[0] = lastFrame[1] = 0;
  }
  pthread_mutex_unlock(&bufferMutex);
}

template <typename T>
T *AudioSystem<T>::allocateFrameSampleBuffer() {
  if (!frameSampleBuffer) {
    // Made on first use and kept until the stream changes; two channels and 735 per frame give
    // 1470 zeroed samples.
    frameSampleBuffer = new T[size_t(nbChannels) * size_t(std::max(samplesPerFrame, 0))]();
  }
  return frameSampleBuffer;
}

template <typename T>
bool AudioSystem<T>::pushSamples(const T *samples, int n) {
  if (n <= 0) {
    return true;
  }
  pthread_mutex_lock(&bufferMutex);
  // More samples than the whole ring holds would wait for room in vain, so they are refused at
  // once.
  if (!sampleBuffer || n > sampleBufferSize) {
    pthread_mutex_unlock(&bufferMutex);
    return false;
  }
  int waits = 0;
  while (sampleBufferSize - filled < n) {
    // The mutex is let go while sleeping, else pullSamples() could not take samples out and make
    // room.
    pthread_mutex_unlock(&bufferMutex);
    sleepOneMillisecond();
    if (++waits == kPushWaits) {
      std::printf("audio_give(): timeout\n");
      std::fflush(stdout);
      return false;
    }
    pthread_mutex_lock(&bufferMutex);
    if (!sampleBuffer || n > sampleBufferSize) {  // the stream was restarted meanwhile
      pthread_mutex_unlock(&bufferMutex);
      return false;
    }
  }
  int remaining = n;
  const T *src = samples;
  while (remaining > 0) {
    // The longest run up to the tail or the ring's end. With size 16, head 12, tail 4 and 6
    // samples to write, 4 go in at index 12 and the other 2 at index 0.
    const int stretch =
        tail_index > head_index ? tail_index - head_index : sampleBufferSize - head_index;
    const int piece = std::min(stretch, remaining);
    std::memcpy(sampleBuffer + head_index, src, size_t(piece) * sizeof(T));
    src += piece;
    remaining -= piece;
    filled += piece;
    written += piece;
    head_index += piece;
    if (head_index == sampleBufferSize) {
      head_index = 0;
    }
  }
  pthread_mutex_unlock(&bufferMutex);
  return true;
}

template <typename T>
int AudioSystem<T>::pullSamples(T *out, int n) {
  if (n <= 0) {
    return 0;
  }
  pthread_mutex_lock(&bufferMutex);
  // A slow producer delays the device by at most kPullWaits sleeps. After freeStreamBuffers()
  // filled is 0, so a call then waits them all out too.
  for (int waits = 0; filled < n && waits < kPullWaits; ++waits) {
    pthread_mutex_unlock(&bufferMutex);
    sleepOneMillisecond();
    pthread_mutex_lock(&bufferMutex);
  }
  const int channels = std::clamp(nbChannels, 1, 2);
  const int take = sampleBuffer ? std::min(filled, n) : 0;
  int done = 0;
  while (done < take) {
    const int stretch =
        head_index > tail_index ? head_index - tail_index : sampleBufferSize - tail_index;
    const int piece = std::min(stretch, take - done);
    std::memcpy(out + done, sampleBuffer + tail_index, size_t(piece) * sizeof(T));
    done += piece;
    filled -= piece;
    tail_index += piece;
    if (tail_index == sampleBufferSize) {
      tail_index = 0;
    }
  }
  if (take >= channels) {
    for (int c = 0; c < channels; ++c) {
      lastFrame[c] = out[take - channels + c];
    }
  }
  // The device never starves: what is missing repeats the last frame handed out.
  for (int i = take; i < n; ++i) {
    // With 6 wanted, 4 taken and two channels, lastFrame holds samples 2 and 3, which are repeated
    // as samples 4 and 5.
    out[i] = lastFrame[(i - take) % channels];
  }
  pthread_mutex_unlock(&bufferMutex);
  return n;
}

template <typename T>
uint32_t AudioSystem<T>::soundNameHash(const char *text) {
  // Null and empty text both give 0. For "a" the product is 0 and the upper-case code 65 is XORed
  // in, giving 65; "A" gives the same, so case makes no difference.
  uint32_t h = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p; ++p) {
    h *= 16777619u;
    h ^= uint32_t(std::toupper(*p));
  }
  return h;
}

template <typename T>
bool AudioSystem<T>::playMusic(const char *) {
  return false;
}

template <typename T>
void HeadlessAudioSystem<T>::releaseSounds() {
  if (deviceAvailable) {
    effects.clear();
  }
}

template <typename T>
bool HeadlessAudioSystem<T>::playSounds(int channel, const SoundItem *items) {
  if (!deviceAvailable || !items || !items->path) {
    return false;
  }
  for (const SoundItem *item = items; item->path; ++item) {
    effects.push_back(Played{channel, item->path, item->loop});
  }
  return true;
}

template <typename T>
bool HeadlessAudioSystem<T>::playMusic(const char *path) {
  if (!deviceAvailable || !path) {
    return false;
  }
  // Music and the emulator take turns on one stream; stopMusic() hands it back.
  emulatorOwnsMusicStream = false;
  musicPath = path;
  musicState = MusicState::Playing;
  return true;
}

template <typename T>
void HeadlessAudioSystem<T>::stopMusic() {
  if (!deviceAvailable) {
    return;
  }
  musicState = MusicState::Stopped;
  emulatorOwnsMusicStream = true;
}

template <typename T>
void HeadlessAudioSystem<T>::pauseMusic() {
  // Only playing music can pause, so a pause and resume on stopped music does not start it.
  if (deviceAvailable && musicState == MusicState::Playing) {
    musicState = MusicState::Paused;
  }
}

template <typename T>
void HeadlessAudioSystem<T>::resumeMusic() {
  if (deviceAvailable && musicState == MusicState::Paused) {
    musicState = MusicState::Playing;
  }
}

template <typename T>
void HeadlessAudioSystem<T>::setEffectsVolume(int mixerVolume) {
  if (deviceAvailable) {
    effectsVolume = std::clamp(mixerVolume, 0, 128);
  }
}

template <typename T>
void HeadlessAudioSystem<T>::setMusicVolume(int mixerVolume) {
  if (deviceAvailable) {
    musicVolume = std::clamp(mixerVolume, 0, 128);
  }
}

template <typename T>
HeadlessAudioSystem<T>::~HeadlessAudioSystem() {
  if (this->streamOpen) {
    this->freeStreamBuffers();
    this->streamOpen = false;
  }
}

// The member bodies live in this source, so other sources can link only against the types
// instantiated here.
template class AudioSystem<short>;
template class HeadlessAudioSystem<short>;

namespace {

std::atomic<AudioSystem<short> *> installedAudioSystem{nullptr};

}  // namespace

std::recursive_mutex &audioLock() {
  static std::recursive_mutex lock;
  return lock;
}

AudioSystem<short> &audioSystem() {
  // The acquire pairs with the release store in installAudioSystem(), so a thread that sees the
  // pointer also sees what was written to the object before it was installed.
  if (AudioSystem<short> *system = installedAudioSystem.load(std::memory_order_acquire)) {
    return *system;
  }
  static HeadlessAudioSystem<short> headless;
  return headless;
}

void installAudioSystem(AudioSystem<short> *system) {
  installedAudioSystem.store(system, std::memory_order_release);
}
