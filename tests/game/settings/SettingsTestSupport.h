/*
 * Gives the settings tests one fixture whose fakes are installed through global setters before a
 * screen exists and removed again before they are destroyed. A test passes a new screen to
 * enter(), which runs one frame and forgets the scene change this caused. It then calls handlers
 * on the screen, lets settle() run the frames a scene change needs, and finds the result with
 * running() or lastScene(). What the screens did can be read from the stored keys and from the
 * fakes' public fields.
 */
#pragma once

// The settings screens in the headless director: settings in a temporary
// folder, the mixer and the runtime recorded, the in-game scene's ids given
// a stand-in, and a display with an injected list of modes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cocos2d.h"
#include "Cocos2DX/common/ControlsMapping.h"
#include "Cocos2DX/common/DisplayModeManager.h"
#include "Cocos2DX/common/FrontEndSeams.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "game/SceneFactory.h"
#include "game/StandInScreen.h"
#include "game/settings/SettingsParts.h"
#include "tests/Cocos2DX/common/support/LayerTestSupport.h"

namespace settingstest {

// Both volumes start at -1, which no volume step produces, so a test can tell a mixer that was
// never set from one set to 0.
class RecordingAudio : public kestest::NullMenuAudio {
 public:
  bool open = true;
  int channelVolume = -1;
  int musicVolume = -1;
  bool isDeviceOpen() override { return open; }
  void setChannelVolume(int v) override { channelVolume = v; }
  void setMusicVolume(int v) override { musicVolume = v; }
};

// Writes each call as one line of text, so a single comparison checks the call, its arguments and
// its place in the order. For example, applyPicture(false, 1, 0) becomes "picture plain 1 0".
class RecordingServices : public SettingsServices {
 public:
  std::vector<std::string> log;
  void setAutofire(int playerIndex, bool on) override {
    log.push_back("autofire " + std::to_string(playerIndex) + (on ? " on" : " off"));
  }
  void applyPicture(bool filtering, int scanlines, int aspect) override {
    log.push_back(std::string("picture ") + (filtering ? "filtered" : "plain") + " " + std::to_string(scanlines) + " " +
                  std::to_string(aspect));
  }
};

// A monitor with a fixed list of modes; the window takes any size.
class FakeDisplay : public DisplayBackend {
 public:
  std::vector<DisplayMode> list;
  DisplayMode current{3840, 2160, 32, 60};
  // Holds the last request, and stays false if full screen was never asked for.
  bool fullscreen = false;
  std::vector<std::pair<int, int>> resizes;
  bool currentMode(DisplayMode &mode) override {
    mode = current;
    return true;
  }
  std::vector<DisplayMode> modes() override { return list; }
  bool hasWindow() override { return true; }
  bool setFullscreen(bool on) override {
    fullscreen = on;
    return true;
  }
  void resizeWindow(int w, int h) override { resizes.emplace_back(w, h); }
  void centerWindow() override {}
  void showWindow() override {}
  void iconifyWindow() override {}
  void raiseWindow() override {}
  void setCursorVisible(bool) override {}
  void setDrawingRotation(int) override {}
  int drawingRotation() override { return 0; }
  bool isKeyDown(int) override { return false; }
};

// 23 usable modes at 32 bits and 60 Hz, and two that the list leaves out.
inline std::vector<DisplayMode> fakeModes() {
  // The order matters, because tests pick modes by index: 1 is 1024 x 768, 3 is 1280 x 720, 5 is
  // 1280 x 800, 15 is 1920 x 1080 and 22 is 3840 x 2160.
  const int sizes[23][2] = {{800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},  {1280, 800},
                            {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1400, 1050}, {1440, 900},
                            {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2048, 1152},
                            {2560, 1080}, {2560, 1440}, {2560, 1600}, {3440, 1440}, {3840, 2160}};
  std::vector<DisplayMode> out;
  // Stands ahead of the usable modes: if it were kept, 1024 x 768 would no longer be at index 1.
  out.push_back({640, 480, 32, 60});   // below the screen's minimum
  out.push_back({1024, 768, 32, 75});  // another refresh rate
  for (const auto &s : sizes) out.push_back({s[0], s[1], 32, 60});
  return out;
}

class SettingsTest : public kestest::LayerTest {
 protected:
  void SetUp() override {
    kestest::LayerTest::SetUp();
    resetSoundHelpers();
    setMenuAudio(&audio);
    setSettingsServices(&services);
    seams::windowFocused = true;
    // The loader is a singleton that outlives the test, so the language is set here and put back
    // in TearDown().
    StringsLoader::getInstance()->setLanguage(1);
    cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey("language", 0);
    ControlsMapping::getInstance().reload();
    display.list = fakeModes();
    manager = new DisplayModeManager(director.view(), &display);
    // The starting window size, which is mode 1 of the list; tests that revert expect to return to
    // it.
    manager->setFrameSize(1024, 768);
    DisplayModeManager::setInstance(manager);
    for (int id : {13, 14}) SceneFactory::setMaker(id, [] { return SceneFactory::wrap(StandInScreen::create("BKVEmuScene")); });
  }
  void TearDown() override {
    for (int id : {13, 14}) SceneFactory::setMaker(id, nullptr);
    // The shared pointer is cleared before the manager is deleted, so that nothing can reach the
    // freed object through it.
    DisplayModeManager::setInstance(nullptr);
    delete manager;
    // The services and the audio are members of this fixture, so the global pointers must be
    // dropped before it is destroyed.
    setSettingsServices(nullptr);
    setMenuAudio(nullptr);
    resetSoundHelpers();
    StringsLoader::getInstance()->setLanguage(1);
    kestest::LayerTest::TearDown();
  }

