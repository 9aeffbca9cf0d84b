#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/AchievementRules.h"
#include "game/SettingsAccess.h"

// The in-game scene's behaviour apart from its nodes: starting the run, the
// pause menu and its popups, game over and high scores, quitting, and the
// achievement events. The scene layer implements InGameHost over the engine
// and the runtime; tests implement it with a recorder.

// Work the scene defers to the next scheduler tick (never run inside an
// event dispatch). Scheduling a task that is already scheduled keeps one run.
enum class InGameTask {
  StartEmulation,
  ShowInGameMenu,
  AfterGameOver,
  QuitToMainMenu,
  ProcessAchievementEvents,
  CheckHighScoreAchievements,
};

enum class InGameScene { MainMenu, Leaderboard, VideoOptions, KeyConfiguration };

enum class MenuSound { Select, Preselect };

// Indexes of the navigation entries.
enum MenuEntry : int {
  kEntryResume = 0,
  kEntryKeyConfig = 1,
  kEntryVideoOptions = 2,
  kEntryVolume = 3,
  kEntryQuit = 4,
  kEntryYes = 5,
  kEntryNo = 6,
  kEntryDisconnect = 7,
  kEntryExtra = 8,
  kEntryCount = 9,
};

// What the menu's nodes show; the host applies it after every change.
struct InGameMenuView {
  bool contentVisible = true;  // the background node with the menu behind a popup
  bool menuVisible = true;     // the menu of the five entries
  bool menuEnabled = true;
  bool popupVisible = false;
  bool yesNoVisible = true;
  bool disconnectVisible = false;
  bool settingsNoticeVisible = false;
  const char *popupTitleKey = "confirm_title";
  std::array<bool, kEntryCount> entryEnabled{};
  std::array<bool, kEntryCount> entryVisible{};
  int selected = -1;  // cursor 0's entry
  std::string volumeLabel;
};

class InGameHost {
 public:
  virtual ~InGameHost() = default;
  virtual SettingsAccess &settings() = 0;
  virtual void flushSettings() = 0;
  virtual std::string localized(const char *key) = 0;

  // The scene layer.
  virtual void scheduleTask(InGameTask task) = 0;
  virtual void unscheduleTask(InGameTask task) = 0;
  virtual void setLayerVisible(bool visible) = 0;
  virtual void setInputEnabled(bool on) = 0;
  virtual void setKeypadAndKeyboard(bool on) = 0;
  virtual void enterLayer() = 0;  // the layer's enter: it schedules and takes input again
  virtual void exitLayer() = 0;
  virtual bool layerRunning() = 0;
  virtual void restoreBlendState() = 0;  // from "blendEnabled", "blendSource", "blendDest"
  virtual void menuViewChanged(const InGameMenuView &view) = 0;
  virtual void registerEventHandler() = 0;
  virtual void removeChildren() = 0;
  virtual void replaceScene(InGameScene scene) = 0;
  virtual void playSound(MenuSound sound) = 0;

  // The game layer.
  virtual void attachGameLayer() = 0;
  virtual void pauseGameLayer() = 0;
  virtual void resumeGameLayer() = 0;
  virtual void activateGameLayer(bool on) = 0;

  // The runtime.
  virtual bool gameStartPending() = 0;
  virtual void setGameStartPending() = 0;
  virtual void stopGame() = 0;           // GameManager::stop(true)
  virtual void startStage() = 0;         // with the stage, characters, difficulty and option recorded
  virtual int recordedDifficulty() = 0;
  virtual void pauseGame() = 0;          // GameManager::pause
  virtual void resumeGame() = 0;         // GameManager::resume
  virtual void pauseEmulatorAudio() = 0;
  virtual void clearPlayerInputs() = 0;
  virtual void setEmulatorVolumePercent(int percent) = 0;
  virtual void setMixerVolume(int volume) = 0;  // music and every channel; skipped without a device
  virtual void postUnpausePeerAndWait() = 0;
  virtual void postLeaveCurrentLobby() = 0;
  virtual void endOnlineMatch() = 0;     // "quit" to the peer, close the channel, end the session (when one exists)
  virtual bool onlineMatch() = 0;

  // Save files and the online service.
  virtual std::array<int32_t, 8> readHighScores() = 0;
  virtual void saveHighScore(int32_t score, int index) = 0;  // stores it and submits it to the board
  virtual bool loggedOn() = 0;
  virtual void unlockAchievement(int index) = 0;
};

class InGameFlow : private AchievementUnlocker {
 public:
  InGameFlow(InGameHost &host, MissionUnlocks &missions);

  // --- scene life -----------------------------------------------------------
  void init();  // after the base layer's init succeeded
  void run(InGameTask task);  // a scheduled task fires
  void onEnter();
  void onEnterTransitionDidFinish();
  void onExit();

  // --- emulator events --------------------------------------------------------
  void emuStart();
  void emuPause();
  void emuGameOver();
  void emuExit();
  void emuLobbyError();
  void emuHighScore(int64_t score, int player);
  void emuAchievement(int id);
  void emuShowWait(bool show, int reason);

  // --- menu actions -----------------------------------------------------------
  void resumeGame();
  void onResumeButton();
  void onKeyConfigButton();
  void onVideoOptionsButton();
  void onVolumeButton();
  void onQuitButton();
  void onDisconnectButton();
  void onPopupYes();
  void onPopupNo();
  void keyBackClicked();
  void onStartButton();
  // The cursor moved to an entry (navigation of the menu base).
  void select(int entry);

  // --- state -------------------------------------------------------------------
  bool menuShown() const { return menuShown_; }
  bool popupShown() const { return popupShown_; }
  bool waitPopup() const { return waitPopup_; }
  bool waitShown() const { return waitShown_; }
  bool disconnectRequested() const { return disconnectRequested_; }
  bool menuBuilt() const { return menuBuilt_; }
  int volume() const { return volume_; }
  int32_t keptScore() const { return keptScore_; }
  const InGameMenuView &view() const { return view_; }
  const PlayStatistics &statistics() const { return stats_; }
  void saveStatistics();

 private:
  void unlock(int index) override { host_.unlockAchievement(index); }
  void buildInGameMenu();
  void startEmulation();
  void showInGameMenuBase();
  void showInGameMenu();
  void hideMenuAndResume();
  void afterGameOver();
  void quitToMainMenu();
  void showPopup(bool show, bool isWait);
  void hideWaitPopup();
  void setVolume(int step);
  void processAchievementEvents();
  void publish() { host_.menuViewChanged(view_); }
  bool entryOffered(int entry) const;

  InGameHost &host_;
  PlayStatistics stats_;
  AchievementRules rules_;
  std::vector<int> pendingAchievementIds_;

  bool menuShown_ = false;
  bool popupShown_ = false;
  bool waitPopup_ = false;
  bool waitShown_ = false;       // the last show-wait event said "show"
  bool waitOpened_ = false;      // the wait popup on screen is the one that event opened
  bool menuUnderWait_ = false;   // the pause menu was open when it opened
  bool disconnectRequested_ = false;
  bool menuBuilt_ = false;
  int waitReason_ = 0;
  int savedEntry_ = -1;
  int volume_ = 0;
  int32_t keptScore_ = 0;
  InGameMenuView view_;
};
