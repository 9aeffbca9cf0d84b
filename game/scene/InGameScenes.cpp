/*
 * Keeps one maker per scene in a table indexed by the enum's value, which must therefore be 0 to
 * 3.
 */
#include "game/scene/InGameScenes.h"

namespace {
InGameSceneMaker makers[4] = {nullptr, nullptr, nullptr, nullptr};
}

void setInGameSceneMaker(InGameScene scene, InGameSceneMaker maker) {
  makers[static_cast<int>(scene)] = maker;
}

cocos2d::CCScene *makeInGameScene(InGameScene scene) {
  InGameSceneMaker maker = makers[static_cast<int>(scene)];
  return maker ? maker() : nullptr;
}
