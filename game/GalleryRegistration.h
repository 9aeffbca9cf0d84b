#pragma once

#include "cocos2d.h"

// Hands the gallery's and the leaderboard's scenes to the screens that open
// them (the in-game scene's game-over path for the leaderboard) and the main
// menu to the leaderboard's back action. Start-up calls it once.
void registerGalleryScreens();

// The scenes of the two screens the main menu creates itself.
cocos2d::CCScene *gallerySceneMaker();
cocos2d::CCScene *leaderboardSceneMaker();
