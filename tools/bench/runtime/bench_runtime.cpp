// Frames per second of the emulator thread on the real clock when no sound
// device opens: with nothing draining the audio ring, the frames must still
// run at the board's 59.19 per second (the "fps" counter).
//
//   bench_runtime [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "Emulator/TavrilEmulator.h"
#include "Emulator/sdl/AudioSystemSDLMixer.h"

namespace {

void BM_NoDeviceFrameRate(benchmark::State &state) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  if (chdir(TAVRIL_DEMO_DIR) != 0 || access("resources/game/brkvey_game_m68k", R_OK) != 0) {
    state.SkipWithError("demo ROM set not built");
    return;
  }
  GameManager &gm = GameManager::getInstance();
  EmulatorBootCmd::post(new TavrilEmulator(nullptr));
  if (mixerAudioSystem().isDeviceOpen()) {
    state.SkipWithError("the audio driver could not be made to fail");
    return;
  }
  EmulatorStartSinglePlayerCmd::post();
  while (!gm.startGame()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  gm.startStage(0, 0, -1, 1, -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // settle

  double fps = 0.0;
  for (auto _ : state) {
    const int frames0 = gm.frameCounter.load();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const int frames1 = gm.frameCounter.load();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fps = (frames1 - frames0) / seconds;
  }
  gm.stop(true);
  state.counters["fps"] = fps;
}
BENCHMARK(BM_NoDeviceFrameRate)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
