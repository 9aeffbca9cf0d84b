/*
 * Gives the shell's replaceable hooks their default bodies, most of which forward to the
 * GameManager singleton. Each is a std::function that can be reassigned at run time, so a call
 * runs whatever is installed at that moment. By default createGameLayer returns null and
 * beforeQuit does nothing.
 */
#include "Cocos2DX/common/ShellSeams.h"

#include "Emulator/GameManager.h"

namespace shell {

std::function<void()> gameManagerRelayout = [] {
  GameManager &gm = GameManager::getInstance();
  gm.pictureUniformsChanged = true;
  gm.hudUniformsChanged = true;
  gm.refreshScreenSize();
};

std::function<void()> gameManagerRequestPause = [] { GameManager::getInstance().requestPause(); };

std::function<void()> gameManagerClearInputs = [] {
  GameManager &gm = GameManager::getInstance();
  // These are two separate stores, so a reader can see one word cleared ahead of the other.
  gm.inputWords[0].store(0);
  gm.inputWords[1].store(0);
};

std::function<void()> gameManagerPause = [] { GameManager::getInstance().pause(); };
std::function<void()> gameManagerResume = [] { GameManager::getInstance().resume(); };

std::function<void()> createGameManagerEarly = [] { GameManager::getInstance().setOptions(kGameOptionSoundHD); };

// Until the in-game layer exists there is none to make.
std::function<cocos2d::CCLayer *()> createGameLayer = []() -> cocos2d::CCLayer * { return nullptr; };

// An empty body and not an empty function, which would throw std::bad_function_call when called.
std::function<void()> beforeQuit = [] {};

}  // namespace shell
