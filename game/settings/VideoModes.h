#pragma once

#include <string>
#include <vector>

#include "Cocos2DX/common/DisplayBackend.h"

class DisplayModeManager;

// The modes the video options list: the display's, or, for the window tests,
// the list "BRKVEY_FAKE_MODES" gives ("800x600,1024x768,..."), keeping the
// modes the display manager finds usable.
std::vector<DisplayMode> videoModes(DisplayModeManager &display);

// Parses "WxH" items separated by commas; an item that is not two positive
// numbers below 100000 is skipped, and at most 256 are kept.
std::vector<DisplayMode> parseModeList(const std::string &text);
