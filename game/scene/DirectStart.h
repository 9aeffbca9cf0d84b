#pragma once

#include "cocos2d.h"

// For the window tests: when "BRKVEY_START_STAGE" names a stage (1 to 5), the
// program boots the board and opens the in-game scene on that stage with the
// first character, skipping the menus. Null when the variable is absent or
// not a stage number.
int directStartStage();
cocos2d::CCScene *directStageScene();

// For the window tests: when "BRKVEY_INPUT_TRACE" names a file, every key the
// game layer handles appends a line "key <code> <down|up> <word 1> <word 2>
// <pause requests>" to it. Null when the variable is absent.
void traceGameKey(int key, bool down, unsigned word1, unsigned word2, int pauseRequests);
