/*
 * Prepares the stored state at startup while showing the logos, then moves on to the first real
 * screen. init() starts the online service, resets the flags that belong to one session, fills in
 * missing settings, creates missing data files and applies volume and video defaults. It then
 * hands the logos to runLogoSequence(), whose timer ends in afterSplash(). That method goes to the
 * party screen when an invitation is waiting, and to the tap-to-start screen otherwise.
 */
#include "game/flow/SplashScreen.h"

#include "Cocos2DX/common/ControlsMapping.h"
#include "Cocos2DX/common/FileOperation.h"
#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/InputAction.h"
#include "Cocos2DX/common/KesCCLayer.h"
#include "Cocos2DX/common/SceneChange.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "game/SceneFactory.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"
#include "online/Achievement.h"

USING_NS_CC;

void applyVolume(int step) { flowServices().applyVolume(step); }

SplashScreen *SplashScreen::create() { return createInitialised<SplashScreen>(); }

CCScene *SplashScreen::scene() { return SceneFactory::wrap(create()); }

namespace {
// Stores a flag such as "Splash3" as true, so the settings show which steps of init() were
// reached.
void mark(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "Splash%d", n);
  flow::setBool(key, true);
}
}  // namespace

bool SplashScreen::init() {
  // Runs before the layer's own init, so the service is started even if that fails.
  flowServices().startOnlineService();
  if (!CCLayerColor::init()) return false;
  // Stops the engine from showing a message box for each file it cannot find.
  CCFileUtils::sharedFileUtils()->setPopupNotify(false);

  for (const char *key : {"achievementsUnlocked", "isNewHighScore", "isHighScoreEnabled", "comeFromKeyConfig",
                          "comeFromVideoOptions", "comeFromBKVEmuScene", "comeFromEmuScene", "arrivedInTTS"})
    flow::setBool(key, false);
  flow::setBool("isFirstLaunch", true);
  // Writes back the value just read: an existing choice is kept, and a missing key is created as
  // false.
  flow::setBool("keyconfigChanged", flow::getBool("keyconfigChanged", false));
  // -1 stands for a key that was never stored, so a count from earlier runs is not reset. Volume
  // and control size below use the same test.
  if (flow::getInt("nbGamesPlayed", -1) == -1) {
    flow::setInt("nbGamesPlayed", 0);
    flow::flush();
  }
  for (const char *key : {"comeFromSettings", "comeFromEmuScene", "comeFromGameSelect", "isArcadeMode"})
    flow::setBool(key, false);
  mark(1);

  FileOperation::createIfMissing("achievements");
  mark(2);
  FileOperation::createIfMissing("highscores");
  mark(3);
  FileOperation::createIfMissing("missionunlock");
  mark(4);
  flow::flush();

  StringsLoader::getInstance()->init();
  const int language = flow::getInt("language", -1);
  // An unset language reads as -1 and so leaves bold off.
  CCImage::enableBold(language == 3 || language == 4 || language == 11);
  mark(5);
  mark(6);

  buildAchievementList();
  mark(7);
  flow::flush();

  const int volume = flow::getInt("volume", -1);
  if (volume == -1) {
    flow::setInt("volume", 3);
    // On a first run step 3 is stored and applied at once, which means 30 for the emulator and 0.3
    // for music and sounds.
    applyVolume(3);
  } else {
    applyVolume(volume);
  }
  mark(8);
  flow::flush();

  if (flow::getInt("ControlsSizePercent", -1) == -1) flow::setInt("ControlsSizePercent", 100);
  flow::flush();
  mark(9);
  flow::flush();
  // The exact comparison works because -1 has an exact float representation and comes back
  // unchanged as the default.
  if (CCUserDefault::sharedUserDefault()->getFloatForKey("Opacity", -1.0f) == -1.0f)
    CCUserDefault::sharedUserDefault()->setFloatForKey("Opacity", 0.5f);
  flow::flush();

  // The logos.
  const CCSize win = CCDirector::sharedDirector()->getWinSize();
  CCSprite *maker = loadSplash("splash_kes");
  if (maker) {
    // Starts invisible because it lies above the publisher logo, at z 2 against 1, and would cover
    // it until its turn in the sequence.
    maker->setOpacity(0);
    addChild(maker, 2);
  }
  if (CCSprite *white = loadBackground("fond_blanc")) {
    flow::flush();
    const float w = white->getContentSize().width;
    // Only the width is stretched: a window 1920 wide and an image 960 wide give a horizontal
    // scale of 2, while the height stays as loaded.
    if (w > 0) white->setScaleX(win.width / w);
    white->setTag(kWhiteBackgroundTag);
    addChild(white, 0);
  }
  CCSprite *publisher = loadSplash("splash_zephan");
  if (publisher) addChild(publisher, 1);
  CCSprite *further[1] = {maker};
  runLogoSequence(this, publisher, further, maker ? 1 : 0);

  // Video defaults.
  if (flow::getInt("aspectRatioState", 0) == 0) {
    flow::setInt("aspectRatioState", 1);
    flowServices().setAspectMode(1);
  }
  const int filtering = flow::getInt("filteringState", 0);
  flow::setInt("filteringState", filtering);
  // State 1 turns filtering off and is kept. Any other value turns it on and ends up stored as 2,
  // including the 0 of a first run.
  if (filtering == 1) {
    flow::setBool("enableFiltering", false);
  } else {
    flow::setBool("enableFiltering", true);
    if (filtering != 2) flow::setInt("filteringState", 2);
  }

  // No coin key or button is ever mapped.
  ControlsMapping &mapping = ControlsMapping::getInstance();
  for (int player = 0; player < 2; ++player) {
    mapping.setCode(player, 1, kInputCoin, -1);
    mapping.setCode(player, 2, kInputCoin, -1);
  }
  return true;
}

