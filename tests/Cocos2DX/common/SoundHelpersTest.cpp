/*
 * Drives the sound helpers against a mixer that only writes down its calls, then compares the log
 * and the global MusicState with what each sequence should leave. The fixture installs the
 * recorder before each test and resets the helpers on both sides, because the channel rotation and
 * the music state are global. The later tests add a headless display to follow the music through
 * background and foreground, and the game layer through attach, pause and resume.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cocos2DX/common/AppDelegate.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "tests/Cocos2DX/common/FakeDisplay.h"

USING_NS_CC;

namespace {

// Records what reaches the mixer; "mix" calls must not happen while closed.
class RecordingAudio : public MenuAudio {
 public:
  bool isDeviceOpen() override { return open; }
  void playEffect(int channel, const char *path) override { log.push_back("effect " + std::to_string(channel) + " " + path); }
  void setChannelVolume(int v) override { mix("volume " + std::to_string(v)); }
  void setMusicVolume(int v) override { mix("musicVolume " + std::to_string(v)); }
  void pauseMusic() override { mix("pause"); }
  void resumeMusic() override { mix("resume"); }
  void playMusic(const char *path) override { log.push_back(std::string("music ") + path); }
  void stopMusic() override { mix("stop"); }
  void mix(const std::string &call) {
    if (!open) closedCalls.push_back(call);
    log.push_back(call);
  }
  bool open = true;
  std::vector<std::string> log;
  std::vector<std::string> closedCalls;
};

class SoundHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rotation and the music state outlive a test, so each one starts from channel 0 and
    // stopped music.
    resetSoundHelpers();
    setMenuAudio(&audio);
  }
  void TearDown() override {
    // The recorder is a member of the fixture, so the global pointer is taken back before it is
    // destroyed.
    setMenuAudio(nullptr);
    resetSoundHelpers();
  }
  RecordingAudio audio;
};

TEST_F(SoundHelpersTest, EffectsRotateOverFiveChannels) {
  for (int i = 0; i < 6; ++i) playSound("resources/sounds/brkvey_select.wav");
  // Neither an empty nor a null path reaches the mixer, so the log keeps its six entries.
  playSound("");
  playSound(nullptr);
  ASSERT_EQ(audio.log.size(), 6u);
  // The sixth effect wraps round to channel 0.
  const int expected[] = {0, 1, 2, 3, 4, 0};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(audio.log[i], "effect " + std::to_string(expected[i]) + " resources/sounds/brkvey_select.wav");
}

TEST_F(SoundHelpersTest, VolumesScaleTo128) {
  const struct {
    float v;
    int mixer;
  } cases[] = {{0.5f, 64}, {1.0f, 128}, {0.0f, 0}, {0.333f, 42}};
  // The product is cut, not rounded: 0.333 * 128 = 42.6 gives 42.
  for (const auto &c : cases) {
    audio.log.clear();
    setSoundVolume(c.v);
    setMusicVolume(c.v);
    EXPECT_EQ(audio.log, (std::vector<std::string>{"volume " + std::to_string(c.mixer),
                                                   "musicVolume " + std::to_string(c.mixer)}));
  }
}

// MusicState is 0 when stopped, 1 when playing and 2 when paused. Each call is made both in a
// state where it acts and in one where it does not, and the final log shows that the idle calls
// never reached the mixer.
TEST_F(SoundHelpersTest, MusicStateMovesThroughPlayPauseResumeAndStop) {
  const char *menus = "resources/sounds/brkvey_menus.wav";
  resumeMusic();  // stopped: nothing
  EXPECT_EQ(MusicState.load(), 0);
  playMusic(menus);
  EXPECT_EQ(MusicState.load(), 1);
  playMusic(menus);  // already playing: nothing
  EXPECT_EQ(audio.log, (std::vector<std::string>{std::string("music ") + menus}));

  attachGameLayer();  // pauses the music (no running scene: no layer)
  EXPECT_EQ(MusicState.load(), 2);
  playMusic(menus);  // the same track while paused starts again
  EXPECT_EQ(MusicState.load(), 1);
  attachGameLayer();
  resumeMusic();
  EXPECT_EQ(MusicState.load(), 1);
  resumeMusic();  // playing: nothing more
  stopMusic();
  EXPECT_EQ(MusicState.load(), 0);
  attachGameLayer();  // stopped stays stopped
  EXPECT_EQ(MusicState.load(), 0);
  EXPECT_EQ(audio.log, (std::vector<std::string>{std::string("music ") + menus, "pause",
                                                 std::string("music ") + menus, "pause", "resume", "stop"}));
}

TEST_F(SoundHelpersTest, BackgroundPausesAndForegroundResumesTheMusic) {
  // Declared before the delegate, so the display outlives it.
  kestest::DisplayFixture f;
  AppDelegate app;
  playMusic("m.wav");
  app.applicationDidEnterBackground();
  EXPECT_EQ(MusicState.load(), 2);
  EXPECT_FALSE(f.headless.director()->isAnimating());
  app.applicationWillEnterForeground();
  EXPECT_EQ(MusicState.load(), 1);
  EXPECT_TRUE(f.headless.director()->isAnimating());
  stopMusic();
  // The last log entry is still "stop", so returning to the foreground sent no resume.
  app.applicationWillEnterForeground();  // stopped: stays stopped
  EXPECT_EQ(MusicState.load(), 0);
  EXPECT_EQ(audio.log.back(), "stop");
}

TEST_F(SoundHelpersTest, NoMixerCallWhileTheDeviceIsClosed) {
  audio.open = false;
  setSoundVolume(1.0f);
  setMusicVolume(1.0f);
  playMusic("m.wav");
  attachGameLayer();
  resumeMusic();
  stopMusic();
  // Covers just the calls that pass through mix(); playMusic is logged directly and would not show
  // up here.
  EXPECT_TRUE(audio.closedCalls.empty());
  EXPECT_EQ(MusicState.load(), 0);  // the state still changed on the way
}

// A stand-in in-game layer.
class FakeGameLayer : public CCLayer {
 public:
  CREATE_FUNC(FakeGameLayer);
};

TEST_F(SoundHelpersTest, GameLayerAttachPauseAndResume) {
  kestest::DisplayFixture f;
  CCScene *scene = CCScene::create();
  f.headless.director()->runWithScene(scene);
  // The scene given to runWithScene becomes the running one during a step, and attachGameLayer
  // needs a running scene to add to.
  f.headless.step();

  // A layer whose creation fails is skipped.
  shell::createGameLayer = []() -> CCLayer * { return nullptr; };
  attachGameLayer();
  EXPECT_EQ(scene->getChildByTag(kGameLayerTag), nullptr);

  shell::createGameLayer = []() -> CCLayer * { return FakeGameLayer::create(); };
  resumeGameLayer();  // none yet: attaches only
  CCNode *layer = scene->getChildByTag(kGameLayerTag);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->getZOrder(), 2);
  // A layer that was just attached was never paused, so the runtime gets no resume.
  EXPECT_EQ(f.runtime.resumes, 0);
  attachGameLayer();  // one is enough
  EXPECT_EQ(scene->getChildrenCount(), 1u);

  pauseGameLayer();
  EXPECT_FALSE(layer->isRunning());
  EXPECT_FALSE(layer->isVisible());
  EXPECT_EQ(f.runtime.pauses, 1);
  resumeGameLayer();
  EXPECT_TRUE(layer->isRunning());
  EXPECT_TRUE(layer->isVisible());
  EXPECT_EQ(f.runtime.resumes, 1);
  // The factory is global, so it goes back to giving no layer for whatever test runs next.
  shell::createGameLayer = []() -> CCLayer * { return nullptr; };
}

}  // namespace