  template <class L>
  L *enter(L *layer) {
    // A null layer is reported as a failure and returned as null, so a caller that goes on to use
    // the result has to check it.
    EXPECT_NE(layer, nullptr);
    if (!layer) return nullptr;
    show(layer);
    director.step();
    // Forgets the change that showed this screen, so that sceneChanges() afterwards holds only
    // what the test itself brings about.
    director.clearSceneChanges();
    return layer;
  }
  // The screen layer of the running scene.
  template <class L>
  L *running() {
    // Looks only at the direct children of the scene and returns the first of the wanted type. The
    // result is null when there is no scene, no child or no match.
    cocos2d::CCScene *scene = director.runningScene();
    if (!scene || !scene->getChildren()) return nullptr;
    for (unsigned i = 0; i < scene->getChildren()->count(); ++i) {
      if (L *layer = dynamic_cast<L *>(static_cast<cocos2d::CCNode *>(scene->getChildren()->objectAtIndex(i))))
        return layer;
    }
    return nullptr;
  }
  // Steps until the scene asked for has replaced the running one.
  void settle() {
    // A fixed number of frames, with no check that a change took place; callers have to test the
    // outcome themselves.
    for (int i = 0; i < 30; ++i) director.step();
  }
  // The screen running now (a stand-in by the name of the screen it stands for).
  std::string lastScene() {
    // Without a change since enter() the answer is empty, so a handler that did nothing cannot
    // pass by the name of the old screen.
    if (director.sceneChanges().empty()) return "";
    if (StandInScreen *standIn = running<StandInScreen>()) return standIn->screenName();
    cocos2d::CCScene *scene = director.runningScene();
    return scene ? scene->sceneClassName() : "";
  }
  // The second argument is returned for a missing key. Tests mostly pass a value they do not
  // expect, so that a key that was never written fails the check.
  static bool getBool(const char *k, bool d) { return cocos2d::CCUserDefault::sharedUserDefault()->getBoolForKey(k, d); }
  static int getInt(const char *k, int d) { return cocos2d::CCUserDefault::sharedUserDefault()->getIntegerForKey(k, d); }
  static void setBool(const char *k, bool v) { cocos2d::CCUserDefault::sharedUserDefault()->setBoolForKey(k, v); }
  static std::string text(const char *k) { return StringsLoader::getInstance()->getString(k); }

  RecordingAudio audio;
  RecordingServices services;
  FakeDisplay display;
  DisplayModeManager *manager = nullptr;
};

}  // namespace settingstest
