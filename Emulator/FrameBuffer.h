#pragma once

#include <atomic>
#include <cstddef>

#include "Kestro/common/async/KS__Mutex.h"

// Three picture buffers handed from the emulator thread (writer) to the UI
// thread (reader), one lock per buffer. The writer never waits for the reader
// except when it laps it by a whole cycle.
template <typename T>
class FrameBuffer {
 public:
  explicit FrameBuffer(int scale = 1) : scale_(scale) {}
  virtual ~FrameBuffer() { destroy(); }
  FrameBuffer(const FrameBuffer &) = delete;
  FrameBuffer &operator=(const FrameBuffer &) = delete;

  void allocate(int width, int height) {
    destroy();
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(scale_);
    for (int i = 0; i < 3; ++i) {
      KS__ScopedLock lock(&locks_[i]);
      buffers_[i] = new T[n]();
    }
    width_ = width;
    height_ = height;
    readIndex_ = 0;
    writeIndex_ = 0;
    readyIndex_ = 0;
    newFrame_ = false;
    allocated_.store(true, std::memory_order_release);
  }

  void destroy() {
    if (!allocated_.load(std::memory_order_acquire)) return;
    for (int i = 0; i < 3; ++i) {
      KS__ScopedLock lock(&locks_[i]);
      delete[] buffers_[i];
      buffers_[i] = nullptr;
      newFrame_ = false;
    }
    width_ = height_ = 0;
    allocated_.store(false, std::memory_order_release);
  }

  // Forgets any published picture and releases a buffer the reader still holds.
  void unlockAll() {
    if (!allocated_.load(std::memory_order_acquire)) return;
    readyIndex_ = 0;
    newFrame_ = false;
    if (readerHolds_.exchange(-1) >= 0) locks_[readIndex_.load()].unlock();
  }

  bool allocated() const { return allocated_.load(std::memory_order_acquire); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Writer: lock the buffer the next picture goes to, fill it, then publish.
  T *beginWrite() {
    const int w = writeIndex_.load();
    locks_[w].lock();
    return buffers_[w];
  }
  void endWrite() {
    const int w = writeIndex_.load();
    locks_[w].unlock();
    readyIndex_.store(w);
    writeIndex_.store((w + 1) % 3);
    newFrame_.store(true);
  }

  // Reader: the newest picture when one was published since the last look
  // (locked until endRead), else null.
  const T *beginRead() {
    if (!newFrame_.exchange(false)) return nullptr;
    const int r = readyIndex_.load();
    readIndex_.store(r);
    locks_[r].lock();
    readerHolds_.store(r);
    return buffers_[r];
  }
  void endRead() {
    const int r = readerHolds_.exchange(-1);
    if (r >= 0) locks_[r].unlock();
  }

 private:
  T *buffers_[3] = {nullptr, nullptr, nullptr};
  KS__Mutex locks_[3];
  std::atomic<bool> newFrame_{false};
  std::atomic<int> readIndex_{0};
  std::atomic<int> writeIndex_{0};
  std::atomic<int> readyIndex_{0};
  std::atomic<int> readerHolds_{-1};
  int width_ = 0;
  int height_ = 0;
  std::atomic<bool> allocated_{false};
  int scale_;
};
