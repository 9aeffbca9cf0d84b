// The splash screen's bootstrap and logo timeline, and the tap-to-start screen.
#include <sys/stat.h>

#include "Cocos2DX/common/ControlsMapping.h"
#include "Cocos2DX/common/FileOperation.h"
#include "Cocos2DX/common/InputAction.h"
#include "Emulator/GameManager.h"
#include "game/flow/SplashScreen.h"
#include "game/flow/TapToStart.h"
#include "tests/Emulator/support/FakeEmulator.h"
#include "tests/game/flow/FlowTestSupport.h"

// Runs the splash and tap-to-start screens in a test director, with a fake emulator supplied for
// the splash tests. The splash tests check the settings written while the screen is built, then
// advance the clock past the logos to see which screen follows, with and without an invitation.
// The tap-to-start tests feed it direct calls, key codes and queued pad events, and count the
// scene changes to show that a burst of input leaves once. Key and button codes are mostly read
// from the controls mapping, so the tests follow the mapping in use.
USING_NS_CC;
using namespace flowtest;

namespace {

EmulatorBase *makeFake() { return new FakeEmulator(); }

class SplashTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    SceneFactory::setEmulatorMaker(&makeFake);
  }
  void TearDown() override {
    // The manager is a singleton, so an emulator booted by one test would live on into the next.
    // It is stopped before the maker and the base fixture are taken down.
    GameManager::getInstance().stop(true);
    SceneFactory::setEmulatorMaker(nullptr);
    FlowTest::TearDown();
  }
  // Starts the director with runWithScene, so a test can call this once. A single step enters the
  // scene while leaving the logo timeline close to its start.
  SplashScreen *runSplash() {
    CCScene *scene = SplashScreen::scene();
    EXPECT_NE(scene, nullptr);
    if (!scene) return nullptr;
    director.director()->runWithScene(scene);
    director.step();
    return static_cast<SplashScreen *>(scene->getChildren()->objectAtIndex(0));
  }
};

// True for whatever stat can reach, folders included. Any failure of stat counts as a missing
// file.
bool fileExists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

TEST_F(SplashTest, TheFirstRunWritesTheDefaults) {
  ASSERT_NE(runSplash(), nullptr);
  // The fallbacks in this test differ from the values expected, so a setting that was never
  // written fails instead of passing by chance. The games counter shows why: its default is 0, so
  // the fallback is -1.
  EXPECT_EQ(getInt("volume", -1), 3);
  EXPECT_TRUE(services.has("volume 3"));
  EXPECT_EQ(getInt("ControlsSizePercent", -1), 100);
  EXPECT_FLOAT_EQ(CCUserDefault::sharedUserDefault()->getFloatForKey("Opacity", -1.0f), 0.5f);
  EXPECT_EQ(getInt("aspectRatioState", 0), 1);
  EXPECT_TRUE(services.has("aspect 1"));
  EXPECT_EQ(getInt("filteringState", 0), 2);
  EXPECT_TRUE(getBool("enableFiltering", false));
  EXPECT_EQ(getInt("nbGamesPlayed", -1), 0);
  EXPECT_TRUE(getBool("isFirstLaunch", false));
  EXPECT_FALSE(getBool("isArcadeMode", true));
  for (int i = 1; i <= 9; ++i) EXPECT_TRUE(getBool(("Splash" + std::to_string(i)).c_str(), false)) << i;
  for (const char *name : {"achievements", "highscores", "missionunlock"})
    EXPECT_TRUE(fileExists(FileOperation::fullPath(name))) << name;
  // Being first in the log, the online start comes before the volume and the aspect ratio are
  // sent.
  EXPECT_EQ(services.log.front(), "startOnline");
  // No coin key or button for either player.
  for (int p = 0; p < 2; ++p)
    for (int device = 1; device <= 2; ++device) EXPECT_EQ(ControlsMapping::getInstance().code(p, device, kInputCoin), -1);
}

TEST_F(SplashTest, StoredValuesAreKept) {
  // A stored 1 keeps filtering off and 2 keeps it on. The 5 is replaced by 2, so filtering ends up
  // on.
  const struct {
    int filteringIn;
    int filteringOut;
    bool filteringOn;
  } cases[] = {{1, 1, false}, {2, 2, true}, {5, 2, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.filteringIn);
    setInt("filteringState", c.filteringIn);
    setInt("volume", 0);
    setInt("aspectRatioState", 2);
    setInt("nbGamesPlayed", 7);
    services.log.clear();
    // create() is enough here, with no scene run: the settings are handled while the screen is
    // built, before it is entered.
    SplashScreen *splash = SplashScreen::create();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(getInt("filteringState", -1), c.filteringOut);
    EXPECT_EQ(getBool("enableFiltering", !c.filteringOn), c.filteringOn);
    EXPECT_EQ(getInt("volume", -1), 0) << "silence is kept, not replaced by the default";
    EXPECT_TRUE(services.has("volume 0"));
    EXPECT_EQ(getInt("aspectRatioState", 0), 2);
    // The stored ratio is 2, so sending the default of 1 would mean that the stored value was
    // ignored.
    EXPECT_FALSE(services.has("aspect 1"));
    EXPECT_EQ(getInt("nbGamesPlayed", -1), 7);
  }
}

