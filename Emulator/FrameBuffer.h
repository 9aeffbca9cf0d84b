#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

#include "Kestro/common/async/KS__Mutex.h"

// Three picture buffers handed from the emulator thread (writer) to the UI thread (reader),
// one lock per buffer.
//
// At any time one buffer belongs to the writer (writeIndex), one to the reader (readIndex)
// and one is the hand-over slot (readyIndex) holding the newest complete picture. The
// writer publishes by swapping its buffer with the hand-over slot, the reader takes a new
// picture by swapping its buffer with it; both swaps are one atomic exchange of the slot's
// index together with the new-frame flag, so a picture is never lost between the flag and
// the index, the reader never sees a picture older than one it has seen, and the writer
// never waits for the reader. Each side holds its own buffer's lock while it works in it.
template <typename T>
class FrameBuffer {
public:
  explicit FrameBuffer(int scale = 1) : scale_(scale) {}
  virtual ~FrameBuffer() { destroy(); }
  FrameBuffer(const FrameBuffer &) = delete;
  FrameBuffer &operator=(const FrameBuffer &) = delete;

  // Three buffers of width x height x scale pixels, zeroed. Call while neither side is
  // inside a buffer.
  void allocate(int width, int height) {
    destroy();
    const size_t n =
        static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(scale_);
    for (int i = 0; i < 3; ++i) {
      KS__ScopedLock lock(&locks_[i]);
      buffers_[i] = new T[n]();
    }
    width_ = width;
    height_ = height;
    writeIndex_ = 0;
    ready_ = 1;
    readIndex_ = 2;
    allocated_.store(true, std::memory_order_release);
  }

  // Frees the buffers, each under its lock.
  void destroy() {
    if (!allocated_.load(std::memory_order_acquire)) return;
    for (int i = 0; i < 3; ++i) {
      KS__ScopedLock lock(&locks_[i]);
      delete[] buffers_[i];
      buffers_[i] = nullptr;
      ready_.fetch_and(kIndexMask, std::memory_order_acq_rel);
    }
    width_ = height_ = 0;
    allocated_.store(false, std::memory_order_release);
  }

  // Forgets a published picture that was not read yet, and releases every buffer lock that
  // the calling thread still holds (never one another thread holds).
  void unlockAll() {
    if (!allocated_.load(std::memory_order_acquire)) return;
    ready_.fetch_and(kIndexMask, std::memory_order_acq_rel);
    const std::thread::id self = std::this_thread::get_id();
    for (int i = 0; i < 3; ++i) {
      if (holders_[i].load(std::memory_order_acquire) == self) {
        release(i);
      }
    }
  }

  bool allocated() const { return allocated_.load(std::memory_order_acquire); }
  int width() const { return width_; }
  int height() const { return height_; }
  int scale() const { return scale_; }
  bool hasNewFrame() const { return (ready_.load(std::memory_order_acquire) & kNewFrame) != 0; }
  int readyIndex() const { return ready_.load(std::memory_order_acquire) & kIndexMask; }
  int writeIndex() const { return writeIndex_.load(std::memory_order_relaxed); }
  int readIndex() const { return readIndex_.load(std::memory_order_relaxed); }

  // Writer: locks the writer's buffer and returns it (null when not allocated); endWrite()
  // must follow in either case.
  T *beginWrite() {
    const int w = writeIndex_.load(std::memory_order_relaxed);
    acquire(w);
    return buffers_[w];
  }
  // Writer: unlocks and publishes the picture just written.
  void endWrite() {
    const int w = writeIndex_.load(std::memory_order_relaxed);
    const bool written = buffers_[w] != nullptr;
    release(w);
    if (written) {
      const int previous = ready_.exchange(w | kNewFrame, std::memory_order_acq_rel);
      writeIndex_.store(previous & kIndexMask, std::memory_order_relaxed);
    }
  }

  // Reader: when a picture was published since the last look, takes the newest one and
  // returns it locked until endRead(); else null (nothing is locked).
  const T *beginRead() {
    if (!(ready_.load(std::memory_order_acquire) & kNewFrame)) return nullptr;
    const int mine = readIndex_.load(std::memory_order_relaxed);
    const int taken = ready_.exchange(mine, std::memory_order_acq_rel) & kIndexMask;
    readIndex_.store(taken, std::memory_order_relaxed);
    acquire(taken);
    if (!buffers_[taken]) {
      release(taken);
      return nullptr;
    }
    return buffers_[taken];
  }
  // Reader: releases the buffer beginRead() returned (nothing when it holds none).
  void endRead() {
    const int r = readIndex_.load(std::memory_order_relaxed);
    if (holders_[r].load(std::memory_order_acquire) == std::this_thread::get_id()) {
      release(r);
    }
  }

private:
  static constexpr int kIndexMask = 3;
  static constexpr int kNewFrame = 4;

  void acquire(int i) {
    locks_[i].lock();
    holders_[i].store(std::this_thread::get_id(), std::memory_order_release);
  }
  void release(int i) {
    holders_[i].store(std::thread::id(), std::memory_order_release);
    locks_[i].unlock();
  }

  T *buffers_[3] = {nullptr, nullptr, nullptr};
  KS__Mutex locks_[3];
  std::atomic<std::thread::id> holders_[3];
  // The hand-over slot's index, with kNewFrame set while it holds a picture not yet read.
  std::atomic<int> ready_{1};
  std::atomic<int> writeIndex_{0};
  std::atomic<int> readIndex_{2};
  std::atomic<int> width_{0};
  std::atomic<int> height_{0};
  std::atomic<bool> allocated_{false};
  int scale_;
};
