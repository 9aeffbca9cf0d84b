/*
 * Holds process-wide display and build records; each accessor creates its object on first use and
 * returns that same one afterwards.
 */
#include "Emulator/picture/DisplayRecords.h"

bool screenSizesSet = false;

ScreenSizes &ScreenSizes::getInstance() {
  static ScreenSizes sizes;
  return sizes;
}

PlatformProfile &PlatformProfile::getInstance() {
  static PlatformProfile profile;
  return profile;
}

void PlatformProfile::setBuildValues() {
  landscapeWindow = 1;
  productId = kProductId;
  secondValue = 2;
  gameId = kGameId;
  landscapeLayout = 1;
}
