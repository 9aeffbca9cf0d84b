#pragma once

// Runs of the title demo ROM set through the whole runtime: the emulator
// thread, GameManager, NetSession and this title's hooks. The set's cartridge
// plays the game's sound commands and keeps a score, so a stage started
// through the hooks raises a stage clear, achievements, score rises and a
// game over.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Emulator/AudioSystem.h"
#include "Emulator/BrakkaVeyHooks.h"
#include "Emulator/EmuEvent.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/FrameBuffer.h"
#include "Emulator/GameManager.h"
#include "Emulator/NetSession.h"
#include "Emulator/TavrilEmulator.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/tavril_machine.h"
#include "Emulator/tavril/video/VideoController.h"
#include "tests/Emulator/support/TestCommands.h"

namespace title_demo {

inline const std::string kFolder = std::string(TAVRIL_BINARY_DIR) + "/title_demo";

inline bool built() { return std::filesystem::exists(kFolder + "/resources/game/brkvey_stage_1"); }

// A sound device for tests: an open headless device whose thread keeps the
// ring drained, so frames run as fast as the pacing clock lets them. Install
// the device before the first boot of the process (which starts the stream
// on the process's audio system).
inline HeadlessAudioSystem<short> &headlessDevice() {
  static HeadlessAudioSystem<short> device(true);
  return device;
}

class DrainingDevice {
 public:
  DrainingDevice() {
    thread_ = std::thread([this] {
      std::vector<short> buffer(16384);
      while (!stop_) {
        const int n = audioSystem().streamOpen ? (audioSystem().bufferedSamples() & ~1) : 0;
        if (n > 0)
          audioSystem().pullSamples(buffer.data(), n < 16384 ? n : 16384);
        else
          std::this_thread::yield();
      }
    });
  }
  ~DrainingDevice() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The in-game scene's part: what the runtime reported, in order.
class Scene : public EmulatorHandler {
 public:
  const char *name() const override { return "Scene"; }
  void emuStart() override { ++starts; }
  void emuExit() override { ++exits; }
  void emuAchievement(int id) override { achievements.push_back(id); }
  void emuHighScore(int score, int player) override { scores.push_back(score * 10 + player); }
  void emuGameOver() override { ++gameOvers; }
  int starts = 0, exits = 0, gameOvers = 0;
  std::vector<int> achievements, scores;
};

struct RunResult {
  Scene scene;
  int gameOverFrame = 0;    // frameCounter when the game stopped
  int cartridgeFrames = 0;  // frames the cartridge's main loop handled
  uint16_t background = 0;
  int backgroundPixels = 0;
  std::vector<uint8_t> finalState;
};

// The game runs until the game over stops it, with events dispatched as the
// UI thread would; false when it did not stop in time or `failed` says it
// never will.
inline bool runUntilStopped(RunResult &r, int limitMs = 60000, bool (*failed)() = nullptr) {
  GameManager &gm = GameManager::getInstance();
  for (int i = 0; i < limitMs && !gm.stopped.load(); ++i) {
    if (failed && failed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EventQueue::dispatchAll();
  }
  if (!gm.stopped.load()) return false;
  runOnEmulatorThread([] {});
  EventQueue::dispatchAll();
  r.gameOverFrame = gm.frameCounter.load();
  return true;
}

// What the run left: the cartridge's count, the picture and the machine.
inline void collect(RunResult &r) {
  GameManager &gm = GameManager::getInstance();
  r.cartridgeFrames = tavril_work_ram[(0x100002 & 0xFFFF) >> 1];
  r.background = tavril_current_palette_raw[4095];
  const unsigned short rgb = tavril_current_palette_rgb[4095];
  if (const unsigned short *picture = gm.frameBuffer->beginRead()) {
    for (int i = 0; i < 304 * 224; ++i) r.backgroundPixels += picture[i] == rgb;
    gm.frameBuffer->endRead();
  }
  r.finalState.resize(TAVRIL_STATE_BUFFER_BYTES);
  size_t length = r.finalState.size();
  bool saved = false;
  runOnEmulatorThread([&] { saved = gm.emulator->saveState(r.finalState.data(), &length, false); });
  EXPECT_TRUE(saved);
  r.finalState.resize(saved ? length : 0);
}

}  // namespace title_demo
