#pragma once

#include <functional>

namespace cocos2d {
class CCScene;
}

// The scene the application starts with. The program sets it before it runs;
// until the screens exist the default is a stand-in scene that fills the window
// with one colour.
extern std::function<cocos2d::CCScene *()> firstScene;

// The stand-in: a scene holding one plain layer of kStandInColour.
cocos2d::CCScene *standInFirstScene();
// Its colour (red, green, blue).
constexpr unsigned char kStandInColour[3] = {0x20, 0x60, 0xA0};
