#pragma once

#include "cocos2d.h"

// Hands the key player settings to the in-game scene, whose pause menu opens
// it. Start-up calls it once (the scene factory already knows the settings
// screens by id).
void registerSettingsScenes();

// For the window tests: when "BRKVEY_START_SCREEN" is "settings", "video" or
// "keys", the program opens on the settings hub, the video options or the key
// player settings, skipping the menus before them. False otherwise.
bool settingsDirectStart();
cocos2d::CCScene *settingsDirectStartScene();
