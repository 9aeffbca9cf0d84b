/*
 * Answers the runtime's requests for settings and the writable folder from the shared cocos
 * objects, looked up afresh on each call so that a replaced instance is picked up.
 */
#include "platform/cocos/support/CocosEngineServices.h"

#include "platform/cocos/support/CCFileUtils.h"
#include "platform/cocos/support/CCUserDefault.h"

namespace engine {

int CocosEngineServices::getIntegerForKey(const char *key, int defaultValue) {
  return cocos2d::CCUserDefault::sharedUserDefault()->getIntegerForKey(key, defaultValue);
}

bool CocosEngineServices::getBoolForKey(const char *key, bool defaultValue) {
  return cocos2d::CCUserDefault::sharedUserDefault()->getBoolForKey(key, defaultValue);
}

std::string CocosEngineServices::writablePath() { return cocos2d::CCFileUtils::sharedFileUtils()->getWritablePath(); }

void installCocosServices() {
  // Static, because the object has to outlive this call; repeated calls pass the same one.
  static CocosEngineServices services;
  installServices(&services);
}

}  // namespace engine
