#pragma once

#include "cocos2d.h"
#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Emulator/EmuEvent.h"
#include "game/InGameFlow.h"
#include "game/UserDefaultSettings.h"

// The screen layer of the in-game scene: it starts the run, attaches the game
// layer, shows and hides the pause menu, and reacts to the emulator's start,
// pause, game-over, exit and lobby-error events. The behaviour lives in
// InGameFlow; this layer is its host over the engine and the runtime. Work an
// event asks for runs in one-shot selectors on the next tick.
class CommonEmuScene : public BKCCLayer<CommonEmuScene>, public EmulatorHandler, public InGameHost {
 public:
  CommonEmuScene();
  ~CommonEmuScene() override;

  bool init() override;
  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void onExit() override;
  void keyBackClicked() override { flow_.keyBackClicked(); }
  void onStartButton() override { flow_.onStartButton(); }

  // EmulatorHandler
  const char *name() const override { return "CommonEmuScene"; }
  void emuStart() override { flow_.emuStart(); }
  void emuExit() override { flow_.emuExit(); }
  void emuGameOver() override { flow_.emuGameOver(); }
  void emuPause() override { flow_.emuPause(); }
  void emuLobbyError() override { flow_.emuLobbyError(); }
  void emuHighScore(int score, int player) override { flow_.emuHighScore(score, player); }
  void emuAchievement(int id) override { flow_.emuAchievement(id); }
  void emuShowWait(bool show, int reason) override { flow_.emuShowWait(show, reason); }

  // Menu actions.
  void onVideoOptionsButton(cocos2d::CCObject *) { flow_.onVideoOptionsButton(); }

  InGameFlow &flow() { return flow_; }

  // InGameHost over the engine and the runtime.
  SettingsAccess &settings() override { return settings_; }
  void flushSettings() override { UserDefaultSettings::flush(); }
  std::string localized(const char *key) override;
  void scheduleTask(InGameTask task) override;
  void unscheduleTask(InGameTask task) override;
  void setLayerVisible(bool visible) override { setVisible(visible); }
  void setInputEnabled(bool on) override { setEnabled(on); }
  void setKeypadAndKeyboard(bool on) override;
  void enterLayer() override { cocos2d::CCLayer::onEnter(); }
  void exitLayer() override { cocos2d::CCLayer::onExit(); }
  bool layerRunning() override { return cocos2d::CCNode::isRunning(); }
  void restoreBlendState() override;
  void registerEventHandler() override;
  void removeChildren() override { removeAllChildrenWithCleanup(true); }
  void replaceScene(InGameScene scene) override;
  void playSound(MenuSound sound) override;
  void attachGameLayer() override;
  void pauseGameLayer() override;
  void resumeGameLayer() override;
  void activateGameLayer(bool on) override;
  bool gameStartPending() override { return ::gameStartPending.load(); }
  void setGameStartPending() override { ::gameStartPending = true; }
  void stopGame() override;
  void startStage() override;
  int recordedDifficulty() override;
  void pauseGame() override;
  void resumeGame() override;
  void pauseEmulatorAudio() override;
  void clearPlayerInputs() override;
  void setEmulatorVolumePercent(int percent) override;
  void setMixerVolume(int volume) override;
  void postUnpausePeerAndWait() override;
  void postLeaveCurrentLobby() override;
  void endOnlineMatch() override;
  bool onlineMatch() override;
  std::array<int32_t, 8> readHighScores() override;
  void saveHighScore(int32_t score, int index) override;
  bool loggedOn() override;
  void unlockAchievement(int index) override;

 protected:
  // The menu's and popups' nodes, built before the flow first shows its view.
  virtual bool buildMenuNodes() { return true; }
  static cocos2d::SEL_SCHEDULE selectorOf(InGameTask task);
  void runStartEmulation(float) { flow_.run(InGameTask::StartEmulation); }
  void runShowInGameMenu(float) { flow_.run(InGameTask::ShowInGameMenu); }
  void runAfterGameOver(float) { flow_.run(InGameTask::AfterGameOver); }
  void runQuitToMainMenu(float) { flow_.run(InGameTask::QuitToMainMenu); }
  void runProcessAchievementEvents(float) { flow_.run(InGameTask::ProcessAchievementEvents); }
  void runCheckHighScoreAchievements(float) { flow_.run(InGameTask::CheckHighScoreAchievements); }

  UserDefaultSettings settings_;
  InGameFlow flow_;
};