// Plays the logos on a fixed timeline and schedules the exit after them. With one further logo,
// the first shows until second 7, the white background fades from 3 to 4, the further logo fades
// in from 3 to 4, holds until 7 and is gone at 8, when the screen is left. With none, the screen
// is left at second 4. Without a first logo it goes straight to afterSplash().
void SplashScreen::runLogoSequence(CCNode *layer, CCSprite *first, CCSprite *const *further, int furtherCount) {
  if (!first) {
    afterSplash();
    return;
  }
  float t = 3;
  first->setOpacity(255);
  first->runAction(CCSequence::create(CCDelayTime::create(7), CCFadeOut::create(0), nullptr));
  if (CCNode *white = layer->getChildByTag(kWhiteBackgroundTag))
    white->runAction(CCSequence::create(CCDelayTime::create(3), CCFadeOut::create(1), nullptr));
  if (!first->getParent()) layer->addChild(first);
  for (int i = 0; i < furtherCount; ++i) {
    CCSprite *logo = further[i];
    if (!logo) continue;
    // init() has already attached its sprites, and a node must not be added to a second parent, so
    // only loose ones are added.
    if (!logo->getParent()) layer->addChild(logo);
    logo->setOpacity(0);
    logo->runAction(CCSequence::create(CCDelayTime::create(t), CCFadeIn::create(1), CCDelayTime::create(3),
                                       CCFadeOut::create(1), nullptr));
    // Fade-in and hold take 4 seconds together, so the next logo starts to appear just as this one
    // starts to fade.
    t += 4;
  }
  // Leaves time for the last one-second fade-out before the scene changes.
  t += 1;
  // The selector calls a SplashScreen member on this node, so layer has to be a SplashScreen.
  layer->scheduleOnce(schedule_selector(SplashScreen::afterSplashSelector), t);
}

void SplashScreen::afterSplashSelector(float) { afterSplash(); }

void SplashScreen::afterSplash() {
  // Makes leaving a one-time step; a second call must not replace the scene again.
  if (left_) return;
  left_ = true;
  const std::string invitation = flowServices().invitationText();
  if (!invitation.empty()) {
    // The invitation is stored and the emulator booted before the party scene is created. The boot
    // blocks until it has finished, so the splash screen stands still meanwhile.
    CCUserDefault::sharedUserDefault()->setStringForKey("lobbyID", invitation);
    flowServices().bootEmulator();
    showScene(partySceneOrStandIn(), SceneChangeMode::Replace, SceneTransition::None);
    return;
  }
  showScene(SceneFactory::createScene(kSceneTapToStart), SceneChangeMode::Replace, SceneTransition::None);
}
