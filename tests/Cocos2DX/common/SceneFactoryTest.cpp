// Scene ids: which give a screen, which boot the emulator, which give nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Emulator/EmuCommand.h"
#include "Emulator/GameManager.h"
#include "game/SceneFactory.h"
#include "game/StandInScreen.h"
#include "tests/Cocos2DX/common/support/LayerTestSupport.h"
#include "tests/Emulator/support/FakeEmulator.h"

USING_NS_CC;

namespace {

// SetUp sets the count back to 0 for each test but leaves gLastEmulator alone, so that pointer
// means something only after the count shows that this test made an emulator.
std::atomic<int> gEmulatorsMade{0};
FakeEmulator *gLastEmulator = nullptr;

EmulatorBase *makeFake() {
  ++gEmulatorsMade;
  gLastEmulator = new FakeEmulator();
  return gLastEmulator;
}

class SceneFactoryTest : public kestest::LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    gEmulatorsMade = 0;
    SceneFactory::setEmulatorMaker(&makeFake);
  }
  void TearDown() override { SceneFactory::setEmulatorMaker(nullptr); }
};

std::string screenOf(CCScene *scene) {
  if (!scene || scene->getChildrenCount() != 1) return "";
  auto *s = dynamic_cast<StandInScreen *>(scene->getChildren()->objectAtIndex(0));
  return s ? s->screenName() : "(built)";
}

TEST_F(SceneFactoryTest, ListedIdsGiveTheirScreen) {
  const struct {
    int id;
    const char *screen;
  } cases[] = {{2, "BKVMainMenu"},       {3, "BKVSettings"},        {4, "BKVLanguageSettings"},
               {5, "BKVVideoOptions"},   {9, "BKVSelectMode"},      {11, "BKVPlayerSelect"},
               {12, "BKVMissionSelect"}, {13, "BKVEmuScene"},       {14, "BKVEmuScene"},
               {22, "BKVMultiplayerParty"}, {23, "BKVMultiplayerLobby"}, {29, "BKVSelectNbPlayers"}};
  for (const auto &c : cases) {
    EXPECT_STREQ(SceneFactory::screenName(c.id), c.screen) << c.id;
    CCScene *scene = SceneFactory::createScene(c.id);
    ASSERT_NE(scene, nullptr) << c.id;
    const std::string shown = screenOf(scene);
    if (!SceneFactory::isBuilt(c.id)) {
      EXPECT_EQ(shown, c.screen) << c.id;
    }
  }
  EXPECT_EQ(gEmulatorsMade.load(), 0);  // only id 1 boots
}

TEST_F(SceneFactoryTest, OtherIdsGiveNothingAndBootNothing) {
  // The command queue is shared by the whole process, so its size is compared with the size before
  // the calls and not with zero.
  const size_t before = CommandQueue::size();
  for (int id : {0, 6, 7, 8, 10, 15, 16, 17, 18, 19, 20, 21, 24, 25, 26, 27, 28, 30, -1, -29, 1000}) {
    EXPECT_EQ(SceneFactory::createScene(id), nullptr) << id;
    EXPECT_EQ(SceneFactory::screenName(id), nullptr) << id;
  }
  EXPECT_EQ(gEmulatorsMade.load(), 0);
  EXPECT_EQ(CommandQueue::size(), before);
}

TEST_F(SceneFactoryTest, TapToStartReturnsOnlyAfterTheBootRan) {
  CCScene *scene = SceneFactory::createScene(kSceneTapToStart);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(gEmulatorsMade.load(), 1);
  ASSERT_NE(gLastEmulator, nullptr);
  // The boot ran on the emulator thread before createScene returned.
  EXPECT_EQ(gLastEmulator->loadGameCalls.load(), 1);
  EXPECT_STREQ(GameManager::getInstance().setName, "brkvey");
  if (!SceneFactory::isBuilt(kSceneTapToStart)) {
    EXPECT_EQ(screenOf(scene), "TapToStart");
  }
  // The boot went through the shared GameManager, so it is stopped here and not left for the next
  // test.
  GameManager::getInstance().stop(true);
}

TEST_F(SceneFactoryTest, AScreenWhoseInitFailsGivesNoScene) {
  // Wrapping a null layer stands for a screen whose creation failed. Setting the maker to null
  // afterwards brings the default one back, which the last check confirms.
  SceneFactory::setMaker(kSceneSettings, [] { return SceneFactory::wrap(nullptr); });
  EXPECT_EQ(SceneFactory::createScene(kSceneSettings), nullptr);
  SceneFactory::setMaker(kSceneSettings, nullptr);
  EXPECT_NE(SceneFactory::createScene(kSceneSettings), nullptr);
}

}  // namespace
