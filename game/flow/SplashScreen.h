#pragma once

#include <map>
#include <string>

#include "cocos2d.h"

// The first scene: the front end's bootstrap (online service, session flags,
// save files, texts, achievements, volume, video defaults, coin mapping),
// then the two logos; after 8 s the tap-to-start screen, or the party screen
// when the program was started to accept an invitation.
class SplashScreen : public cocos2d::CCLayerColor {
 public:
  static SplashScreen *create();
  static cocos2d::CCScene *scene();

  bool init() override;
  void onEnterTransitionDidFinish() override {}

  // Plays the logos, then afterSplash (at once without a first logo).
  void runLogoSequence(cocos2d::CCNode *layer, cocos2d::CCSprite *first, cocos2d::CCSprite *const *further,
                       int furtherCount);
  void afterSplash();
  void afterSplashSelector(float dt);

  static constexpr int kWhiteBackgroundTag = 600;

 private:
  std::string unusedText_;
  std::map<std::string, int> unusedMap_;
  bool left_ = false;
};

// Applies a volume step (0..10) to the emulator and the mixer.
void applyVolume(int step);
