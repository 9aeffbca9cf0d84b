#pragma once

// The gallery and the viewer in the headless director: lock flags from the
// "achievements" file or injected, and the screen found in the running scene.

#include <filesystem>
#include <set>
#include <string>

#include "cocos2d.h"
#include "game/GalleryLocks.h"
#include "online/Achievement.h"
#include "tests/Cocos2DX/common/support/LayerTestSupport.h"

namespace gallerytest {

struct GalleryTest : kestest::LayerTest {
  using kestest::LayerTest::show;
  using kestest::LayerTest::director;
  using kestest::LayerTest::setInt;
  void SetUp() override {
    kestest::LayerTest::SetUp();
    setUnlocked({});
  }
  void TearDown() override {
    setIllustrationLockSource(nullptr);
    clearAchievementList();
    kestest::LayerTest::TearDown();
  }
  // Exactly these illustrations are unlocked (the pairs of a file cannot say so).
  void setUnlocked(std::set<int> unlocked) {
    setIllustrationLockSource([unlocked](int i) { return unlocked.count(i) == 0; });
  }
  void setAll() {
    setIllustrationLockSource([](int) { return false; });
  }
  // The first layer of the running scene, once it is no transition.
  template <class L>
  L *running() {
    cocos2d::CCScene *scene = director.runningScene();
    if (!scene || !scene->getChildren() || scene->getChildren()->count() == 0) return nullptr;
    return dynamic_cast<L *>(scene->getChildren()->objectAtIndex(0));
  }
  // Steps until the running scene's layer is an L (a transition ends), at most a bound.
  template <class L>
  L *stepUntil() {
    for (int i = 0; i < 120; ++i) {
      if (L *l = running<L>()) return l;
      director.step();
    }
    return running<L>();
  }
  std::string lastScene() {
    const auto &changes = director.sceneChanges();
    return changes.empty() ? "" : changes.back().targetClassName;
  }
  int storedInt(const char *key) { return cocos2d::CCUserDefault::sharedUserDefault()->getIntegerForKey(key, -99); }
};

}  // namespace gallerytest
