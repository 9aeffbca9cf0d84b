/*
 * Builds per-player setting names, so player 2 with "joystickID" gives "p2_joystickID", and wipes
 * the stored settings.
 */
#include "Cocos2DX/common/SettingsKeys.h"

#include <cstdio>
#include <sstream>

#include "cocos2d.h"

std::string makePlayerKey(int playerNumber, const std::string &baseName) {
  std::ostringstream out;
  out << 'p' << playerNumber << '_' << baseName;
  return out.str();
}

void wipeSettings() {
  std::remove(cocos2d::CCUserDefault::getXMLFilePath().c_str());
  // Removing the file leaves the values held in memory, so the store is emptied as well.
  cocos2d::CCUserDefault::sharedUserDefault()->clearStore();
}