TEST_F(SplashTest, TheLogosRunForEightSecondsThenTapToStart) {
  SplashScreen *splash = runSplash();
  ASSERT_NE(splash, nullptr);
  CCNode *white = splash->getChildByTag(SplashScreen::kWhiteBackgroundTag);
  ASSERT_NE(white, nullptr);
  // Running the splash is itself a scene change, so it is dropped before the timeline's own
  // changes are counted.
  director.clearSceneChanges();
  director.advance(3.5f);
  EXPECT_LT(static_cast<CCSprite *>(white)->getOpacity(), 255) << "the white background fades from 3 s";
  director.advance(4.3f);  // 7.8 s
  // The advances bracket the eight-second mark: 3.5 + 4.3 = 7.8 s must show no change, and 0.4 s
  // more makes 8.2 s, when the change must be there.
  EXPECT_TRUE(director.sceneChanges().empty());
  director.advance(0.4f);  // 8.2 s
  ASSERT_NE(lastChange(), nullptr);
  EXPECT_EQ(nextScreen(), "TapToStart");
  EXPECT_FALSE(lastChange()->transition);
  EXPECT_STREQ(GameManager::getInstance().setName, "brkvey") << "the tap-to-start scene boots the emulator";
  director.advance(5.0f);
  EXPECT_EQ(director.sceneChanges().size(), 1u) << "the sequence leaves once";
}

TEST_F(SplashTest, AnInvitationBootsAndGoesStraightToTheParty) {
  // Set before the splash is built, so the invitation is already waiting when the screen starts.
  services.invitation = "123456789";
  ASSERT_NE(runSplash(), nullptr);
  director.clearSceneChanges();
  director.advance(8.2f);
  EXPECT_EQ(CCUserDefault::sharedUserDefault()->getStringForKey("lobbyID", ""), "123456789");
  // The usual route boots through the tap-to-start scene. This one skips that scene, so the boot
  // is checked separately.
  EXPECT_TRUE(services.has("boot"));
  ASSERT_NE(lastChange(), nullptr);
  EXPECT_EQ(runningScreen(), "StandInScreen");
  EXPECT_EQ(director.sceneChanges().size(), 1u);
}

class TapToStartTest : public FlowTest {};

TEST_F(TapToStartTest, BuiltItMarksArrivalAndEnteringStartsTheMusic) {
  TapToStart *t = TapToStart::create();
  ASSERT_NE(t, nullptr);
  // Read before enter(), so the flag has to come from building the screen and not from entering
  // it.
  EXPECT_TRUE(getBool("arrivedInTTS", false)) << "before any input";
  enter(t);
  ASSERT_FALSE(audio.log.empty());
  EXPECT_EQ(audio.log.back(), kMenuMusic);
  // Entering again while it plays restarts nothing.
  const size_t before = audio.log.size();
  t->onEnterTransitionDidFinish();
  EXPECT_EQ(audio.log.size(), before);
}

TEST_F(TapToStartTest, ABurstOfInputsLeavesOnceForTheMainMenu) {
  TapToStart *t = enter(TapToStart::create());
  ASSERT_NE(t, nullptr);
  // Confirm, back and start arrive with no frame between them, so the screen has to refuse the
  // later ones at once. A guard that took effect on the next frame would let three changes
  // through.
  t->onValidate();
  t->keyBackClicked();
  t->onStartButton();
  EXPECT_EQ(director.sceneChanges().size(), 1u);
  EXPECT_EQ(nextScreen(), "BKVMainMenu");
  EXPECT_EQ(transitionOf(), "CCTransitionMoveInT");
  EXPECT_EQ(count(kSelect), 1);
}

TEST_F(TapToStartTest, KeysCountOnlyWhenTheyAreAPlayersConfirmOrStart) {
  const int start = ControlsMapping::getInstance().code(0, 1, kInputStart);
  const int up = ControlsMapping::getInstance().code(0, 1, kInputUp);
  // An unmapped input has the code -1, as the coin check in the splash test shows. Stopping here
  // keeps a missing mapping from looking like an ignored key.
  ASSERT_GT(start, 0);
  TapToStart *t = enter(TapToStart::create());
  ASSERT_NE(t, nullptr);
  // Start acts on release, so the press must do nothing. The same code sent as a release further
  // down does leave.
  t->onKey(start, kMessageKeyDown);
  t->onKey(up, kMessageKeyUp);
  t->onKey(0x7B, kMessageKeyUp);  // a key no player uses
  EXPECT_TRUE(director.sceneChanges().empty());
  EXPECT_EQ(t->lastInputPlayer(), -1);
  t->onKey(start, kMessageKeyUp);
  EXPECT_EQ(nextScreen(), "BKVMainMenu");
}

TEST_F(TapToStartTest, PadsUseTheGameMappingAndPressTwoButtonsStartsOnce) {
  const int start = ControlsMapping::getInstance().code(0, 2, kInputStart);
  const int a = ControlsMapping::getInstance().code(0, 2, kInputA);
  // Pad codes may be 0, so these checks accept it, unlike the keyboard check above.
  ASSERT_GE(start, 0);
  ASSERT_GE(a, 0);
  pads.pads.push_back(JoystickInfo{"pad", 2, 1, 16});
  TapToStart *t = enter(TapToStart::create());
  ASSERT_NE(t, nullptr);
  director.step();  // the pad pump's first frame only starts its timer
  pads.queue.push_back(JoystickEvent{kJoyHatMotion, 0, 0, 1});
  director.step();
  EXPECT_TRUE(director.sceneChanges().empty()) << "directions do nothing here";
  // Both presses are queued before the next step, so they reach the screen together. The second
  // step gives a late second change the chance to show up.
  pads.queue.push_back(JoystickEvent{kJoyButtonDown, 0, start, 0});
  pads.queue.push_back(JoystickEvent{kJoyButtonDown, 0, a, 0});
  director.step();
  director.step();
  EXPECT_EQ(director.sceneChanges().size(), 1u);
  EXPECT_EQ(nextScreen(), "BKVMainMenu");
  EXPECT_EQ(count(kSelect), 1);
}

}  // namespace
