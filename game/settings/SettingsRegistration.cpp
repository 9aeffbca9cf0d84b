#include "game/settings/SettingsRegistration.h"

#include "game/SceneFactory.h"
#include "game/scene/InGameScenes.h"
#include "game/settings/BKVKeyPlayerSettings.h"

void registerSettingsScenes() { setInGameSceneMaker(InGameScene::KeyConfiguration, &sceneOf<BKVKeyPlayerSettings>); }
