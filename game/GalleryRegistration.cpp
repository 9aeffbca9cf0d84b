/*
 * Registers scene makers as callbacks instead of building scenes here, so the in-game scene and
 * the leaderboard can open other screens when they need them.
 */
#include "game/GalleryRegistration.h"

#include "game/BKVGallery.h"
#include "game/SceneFactory.h"
#include "game/scene/InGameScenes.h"
#include "online/BKVLeaderboard.h"

cocos2d::CCScene *gallerySceneMaker() { return sceneOf<BKVGallery>(); }
cocos2d::CCScene *leaderboardSceneMaker() { return BKVLeaderboard::scene(); }

void registerGalleryScreens() {
  setInGameSceneMaker(InGameScene::Leaderboard, &leaderboardSceneMaker);
  BKVLeaderboard::setMainMenuMaker([]() { return SceneFactory::createScene(kSceneMainMenu); });
}
