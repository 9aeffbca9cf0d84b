/*
 * Serves the window tests through environment variables. directStageScene posts the boot command
 * before the commands that set up the run, then returns the scene; traceGameKey reopens its file
 * for each line.
 */
#include "game/scene/DirectStart.h"

#include <cstdio>
#include <cstdlib>

#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "Emulator/TavrilEmulator.h"
#include "game/scene/BKVEmuScene.h"

int directStartStage() {
  const char *text = std::getenv("BRKVEY_START_STAGE");
  // The comparisons stop at the first mismatch, so text[1] is read only after a digit: "3" gives
  // 3, while "" and "12" give 0.
  if (!text || text[0] < '1' || text[0] > '5' || text[1] != '\0') return 0;
  return text[0] - '0';
}

cocos2d::CCScene *directStageScene() {
  const int stage = directStartStage();
  if (stage == 0) return nullptr;
  EmulatorBootCmd::post(new TavrilEmulator());
  EmulatorStartSinglePlayerCmd::post();
  // The stage command counts from zero, so stage 3 is posted as 2.
  EmulatorStageSelectCmd::post(stage - 1);
  EmulatorCharacterSelectCmd::post(1, 0, true, 1);
  EmulatorSetDifficultyCmd::post(0);
  EmulatorSetNbCreditsCmd::post(9);
  return BKVEmuScene::scene();
}

void traceGameKey(int key, bool down, unsigned word1, unsigned word2, int pauseRequests) {
  // Read once, at the first call; later changes to the variable have no effect.
  static const char *path = std::getenv("BRKVEY_INPUT_TRACE");
  if (!path || !path[0]) return;
  if (std::FILE *f = std::fopen(path, "a")) {
    std::fprintf(f, "key %d %s %u %u %d\n", key, down ? "down" : "up", word1, word2, pauseRequests);
    std::fclose(f);
  }
}
