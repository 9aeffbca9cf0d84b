#include <benchmark/benchmark.h>

#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/FrameBuffer.h"

namespace {

// One emulated frame through the ring: the board's push of 747 stereo frames, then the
// device's pulls in the mixer's 1024-sample pieces.
void BM_RingFrame(benchmark::State &state) {
  HeadlessAudioSystem<short> audio;
  audio.startStream(44100, 44100, 747, nullptr, 1024);
  std::vector<short> frame(1494, 1000);
  std::vector<short> out(1024);
  int owed = 0;
  for (auto _ : state) {
    audio.pushSamples(frame.data(), 1494);
    owed += 1494;
    while (owed >= 1024) {
      audio.pullSamples(out.data(), 1024);
      owed -= 1024;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1494);
}
BENCHMARK(BM_RingFrame);

// One 304 x 224 picture written and read through the triple buffer.
void BM_PictureHandOver(benchmark::State &state) {
  FrameBuffer<unsigned short> fb;
  fb.allocate(304, 224);
  std::vector<unsigned short> picture(304 * 224, 0x1234);
  for (auto _ : state) {
    unsigned short *w = fb.beginWrite();
    std::copy(picture.begin(), picture.end(), w);
    fb.endWrite();
    const unsigned short *r = fb.beginRead();
    benchmark::DoNotOptimize(r);
    fb.endRead();
  }
}
BENCHMARK(BM_PictureHandOver);

}  // namespace

BENCHMARK_MAIN();
