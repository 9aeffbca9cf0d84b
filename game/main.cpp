// The program: the application shell with the first scene.

#include "Cocos2DX/common/AppMain.h"
#include "Cocos2DX/common/CrashHandler.h"
#include "Cocos2DX/common/FirstScene.h"
#include "Cocos2DX/common/ShellSeams.h"
#include "game/flow/SplashScreen.h"
#include "game/scene/DirectStart.h"
#include "game/scene/InGameRegistration.h"
#include "online/GalaxyManager.h"
#include "online/screens/OnlineScreens.h"

int main() {
  firstScene = &SplashScreen::scene;
  registerInGameScenes();
  onlinescreens::registerOnlineScreens();
  if (directStartStage() != 0) firstScene = directStageScene;
  // The online service goes down with the application's quit, while the
  // engine still stands, not with the process's statics.
  shell::beforeQuit = [] { GalaxyManager::getInstance().teardown(); };
  return runGuarded(appMain);
}
