/*
 * Gives the in-game scene its maker for the key settings, and turns an environment variable into a
 * direct start on one of three screens.
 */
#include "game/settings/SettingsRegistration.h"

#include <cstdlib>
#include <cstring>

#include "game/SceneFactory.h"
#include "game/scene/InGameScenes.h"
#include "game/settings/BKVKeyPlayerSettings.h"

void registerSettingsScenes() { setInGameSceneMaker(InGameScene::KeyConfiguration, &sceneOf<BKVKeyPlayerSettings>); }

namespace {
const char *startScreen() {
  const char *name = std::getenv("BRKVEY_START_SCREEN");
  if (!name) return nullptr;
  // Only an exact, case-sensitive match counts; another value gives the same null as an unset
  // variable, and so a normal start.
  for (const char *known : {"settings", "video", "keys"})
    if (std::strcmp(name, known) == 0) return known;
  return nullptr;
}
}  // namespace

bool settingsDirectStart() { return startScreen() != nullptr; }

cocos2d::CCScene *settingsDirectStartScene() {
  const char *name = startScreen();
  if (!name) return nullptr;
  if (std::strcmp(name, "keys") == 0) return sceneOf<BKVKeyPlayerSettings>();
  return SceneFactory::createScene(std::strcmp(name, "video") == 0 ? kSceneVideoOptions : kSceneSettings);
}
