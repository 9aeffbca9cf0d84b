#pragma once

#include "cocos2d.h"

// For the window tests: when "BRKVEY_START_SCREEN" is "gallery", "viewer" or
// "leaderboard", the program opens on that screen, skipping the menus. The
// viewer shows the illustration "tag" names; the leaderboard first starts the
// online service and waits a few seconds at most for its log-on. Null when
// the variable is absent or names no such screen.
using DirectScreenMaker = cocos2d::CCScene *(*)();
DirectScreenMaker galleryDirectStart();
