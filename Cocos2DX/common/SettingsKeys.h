#pragma once

#include <string>

// "p", the player number (1 or 2) in decimal, "_", then the base name.
std::string makePlayerKey(int playerNumber, const std::string &baseName);

// The first-run step: removes the settings file and empties the store, so the
// next flush writes a file holding only what was set since.
void wipeSettings();
