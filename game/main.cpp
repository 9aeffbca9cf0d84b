// The program: the application shell with the first scene.

#include <cstdlib>

#include "Cocos2DX/common/AppMain.h"
#include "Cocos2DX/common/CrashHandler.h"
#include "Cocos2DX/common/FirstScene.h"
#include "Cocos2DX/common/ShellSeams.h"
#include "game/flow/FlowServices.h"
#include "game/flow/SplashScreen.h"
#include "game/scene/DirectStart.h"
#include "game/GalleryDirectStart.h"
#include "game/GalleryRegistration.h"
#include "game/scene/InGameRegistration.h"
#include "game/settings/SettingsRegistration.h"
#include "online/GalaxyManager.h"
#include "online/screens/OnlineScreens.h"

int main() {
  firstScene = &SplashScreen::scene;
  // The shell's window test looks at the plain stand-in scene instead.
  if (const char *plain = std::getenv("BRKVEY_STAND_IN_FIRST_SCENE"); plain && *plain) firstScene = standInFirstScene;
  registerInGameScenes();
  registerSettingsScenes();
  registerGalleryScreens();
  onlinescreens::registerOnlineScreens();
  directScreens().gallery = &gallerySceneMaker;
  directScreens().leaderboard = &leaderboardSceneMaker;
  if (settingsDirectStart()) firstScene = settingsDirectStartScene;
  if (directStartStage() != 0) firstScene = directStageScene;
  if (DirectScreenMaker screen = galleryDirectStart()) firstScene = screen;
  // The online service goes down with the application's quit, while the
  // engine still stands, not with the process's statics.
  shell::beforeQuit = [] { GalaxyManager::getInstance().teardown(); };
  return runGuarded(appMain);
}
