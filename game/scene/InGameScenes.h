#pragma once

#include "cocos2d.h"
#include "game/InGameFlow.h"

// The screens the in-game scene leaves for that other parts of the program
// build (the leaderboard, the key player settings): their makers register
// here. Without one, null (the scene then goes to the main menu).
using InGameSceneMaker = cocos2d::CCScene *(*)();
void setInGameSceneMaker(InGameScene scene, InGameSceneMaker maker);
cocos2d::CCScene *makeInGameScene(InGameScene scene);
