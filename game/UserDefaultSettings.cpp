/*
 * Forwards each settings call to the one shared CCUserDefault and keeps no copy, so separate
 * instances read and write the same values.
 */
#include "game/UserDefaultSettings.h"

#include "platform/cocos/support/CCUserDefault.h"

using cocos2d::CCUserDefault;

int UserDefaultSettings::getInt(const char *key, int defaultValue) {
  return CCUserDefault::sharedUserDefault()->getIntegerForKey(key, defaultValue);
}
void UserDefaultSettings::setInt(const char *key, int value) {
  CCUserDefault::sharedUserDefault()->setIntegerForKey(key, value);
}
bool UserDefaultSettings::getBool(const char *key, bool defaultValue) {
  return CCUserDefault::sharedUserDefault()->getBoolForKey(key, defaultValue);
}
void UserDefaultSettings::setBool(const char *key, bool value) {
  CCUserDefault::sharedUserDefault()->setBoolForKey(key, value);
}
// Separate from the setters, which do not call it; static, so no instance is needed.
void UserDefaultSettings::flush() { CCUserDefault::sharedUserDefault()->flush(); }
