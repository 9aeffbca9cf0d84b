// The test menu screen as the program's first scene, in the real window. It
// writes what happens to standard output: the screen's own lines, every menu
// sound ("sound <path>"), and where each entry stands in the window
// ("entry <i> <x> <y>", pixels from the top left).

#include <cstdio>
#include <string>

#include "Cocos2DX/common/AppMain.h"
#include "Cocos2DX/common/CrashHandler.h"
#include "Cocos2DX/common/FirstScene.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "game/SceneFactory.h"
#include "tests/Cocos2DX/common/support/TestMenuScreen.h"

USING_NS_CC;

namespace {

void say(const std::string &line) { TestMenuScreen::log()(line); }

void soundAndSay(const char *path) {
  say(std::string("sound ") + path);
  playSound(path);
}

// The test screen, telling where its entries are once the window is sized.
class WindowMenuScreen : public TestMenuScreen {
 public:
  static WindowMenuScreen *create() { return createInitialised<WindowMenuScreen>(); }
  void onEnterTransitionDidFinish() override {
    TestMenuScreen::onEnterTransitionDidFinish();
    CCEGLViewProtocol *view = CCDirector::sharedDirector()->getOpenGLView();
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const CCSize frame = view ? view->getFrameSize() : win;
    for (int i = 0; i < kEntries; ++i) {
      CCMenuItem *item = itemOf(i);
      const CCSize size = item->getContentSize();
      const CCPoint world = item->convertToWorldSpace(ccp(size.width / 2, size.height / 2));
      const int x = static_cast<int>(world.x * frame.width / win.width);
      const int y = static_cast<int>((win.height - world.y) * frame.height / win.height);
      say("entry " + std::to_string(i) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    say("ready");
  }
};

}  // namespace

int main() {
  menusound::setPlayer(&soundAndSay);
  firstScene = [] { return SceneFactory::wrap(WindowMenuScreen::create()); };
  return runGuarded(appMain);
}
