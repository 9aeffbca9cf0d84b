// The program: the application shell with the first scene.

#include "Cocos2DX/common/AppMain.h"
#include "Cocos2DX/common/CrashHandler.h"
#include "Cocos2DX/common/FirstScene.h"

int main() {
  // Until the screens exist, the first scene is the stand-in.
  firstScene = standInFirstScene;
  return runGuarded(appMain);
}
