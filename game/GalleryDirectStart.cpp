/*
 * Picks a start screen from an environment variable and returns a function that builds its scene,
 * so nothing is built until the caller invokes it. The gallery and viewer makers prepare the
 * achievement list first. The leaderboard maker starts the online service and returns a waiting
 * layer, whose per-frame update later replaces the scene with the leaderboard.
 */
#include "game/GalleryDirectStart.h"

#include <cstdlib>
#include <cstring>

#include "Cocos2DX/common/SceneChange.h"
#include "game/BKVGallery.h"
#include "game/BKVillustrationFullScreen.h"
#include "game/SceneFactory.h"
#include "online/Achievement.h"
#include "online/BKVLeaderboard.h"
#include "online/GalaxyManager.h"

USING_NS_CC;

namespace {

constexpr float kLogOnWaitSeconds = 8.0f;

// An empty layer that opens the leaderboard once the service has logged on
// (or the wait is over).
class LogOnWait : public CCLayer {
 public:
  static LogOnWait *create() {
    auto *l = new LogOnWait();
    l->init();
    l->autorelease();
    return l;
  }
  void onEnter() override {
    CCLayer::onEnter();
    scheduleUpdate();
  }
  // Being logged on is not enough: with no friend ids after 3 seconds the layer keeps waiting, and
  // from 8 seconds on it opens the leaderboard regardless.
  void update(float dt) override {
    waited_ += dt;
    GalaxyManager &gm = GalaxyManager::getInstance();
    if (done_ || (!(gm.loggedOn.load() && gm.friendIdCount() > 0) && waited_ < kLogOnWaitSeconds)) return;
    done_ = true;
    unscheduleUpdate();
    showScene(BKVLeaderboard::scene(), SceneChangeMode::Replace, SceneTransition::None);
  }

 private:
  float waited_ = 0;
  bool done_ = false;
};

// The list comes first because, with no lock source set, illustrationLocked reports everything
// locked while it is empty.
CCScene *withAchievements(CCScene *(*make)()) {
  buildAchievementList();
  return make();
}

CCScene *galleryStart() { return withAchievements([] { return sceneOf<BKVGallery>(); }); }
CCScene *viewerStart() { return withAchievements(&BKVillustrationFullScreen::scene); }
CCScene *leaderboardStart() {
  GalaxyManager::getInstance().initialize();
  return SceneFactory::wrap(LogOnWait::create());
}

}  // namespace

DirectScreenMaker galleryDirectStart() {
  const char *v = std::getenv("BRKVEY_START_SCREEN");
  if (!v) return nullptr;
  if (std::strcmp(v, "gallery") == 0) return &galleryStart;
  if (std::strcmp(v, "viewer") == 0) return &viewerStart;
  if (std::strcmp(v, "leaderboard") == 0) return &leaderboardStart;
  return nullptr;
}
