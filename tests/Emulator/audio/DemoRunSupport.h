#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Emulator/AudioSystem.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "Emulator/TavrilEmulator.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/sdl/AudioSystemSDLMixer.h"
#include "tests/Emulator/support/TestCommands.h"

// Boots the demo ROM set on the emulator thread with the SDL_mixer device as the process's
// audio system and starts it running. False (with the test skipped) when the set is absent.
inline bool startDemoOnTheEmulatorThread() {
  const std::string folder = std::string(TAVRIL_BINARY_DIR) + "/demo";
  if (!std::filesystem::exists(folder + "/resources/game/brkvey_game_m68k")) {
    return false;
  }
  std::filesystem::current_path(folder);
  EXPECT_EQ(&audioSystem(), static_cast<AudioSystem<short> *>(&mixerAudioSystem()));

  GameManager &gm = GameManager::getInstance();
  EmulatorBootCmd::post(new TavrilEmulator(nullptr));  // the demo runs without the title's hooks
  EXPECT_TRUE(gm.booted.load());
  EXPECT_TRUE(mixerAudioSystem().isDeviceOpen());
  EmulatorStartSinglePlayerCmd::post();
  runOnEmulatorThread([] {});
  EXPECT_TRUE(gm.startGame());
  gm.startStage(0, 0, -1, 1, -1);
  return true;
}

inline void stopDemo() {
  GameManager &gm = GameManager::getInstance();
  gm.stop(true);
  runOnEmulatorThread([] {});
}
