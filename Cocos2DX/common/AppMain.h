#pragma once

#include <string>

#include "Cocos2DX/common/DisplayModeManager.h"

// "V%d.%02d " of the version 1.00: "V1.00 ".
extern char versionText[256];

// The resolution start-up settles on and whether it made the GameManager.
struct StartupSettings {
  int width = 800;
  int height = 600;
  bool gameManagerCreated = false;
};

// Start-up's settings steps, from the first-run defaults to the window sizes:
// on the first run (no "doOnceAgain") the settings file goes and the resolution
// becomes the first listed mode, or the last listed mode 768 high and wider than
// 768; a stored resolution is kept within 800 x 600 and the largest listed mode
// (long side against long side); the monitor's default resolution is noted; the
// GameManager is made early when "SoundHD" asks for it; the settings are
// written; and ScreenSizes and the platform profile's landscape window flag
// follow the resolution.
StartupSettings settleStartupSettings(DisplayModeManager &display);

// The main routine: crash handler, build values, version text, the executable's
// folder as current directory, file utilities, the application, display modes,
// the window hook, the settings steps, the window ("Brakka Vey"), then the run
// loop. The settings are written once more when the loop ends. Returns the
// loop's result.
int appMain();

// The folder of the running executable, ending in '/' ("" when unknown).
std::string executableFolder();
