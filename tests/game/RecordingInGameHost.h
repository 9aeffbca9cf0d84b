/*
 * Lets the in-game flow run without an engine. Scene builds a Host, save files in memory, the
 * mission unlocks over them and the flow that drives the Host. What the flow asks for ends in the
 * ordered list of names or in fields a test reads afterwards, and its questions are answered from
 * fields a test sets beforehand. Tasks stay in a list until the test calls tick, which hands them
 * back to the flow, so the flow pointer must be set before tasks are run.
 */
#pragma once

// A settings store in memory and an in-game host that records what the scene
// asks of the engine and the runtime; scheduled tasks run when the test ticks.

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/InGameFlow.h"
#include "tests/online/MemorySaveRecords.h"

namespace ingametest {

// Integers and booleans live in separate maps, so a key written with setInt is still absent for
// getBool. A test can look into the maps directly to tell a key never written from one written
// with the default value.
struct Settings : SettingsAccess {
  std::map<std::string, int> ints;
  std::map<std::string, bool> bools;
  // Uses find and not operator[], so reading an absent key gives the caller's default and does not
  // create the key.
  int getInt(const char *k, int d) override {
    auto it = ints.find(k);
    return it == ints.end() ? d : it->second;
  }
  void setInt(const char *k, int v) override { ints[k] = v; }
  bool getBool(const char *k, bool d) override {
    auto it = bools.find(k);
    return it == bools.end() ? d : it->second;
  }
  void setBool(const char *k, bool v) override { bools[k] = v; }
};

// Records what the scene asks of the engine and the runtime; scheduled tasks
// run only when the test ticks.
struct Host : InGameHost {
  Settings store;
  std::vector<InGameTask> scheduled;
  std::vector<std::string> calls;
  std::vector<InGameScene> scenes;
  bool inTick = false;
  // Latches: once a scene change comes while no tick is running it stays true, so a test can check
  // it once at the end.
  bool sceneChangedOutsideTick = false;
  bool visible = true, input = false, running = true, keypad = true;
  bool pending = false, online = false, logged = false;
  // Both volumes keep -1 until the flow first sets them.
  int difficulty = 0, emulatorVolume = -1, mixerVolume = -1, flushes = 0;
  std::array<int32_t, 8> highScores{};
  std::vector<std::pair<int32_t, int>> saved;
  std::vector<int> unlocked;
  InGameMenuView view;
  InGameFlow *flow = nullptr;

  SettingsAccess &settings() override { return store; }
  void flushSettings() override { ++flushes; }
  std::string localized(const char *key) override {
    if (std::string(key) == "sound_volume") return "Volume";
    if (std::string(key) == "off") return "off";
    return key;
  }
  // A task already waiting is not added again and keeps its place, so one tick runs it at most
  // once.
  void scheduleTask(InGameTask t) override {
    if (std::find(scheduled.begin(), scheduled.end(), t) == scheduled.end()) scheduled.push_back(t);
  }
  // Reaches only the waiting list. A task unscheduled by another one during the same tick still
  // runs, because tick has already moved the batch out.
  void unscheduleTask(InGameTask t) override { scheduled.erase(std::remove(scheduled.begin(), scheduled.end(), t), scheduled.end()); }
  void setLayerVisible(bool v) override { visible = v; }
  void setInputEnabled(bool on) override { input = on; }
  void setKeypadAndKeyboard(bool on) override { keypad = on; }
  void enterLayer() override {
    running = true;
    calls.push_back("enter");
  }
  void exitLayer() override { running = false; }
  bool layerRunning() override { return running; }
  void restoreBlendState() override { calls.push_back("blend"); }
  void menuViewChanged(const InGameMenuView &v) override { view = v; }
  void registerEventHandler() override { calls.push_back("register"); }
  void removeChildren() override { calls.push_back("removeAll"); }
  void replaceScene(InGameScene s) override {
    if (!inTick) sceneChangedOutsideTick = true;
    scenes.push_back(s);
  }
  void playSound(MenuSound s) override { calls.push_back(s == MenuSound::Select ? "select" : "preselect"); }
  void attachGameLayer() override { calls.push_back("attach"); }
  void pauseGameLayer() override { calls.push_back("pauseLayer"); }
  void resumeGameLayer() override { calls.push_back("resumeLayer"); }
  void activateGameLayer(bool on) override { calls.push_back(on ? "activate" : "deactivate"); }
  bool gameStartPending() override { return pending; }
  void setGameStartPending() override { pending = true; }
  void stopGame() override { calls.push_back("stop"); }
  void startStage() override { calls.push_back("startStage"); }
  int recordedDifficulty() override { return difficulty; }
  void pauseGame() override { calls.push_back("pauseGame"); }
  void resumeGame() override { calls.push_back("resumeGame"); }
  void pauseEmulatorAudio() override { calls.push_back("pauseAudio"); }
  void clearPlayerInputs() override { calls.push_back("clearInputs"); }
  void setEmulatorVolumePercent(int p) override { emulatorVolume = p; }
  void setMixerVolume(int v) override { mixerVolume = v; }
  void postUnpausePeerAndWait() override { calls.push_back("unpausePeerAndWait"); }
  void postLeaveCurrentLobby() override { calls.push_back("leaveLobby"); }
  void endOnlineMatch() override { calls.push_back("endMatch"); }
  bool onlineMatch() override { return online; }
  std::array<int32_t, 8> readHighScores() override { return highScores; }
  void saveHighScore(int32_t score, int index) override { saved.emplace_back(score, index); }
  bool loggedOn() override { return logged; }
  void unlockAchievement(int index) override { unlocked.push_back(index); }

  // Tasks of a layer out of the running state wait, as the engine's paused
  // selectors do.
  void tick() {
    // Leaves before the swap, so the waiting tasks are kept and run in the first tick after
    // enterLayer.
    if (!running) return;
    std::vector<InGameTask> now;
    // Empties the list before anything runs. Each task therefore runs once per scheduling, one
    // that schedules itself again waits for the next tick, and the loop never walks a vector that
    // is changing.
    now.swap(scheduled);
    inTick = true;
    for (InGameTask t : now) flow->run(t);
    inTick = false;
  }
  bool called(const std::string &c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
  int count(const std::string &c) const { return static_cast<int>(std::count(calls.begin(), calls.end(), c)); }
};

// A fresh scene: the recording host, save files in memory and the flow.
struct Scene {
  // The order of these members matters: missions points to files and flow is built from host and
  // missions, so they must be constructed before it and destroyed after it.
  Host host;
  MemorySaveRecords files;
  MissionUnlocks missions{&files};
  InGameFlow flow{host, missions};
  // The host exists before the flow, so the link back is set here. It points into this very
  // object, so a Scene has to stay where it was built.
  Scene() { host.flow = &flow; }
};

}  // namespace ingametest
