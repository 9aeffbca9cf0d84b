#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "Emulator/FrameBuffer.h"

namespace {

using Buffer = FrameBuffer<unsigned short>;

void writeFrame(Buffer &fb, unsigned short value) {
  unsigned short *pixels = fb.beginWrite();
  if (pixels) {
    for (int i = 0; i < fb.width() * fb.height(); ++i) {
      pixels[i] = value;
    }
  }
  fb.endWrite();
}

// The value of a read picture, or -1 when there was none; fails when the picture is torn.
int readFrame(Buffer &fb) {
  const unsigned short *pixels = fb.beginRead();
  if (!pixels) {
    fb.endRead();
    return -1;
  }
  const unsigned short first = pixels[0];
  bool whole = true;
  for (int i = 1; i < fb.width() * fb.height(); ++i) {
    whole = whole && pixels[i] == first;
  }
  fb.endRead();
  EXPECT_TRUE(whole) << "torn picture " << first;
  return first;
}

TEST(FrameBuffer, AllocatesThreeZeroedBuffers) {
  Buffer fb(1);
  EXPECT_FALSE(fb.allocated());
  EXPECT_EQ(fb.beginRead(), nullptr);
  fb.allocate(304, 224);
  EXPECT_TRUE(fb.allocated());
  EXPECT_EQ(fb.width(), 304);
  EXPECT_EQ(fb.height(), 224);
  EXPECT_FALSE(fb.hasNewFrame());
  EXPECT_EQ(readFrame(fb), -1);
  const unsigned short *seen[3];
  for (int i = 0; i < 3; ++i) {
    unsigned short *p = fb.beginWrite();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[304 * 224 - 1], 0);
    seen[i] = p;
    fb.endWrite();
    ASSERT_NE(fb.beginRead(), nullptr);
    fb.endRead();
  }
  EXPECT_NE(seen[0], seen[1]);
  fb.destroy();
  EXPECT_FALSE(fb.allocated());
  EXPECT_EQ(fb.width(), 0);
  EXPECT_FALSE(fb.hasNewFrame());
}

TEST(FrameBuffer, WritesBeforeAllocationPublishNothing) {
  Buffer fb;
  EXPECT_EQ(fb.beginWrite(), nullptr);
  fb.endWrite();
  EXPECT_FALSE(fb.hasNewFrame());
  EXPECT_EQ(fb.beginRead(), nullptr);
  fb.endRead();
  fb.unlockAll();
  // A boot frees the buffers and the next start allocates them again.
  fb.allocate(8, 4);
  writeFrame(fb, 1);
  fb.destroy();
  EXPECT_EQ(fb.beginWrite(), nullptr);
  fb.endWrite();
  fb.allocate(8, 4);
  EXPECT_EQ(readFrame(fb), -1);
  writeFrame(fb, 2);
  EXPECT_EQ(readFrame(fb), 2);
}

TEST(FrameBuffer, TwoWritesBetweenReadsShowOnlyTheSecond) {
  Buffer fb;
  fb.allocate(8, 4);
  writeFrame(fb, 1);
  EXPECT_EQ(readFrame(fb), 1);
  writeFrame(fb, 2);
  writeFrame(fb, 3);
  EXPECT_EQ(readFrame(fb), 3);
  EXPECT_EQ(readFrame(fb), -1);  // nothing new
  writeFrame(fb, 4);
  EXPECT_EQ(readFrame(fb), 4);
}

TEST(FrameBuffer, WriterNeverWaitsForAReaderInsideItsBuffer) {
  Buffer fb;
  fb.allocate(8, 4);
  writeFrame(fb, 1);
  ASSERT_NE(fb.beginRead(), nullptr);  // the reader keeps its buffer locked
  for (unsigned short v = 2; v < 10; ++v) {
    writeFrame(fb, v);  // would deadlock if the writer ever went into the reader's buffer
  }
  fb.endRead();
  EXPECT_EQ(readFrame(fb), 9);
}

TEST(FrameBuffer, UnlockAllForgetsTheUnreadPicture) {
  Buffer fb;
  fb.allocate(8, 4);
  writeFrame(fb, 5);
  EXPECT_TRUE(fb.hasNewFrame());
  fb.unlockAll();
  EXPECT_FALSE(fb.hasNewFrame());
  EXPECT_EQ(readFrame(fb), -1);
  writeFrame(fb, 6);
  EXPECT_EQ(readFrame(fb), 6);
}

// unlockAll releases a lock the calling thread holds, and never one held by another thread.
TEST(FrameBuffer, UnlockAllReleasesOnlyTheCallersLocks) {
  Buffer fb;
  fb.allocate(8, 4);
  writeFrame(fb, 7);
  std::atomic<int> step{0};
  std::thread reader([&] {
    ASSERT_NE(fb.beginRead(), nullptr);
    step = 1;
    while (step != 2) std::this_thread::yield();
    fb.unlockAll();  // the reader's own lock: released
  });
  while (step != 1) std::this_thread::yield();
  fb.unlockAll();  // this thread holds nothing: the reader's lock stays held
  std::atomic<bool> destroyed{false};
  std::thread boot([&] {
    fb.destroy();  // needs every lock
    destroyed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(destroyed);
  step = 2;
  reader.join();
  boot.join();
  EXPECT_TRUE(destroyed);
}

TEST(FrameBuffer, DestroyWaitsForTheReader) {
  Buffer fb;
  fb.allocate(8, 4);
  writeFrame(fb, 1);
  const unsigned short *pixels = fb.beginRead();
  ASSERT_NE(pixels, nullptr);
  std::atomic<bool> destroyed{false};
  std::thread boot([&] {
    fb.destroy();
    destroyed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(pixels[0], 1);  // still readable
  fb.endRead();
  boot.join();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(fb.beginRead(), nullptr);
}

// A writer and a reader race: every picture read is whole and pictures never go backwards.
TEST(FrameBufferThreads, WriterReaderStress) {
  Buffer fb;
  fb.allocate(64, 32);
  constexpr int kFrames = 5000;
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::thread writer([&] {
    for (int f = 1; f <= kFrames; ++f) {
      writeFrame(fb, static_cast<unsigned short>(f));
      // On a loaded machine the writer could finish before the reader starts:
      // the race only begins once the first picture has been read.
      while (f == 1 && reads.load() == 0) std::this_thread::yield();
    }
    done = true;
  });
  int last = 0;
  bool backwards = false;
  while (!done) {
    const int v = readFrame(fb);
    if (v >= 0) {
      backwards = backwards || v <= last;
      last = v;
      ++reads;
    }
  }
  writer.join();
  const int v = readFrame(fb);
  if (v >= 0) {
    backwards = backwards || v <= last;
    last = v;
  }
  EXPECT_FALSE(backwards);
  EXPECT_EQ(last, kFrames);  // the newest picture is never lost
  EXPECT_GT(reads, 0);
}

}  // namespace
