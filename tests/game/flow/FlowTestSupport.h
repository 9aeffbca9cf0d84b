#pragma once

// The menu flow's screens in the headless director: settings in a temporary
// folder, the requests to the runtime and the online service recorded in
// order, the sounds and the music heard, and the scene changes recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cocos2d.h"
#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Emulator/picture/DisplayRecords.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "Emulator/EmuEvent.h"
#include "game/SceneFactory.h"
#include "game/flow/FlowServices.h"
#include "tests/Cocos2DX/common/support/LayerTestSupport.h"

namespace flowtest {

// Every request as one line ("stage 3"), in the order the screens made them.
class RecordingServices : public FlowServices {
 public:
  std::vector<std::string> log;
  bool online = false;
  bool initialised = false;
  uint64_t lobby = 0;
  std::string invitation;
  bool keyV = false;
  int scanlines = 0;
  bool filteringOn = false;

  void add(const std::string &s) { log.push_back(s); }
  void startSinglePlayer() override { add("startSinglePlayer"); }
  void stageSelect(int stage) override { add("stage " + std::to_string(stage)); }
  void setDifficulty(int d) override { add("difficulty " + std::to_string(d)); }
  void setCredits(int c) override { add("credits " + std::to_string(c)); }
  void characterSelect(int character, uint8_t flag, bool localOnly, int player) override {
    add("character " + std::to_string(character) + " " + std::to_string(flag) + " " + (localOnly ? "local" : "single") +
        " p" + std::to_string(player));
  }
  void cleanDisconnect() override { add("cleanDisconnect"); }
  void processNetworkEvents() override { add("processNetworkEvents"); }
  void bootEmulator() override { add("boot"); }
  bool onlineMatch() override { return online; }
  void setAutofire(int p, bool on) override { add("autofire " + std::to_string(p) + (on ? " on" : " off")); }
  int scanlineMode() override { return scanlines; }
  void setScanlineMode(int m) override {
    scanlines = m;
    add("scanlines " + std::to_string(m));
  }
  void setAspectMode(int m) override { add("aspect " + std::to_string(m)); }
  bool filtering() override { return filteringOn; }
  void setFiltering(bool on) override {
    filteringOn = on;
    add(on ? "filtering on" : "filtering off");
  }
  void applyVolume(int step) override { add("volume " + std::to_string(step)); }
  void startOnlineService() override { add("startOnline"); }
  bool onlineInitialised() override { return initialised; }
  uint64_t currentLobby() override { return lobby; }
  void leaveLobbyAndWait() override {
    add("leaveAndWait");
    lobby = 0;
  }
  void shutdownOnlineService() override { add("shutdownOnline"); }
  std::string invitationText() override { return invitation; }
  bool isKeyDown(int vk) override { return vk == 0x56 && keyV; }
  void quitApplication() override { add("quit"); }

  bool has(const std::string &s) const {
    for (const auto &l : log)
      if (l == s) return true;
    return false;
  }
};

// The music the screens start and stop.
class RecordingMenuAudio : public kestest::NullMenuAudio {
 public:
  std::vector<std::string> log;
  void pauseMusic() override { log.push_back("pause"); }
  void resumeMusic() override { log.push_back("resume"); }
  void playMusic(const char *path) override { log.push_back(std::string("play ") + path); }
  void stopMusic() override { log.push_back("stop"); }
};

class FlowTest : public kestest::LayerTest {
 protected:
  void SetUp() override {
    kestest::LayerTest::SetUp();
    resetSoundHelpers();
    setMenuAudio(&audio);
    setFlowServices(&services);
    // The English texts of the resource kit ("bk_" names come with the build values).
    PlatformProfile::getInstance().setBuildValues();
    StringsLoader::getInstance()->setLanguage(1);
    currentEventHandler = nullptr;
  }
  void TearDown() override {
    currentEventHandler = nullptr;
    setFlowServices(nullptr);
    setMenuAudio(nullptr);
    resetSoundHelpers();
    kestest::LayerTest::TearDown();
  }

  // Runs the layer's scene and steps until it has entered (its input is on
  // once the entering has finished).
  template <class L>
  L *enter(L *layer) {
    EXPECT_NE(layer, nullptr);
    if (!layer) return nullptr;
    show(layer);
    director.step();
    director.clearSceneChanges();
    sounds().clear();
    return layer;
  }

  // The last scene change: the screen that will run and whether it slides.
  const cocos2d::CCSceneChange *lastChange() {
    const auto &c = director.sceneChanges();
    return c.empty() ? nullptr : &c.back();
  }
  std::string nextScreen() {
    const cocos2d::CCSceneChange *c = lastChange();
    return c ? c->targetClassName : std::string();
  }
  std::string transitionOf() {
    const cocos2d::CCSceneChange *c = lastChange();
    if (!c) return "";
    return c->transition ? c->className : "none";
  }
  // The screen shown after a change: the built class or the stand-in's name.
  std::string runningScreen();

  bool getBool(const char *k, bool d) { return cocos2d::CCUserDefault::sharedUserDefault()->getBoolForKey(k, d); }
  int getInt(const char *k, int d) { return cocos2d::CCUserDefault::sharedUserDefault()->getIntegerForKey(k, d); }
  void setBool(const char *k, bool v) { cocos2d::CCUserDefault::sharedUserDefault()->setBoolForKey(k, v); }
  bool hasKey(const char *k) {
    return cocos2d::CCUserDefault::sharedUserDefault()->getIntegerForKey(k, -12345) != -12345;
  }
  int count(const std::string &sound) {
    int n = 0;
    for (const auto &s : sounds()) n += s == sound;
    return n;
  }

  RecordingServices services;
  RecordingMenuAudio audio;
};

inline std::string FlowTest::runningScreen() {
  cocos2d::CCScene *s = director.runningScene();
  return s ? s->sceneClassName() : "";
}

constexpr const char *kSelect = "resources/sounds/brkvey_select.wav";
constexpr const char *kPreselect = "resources/sounds/brkvey_preselect.wav";
constexpr const char *kMenuMusic = "play resources/sounds/brkvey_menus.wav";

}  // namespace flowtest
