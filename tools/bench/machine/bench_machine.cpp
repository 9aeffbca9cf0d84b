// Speed of the whole board, as multiples of real time (one emulated frame is
// 16.896 ms): frames of the stress and the demo ROM sets with sound, snapshot
// save and load (plain and compressed), and the rollback budget of an online
// match (one load, then 9 frames with sound produced but not handed to the
// host, each followed by a save), as a share of one frame.
//
//   bench_machine [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/EmulatorSettings.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/FrameDriver.h"

namespace {

constexpr double kFrameSeconds = 0.016896;  // 264 lines of 64 us
constexpr int kWarmUpFrames = 120;          // past the boot, into the steady picture and sound
constexpr int kRollbackFrames = 9;

std::string g_bootedFolder;

// Brings the machine up on the ROM set in folder (once per folder) and runs
// it into its steady state.
bool boot(benchmark::State &state, const char *folder) {
  if (g_bootedFolder == folder) return true;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd) || chdir(folder) != 0 || access("resources/game/brkvey_game_m68k", R_OK) != 0) {
    state.SkipWithError("ROM set not built");
    return false;
  }
  tavril_title_hooks = nullptr;
  tavril_machine_init("brkvey", EmulatorSettings::instance().outputSampleRate);
  tavril_run_frame(false, false);  // the process's first call starts the host stream
  if (chdir(cwd) != 0) {
    state.SkipWithError("cannot return to the working folder");
    return false;
  }
  for (int i = 0; i < kWarmUpFrames; ++i) tavril_run_frame(true, false);
  g_bootedFolder = folder;
  return true;
}

// The host's side of the audio ring, as the device would take it.
void drainAudio() {
  static std::vector<int16_t> pulled(1 << 16);
  AudioSystem<short> &audio = audioSystem();
  const int n = audio.bufferedSamples() & ~1;
  if (n > 0) audio.pullSamples(pulled.data(), n < int(pulled.size()) ? n : int(pulled.size()));
}

using Clock = std::chrono::steady_clock;

// Emulated time over the host time the loop took since start.
void realTimeCounter(benchmark::State &state, Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["x_real_time"] = seconds > 0 ? double(state.iterations()) * kFrameSeconds / seconds : 0;
}

void frameWithSound(benchmark::State &state, const char *folder) {
  if (!boot(state, folder)) return;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    tavril_run_frame(true, true);
    drainAudio();
  }
  realTimeCounter(state, start);
}

void BM_StressFrameWithSound(benchmark::State &state) { frameWithSound(state, TAVRIL_STRESS_DIR); }
BENCHMARK(BM_StressFrameWithSound)->Unit(benchmark::kMillisecond);

void BM_DemoFrameWithSound(benchmark::State &state) { frameWithSound(state, TAVRIL_DEMO_DIR); }
BENCHMARK(BM_DemoFrameWithSound)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> &stateBuffer() {
  static std::vector<uint8_t> buffer(TAVRIL_STATE_BUFFER_BYTES);
  return buffer;
}

void BM_SnapshotSavePlain(benchmark::State &state) {
  if (!boot(state, TAVRIL_STRESS_DIR)) return;
  std::vector<uint8_t> &buffer = stateBuffer();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    int size = int(buffer.size());
    if (!tavril_save_state(buffer.data(), &size, false)) state.SkipWithError("save failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  realTimeCounter(state, start);
}
BENCHMARK(BM_SnapshotSavePlain)->Unit(benchmark::kMicrosecond);

void BM_SnapshotLoadPlain(benchmark::State &state) {
  if (!boot(state, TAVRIL_STRESS_DIR)) return;
  std::vector<uint8_t> &buffer = stateBuffer();
  int size = int(buffer.size());
  tavril_save_state(buffer.data(), &size, false);
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    if (!tavril_load_state(buffer.data(), size, false)) state.SkipWithError("load failed");
  }
  realTimeCounter(state, start);
}
BENCHMARK(BM_SnapshotLoadPlain)->Unit(benchmark::kMicrosecond);

void BM_SnapshotSaveAndLoadPlain(benchmark::State &state) {
  if (!boot(state, TAVRIL_STRESS_DIR)) return;
  std::vector<uint8_t> &buffer = stateBuffer();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    int size = int(buffer.size());
    tavril_save_state(buffer.data(), &size, false);
    if (!tavril_load_state(buffer.data(), size, false)) state.SkipWithError("load failed");
  }
  realTimeCounter(state, start);
}
BENCHMARK(BM_SnapshotSaveAndLoadPlain)->Unit(benchmark::kMicrosecond);

void BM_SnapshotSaveCompressed(benchmark::State &state) {
  if (!boot(state, TAVRIL_STRESS_DIR)) return;
  std::vector<uint8_t> &buffer = stateBuffer();
  int size = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    size = int(buffer.size());
    if (!tavril_save_state(buffer.data(), &size, true)) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = double(size);
  realTimeCounter(state, start);
}
BENCHMARK(BM_SnapshotSaveCompressed)->Unit(benchmark::kMicrosecond);

void BM_SnapshotLoadCompressed(benchmark::State &state) {
  if (!boot(state, TAVRIL_STRESS_DIR)) return;
  std::vector<uint8_t> &buffer = stateBuffer();
  int size = int(buffer.size());
  tavril_save_state(buffer.data(), &size, true);
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    if (!tavril_load_state(buffer.data(), size, true)) state.SkipWithError("load failed");
  }
  realTimeCounter(state, start);
}
BENCHMARK(BM_SnapshotLoadCompressed)->Unit(benchmark::kMicrosecond);

// What a late input costs an online match: back to the confirmed frame, then
// 9 frames forward again, saving after each.
void rollbackNineFrames(benchmark::State &state, const char *folder) {
  if (!boot(state, folder)) return;
  std::vector<uint8_t> &confirmed = stateBuffer();
  static std::vector<uint8_t> ring(size_t(kRollbackFrames) * TAVRIL_STATE_BUFFER_BYTES);
  int confirmedSize = int(confirmed.size());
  tavril_save_state(confirmed.data(), &confirmedSize, false);
  double seconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!tavril_load_state(confirmed.data(), confirmedSize, false)) state.SkipWithError("load failed");
    for (int f = 0; f < kRollbackFrames; ++f) {
      tavril_run_frame(true, false);
      int size = TAVRIL_STATE_BUFFER_BYTES;
      tavril_save_state(ring.data() + size_t(f) * TAVRIL_STATE_BUFFER_BYTES, &size, false);
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["share_of_frame"] = benchmark::Counter(seconds / kFrameSeconds, benchmark::Counter::kAvgIterations);
}

void BM_RollbackNineFramesStress(benchmark::State &state) { rollbackNineFrames(state, TAVRIL_STRESS_DIR); }
BENCHMARK(BM_RollbackNineFramesStress)->Unit(benchmark::kMillisecond);

void BM_RollbackNineFramesDemo(benchmark::State &state) { rollbackNineFrames(state, TAVRIL_DEMO_DIR); }
BENCHMARK(BM_RollbackNineFramesDemo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
