#pragma once

#include <functional>

namespace cocos2d {
class CCLayer;
}

// What the shell asks of the runtime and of screens that come later, each a
// replaceable function (tests install stand-ins; the defaults use GameManager).
namespace shell {

// Marks the picture and overlay programs' uniforms as changed and refreshes the
// GameManager's screen size.
extern std::function<void()> gameManagerRelayout;
// GameManager::requestPause.
extern std::function<void()> gameManagerRequestPause;
// Both players' input words := 0.
extern std::function<void()> gameManagerClearInputs;
// GameManager::pause / resume.
extern std::function<void()> gameManagerPause;
extern std::function<void()> gameManagerResume;
// Start-up's early GameManager (constructs it and starts the emulator thread).
extern std::function<void()> createGameManagerEarly;
// The in-game layer (two-phase factory; null when its init fails).
extern std::function<cocos2d::CCLayer *()> createGameLayer;
// Runs first in the application's quit, while the director and the engine
// still stand (the online service's teardown).
extern std::function<void()> beforeQuit;

}  // namespace shell
