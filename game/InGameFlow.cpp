/*
 * Drives the in-game scene through flags: emulator events, menu buttons and deferred tasks change
 * them and call the host, which does the engine work. Events that open the pause menu, end the
 * game or quit schedule an InGameTask, which run carries out on a later tick. What the menu shows
 * is edited in view_ and handed to the host by publish. The layer is exited while the game runs,
 * so those events enter it again to let their task fire.
 */
#include "game/InGameFlow.h"

#include <cstdio>

#include "game/HighScore.h"

// stats_ is declared before rules_, so it is constructed by the time rules_ receives it. The rules
// get this object as their unlocker, and unlock passes the index on to the host.
InGameFlow::InGameFlow(InGameHost &host, MissionUnlocks &missions)
    : host_(host), rules_(stats_, *this, missions) {}

// --- scene life ------------------------------------------------------------------

void InGameFlow::init() {
  buildInGameMenu();
  menuShown_ = false;
  host_.registerEventHandler();
  SettingsAccess &s = host_.settings();
  if (s.getBool("pauseGame", false)) {
    // Back from key configuration or video options: the game is still paused
    // and held by the GameManager.
    s.setBool("pauseGame", false);
    showInGameMenuBase();
  } else {
    host_.scheduleTask(InGameTask::StartEmulation);
  }
}

void InGameFlow::run(InGameTask task) {
  switch (task) {
    case InGameTask::StartEmulation: startEmulation(); break;
    case InGameTask::ShowInGameMenu: showInGameMenu(); break;
    case InGameTask::AfterGameOver: afterGameOver(); break;
    case InGameTask::QuitToMainMenu: quitToMainMenu(); break;
    case InGameTask::ProcessAchievementEvents: processAchievementEvents(); break;
    case InGameTask::CheckHighScoreAchievements: rules_.checkHighScore(keptScore_, host_.onlineMatch()); break;
  }
}

// Entering the layer must not flash the menu: emuPause enters it before the menu task has run, so
// it stays hidden unless the menu or the wait popup is open.
void InGameFlow::onEnter() {
  if (!menuShown_ && !waitOpened_) host_.setLayerVisible(false);
}

void InGameFlow::onEnterTransitionDidFinish() {
  host_.setInputEnabled(false);
  host_.setInputEnabled(true);
  host_.setInputEnabled(true);
}

void InGameFlow::onExit() {
  host_.endOnlineMatch();
  host_.setInputEnabled(false);
}

void InGameFlow::buildInGameMenu() {
  SettingsAccess &s = host_.settings();
  loadStatistics(stats_, s);
  popupShown_ = waitPopup_ = disconnectRequested_ = menuBuilt_ = false;
  waitShown_ = waitOpened_ = menuUnderWait_ = false;
  waitReason_ = 0;
  volume_ = s.getInt("volume", 0);
  // Stored values outside the range go to the nearest end, so -3 becomes 0 and 14 becomes 10.
  if (volume_ < 0 || volume_ > 10) volume_ = volume_ < 0 ? 0 : 10;
  // The view is reset before setVolume, which writes the volume label into it.
  view_ = InGameMenuView{};
  setVolume(volume_);
  view_.settingsNoticeVisible = s.getBool("settingsUpdated", false);
  if (view_.settingsNoticeVisible) s.setBool("settingsUpdated", false);
  // With no saved entry, showPopup(false, false) sets the enabled and visible flags without
  // restoring a cursor from an earlier popup.
  savedEntry_ = -1;
  showPopup(false, false);
  view_.selected = kEntryResume;
  menuBuilt_ = true;
  publish();
}

bool InGameFlow::entryOffered(int entry) const {
  // Leaving the scene for key configuration or video options would end an
  // online match for both players, so those entries are not offered then.
  if (entry == kEntryKeyConfig || entry == kEntryVideoOptions) return !host_.onlineMatch();
  return entry != kEntryExtra;
}

void InGameFlow::startEmulation() {
  // A run left over from before is stopped, but a start that is already pending is left alone.
  if (!host_.gameStartPending()) host_.stopGame();
  host_.setGameStartPending();
  // The setting holds steps of ten percent, so step 7 becomes 70.
  host_.setEmulatorVolumePercent(host_.settings().getInt("volume", 0) * 10);
  host_.setLayerVisible(false);
  menuShown_ = false;
  host_.setInputEnabled(false);
  host_.exitLayer();
  host_.attachGameLayer();
}

void InGameFlow::showInGameMenuBase() {
  host_.restoreBlendState();
  host_.setLayerVisible(true);
  host_.setInputEnabled(true);
  menuShown_ = true;
}

void InGameFlow::showInGameMenu() {
  if (popupShown_) {
    showPopup(false, false);
    // The menu replaces the wait popup; a later hide-wait has nothing to close.
    waitOpened_ = waitShown_ = menuUnderWait_ = false;
    disconnectRequested_ = false;
  }
  view_.contentVisible = true;
  view_.menuVisible = true;
  host_.settings().setBool("settingsUpdated", false);
  view_.settingsNoticeVisible = false;
  showInGameMenuBase();
  view_.selected = kEntryResume;
  publish();
  saveStatistics();
}

// Leaves menuShown_ set; resumeGame, its caller, clears it afterwards. The layer is exited before
// the game layer resumes, so the menu no longer takes input once play goes on.
void InGameFlow::hideMenuAndResume() {
  host_.setInputEnabled(false);
  host_.exitLayer();
  host_.setLayerVisible(false);
  host_.setEmulatorVolumePercent(host_.settings().getInt("volume", 0) * 10);
  host_.resumeGameLayer();
  host_.postUnpausePeerAndWait();
}

void InGameFlow::saveStatistics() {
  ::saveStatistics(stats_, host_.settings());
  host_.flushSettings();
}

// --- emulator events ------------------------------------------------------------------

void InGameFlow::emuStart() {
  host_.startStage();
  if (host_.onlineMatch()) host_.unlockAchievement(11);
}

void InGameFlow::emuPause() {
  // Drops a pending menu task first, so repeated pause events lead to one fresh run. The layer is
  // then entered but kept hidden, and showInGameMenu makes it visible when the task fires.
  host_.unscheduleTask(InGameTask::ShowInGameMenu);
  host_.scheduleTask(InGameTask::ShowInGameMenu);
  host_.pauseGameLayer();
  if (!host_.layerRunning()) host_.enterLayer();
  if (!menuShown_) host_.setLayerVisible(false);
}

void InGameFlow::emuGameOver() {
  saveStatistics();
  std::fprintf(stderr, "CommonEmuScene::emuGameOver\n");
  if (!host_.layerRunning()) host_.enterLayer();
  host_.scheduleTask(InGameTask::AfterGameOver);
  host_.endOnlineMatch();
}

void InGameFlow::afterGameOver() {
  host_.setInputEnabled(false);
  SettingsAccess &s = host_.settings();
  const int d = host_.recordedDifficulty();
  const int32_t score = keptScore_;
  GameOverDecision decision;
  // The range is checked before the score files are read. If this is skipped, decision keeps its
  // false defaults, and the scene goes to the main menu with isNewHighScore cleared.
  if (s.getBool("isHighScoreEnabled", false) && d >= 0 && d < 8) {
    const std::array<int32_t, 8> stored = host_.readHighScores();
    decision = decideGameOver(true, d, stored.data(), score, host_.loggedOn());
  }
  s.setBool("isNewHighScore", decision.newHighScore);
  if (decision.newHighScore) {
    s.setInt("newHighScore", score);
    // Saving the score also submits it to the board of its difficulty, so
    // the score reaches the leaderboard once.
    host_.saveHighScore(score, d);
  }
  s.setBool("isFirstLaunch", true);
  host_.flushSettings();
  host_.postLeaveCurrentLobby();
  host_.removeChildren();
  host_.replaceScene(decision.toLeaderboard ? InGameScene::Leaderboard : InGameScene::MainMenu);
}

void InGameFlow::emuExit() {
  host_.pauseGameLayer();
  // Out of the running state (as while the game runs) the layer's selectors
  // are paused: enter it, as game over does, so the quit fires.
  if (!host_.layerRunning()) host_.enterLayer();
  host_.scheduleTask(InGameTask::QuitToMainMenu);
}

void InGameFlow::emuLobbyError() {
  host_.settings().setBool("showAlertView", true);
  // As for the exit event: no frame runs behind the main menu.
  host_.pauseGameLayer();
  if (!host_.layerRunning()) host_.enterLayer();
  host_.scheduleTask(InGameTask::QuitToMainMenu);
}

void InGameFlow::quitToMainMenu() {
  host_.setInputEnabled(false);
  host_.setKeypadAndKeyboard(false);
  host_.endOnlineMatch();
  host_.removeChildren();
  menuShown_ = false;
  host_.settings().setBool("isFirstLaunch", true);
  host_.flushSettings();
  host_.replaceScene(InGameScene::MainMenu);
}

void InGameFlow::emuHighScore(int64_t score, int) {
  // Keeps the low 32 bits of the score, so 4294967301 is kept as 5. The achievement check and
  // afterGameOver both read this kept value later.
  keptScore_ = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(score)));
  host_.scheduleTask(InGameTask::CheckHighScoreAchievements);
}

void InGameFlow::emuAchievement(int id) {
  // Ids are queued because a task already scheduled still runs once: three events before the next
  // tick are handled together in one pass.
  pendingAchievementIds_.push_back(id);
  host_.scheduleTask(InGameTask::ProcessAchievementEvents);
}

void InGameFlow::processAchievementEvents() {
  std::vector<int> ids;
  // Swapping empties the queue before the rules run, so an id added meanwhile waits for the next
  // task and cannot disturb this loop.
  ids.swap(pendingAchievementIds_);
  for (int id : ids) rules_.processEvent(id);
}

void InGameFlow::emuShowWait(bool show, int reason) {
  if (!menuBuilt_) return;
  // waitShown_ follows the events and waitOpened_ follows the screen. If a confirmation blocks the
  // popup, the show is still noted here, and the later hide finds waitOpened_ false and closes
  // nothing.
  if (show == waitShown_) return;
  waitShown_ = show;
  if (!show) {
    if (waitOpened_) hideWaitPopup();
    return;
  }
  if (popupShown_) return;  // a confirmation is open: it stays
  menuUnderWait_ = menuShown_;
  waitOpened_ = true;
  host_.clearPlayerInputs();
  host_.activateGameLayer(false);
  // Set before showPopup, which chooses the title from it, and kept so hideWaitPopup knows whether
  // to resume the game. Reason 1 pauses the game here and resumes it there.
  waitReason_ = reason;
  if (reason == 1) host_.pauseGame();
  host_.restoreBlendState();
  if (!host_.layerRunning()) host_.enterLayer();
  host_.setLayerVisible(true);
  host_.setInputEnabled(true);
  showPopup(true, true);
  view_.menuVisible = false;
  publish();
}

// This may also run while the disconnect confirmation covers the wait popup. Clearing
// disconnectRequested_ drops that question too, as the wait it belonged to is over.
void InGameFlow::hideWaitPopup() {
  waitOpened_ = false;
  disconnectRequested_ = false;
  showPopup(false, false);
  view_.menuVisible = true;
  if (menuUnderWait_) {
    // The pause menu was open before: it stays, and so does the pause.
    menuUnderWait_ = false;
    view_.contentVisible = true;
    publish();
    return;
  }
  host_.setLayerVisible(false);
  publish();
  // Reached only when the wait interrupted play, so the game layer becomes active again and this
  // layer is hidden and exited.
  host_.activateGameLayer(true);
  host_.setInputEnabled(false);
  host_.exitLayer();
  if (waitReason_ == 1) host_.resumeGame();
}

// --- menu and popups ------------------------------------------------------------------

void InGameFlow::showPopup(bool show, bool isWait) {
  popupShown_ = show;
  waitPopup_ = isWait;
  view_.popupVisible = show;
  view_.menuEnabled = !show;
  for (int e = 0; e < kEntryCount; ++e) {
    const bool inMenu = e <= kEntryQuit || e == kEntryExtra;
    // Menu entries and popup entries are never enabled together. With a popup open, 5 to 7 are
    // enabled and 0 to 4 are not; the visibility pass below then separates yes and no from
    // disconnect.
    view_.entryEnabled[static_cast<size_t>(e)] = (inMenu ? !show : show) && entryOffered(e);
  }
  if (show) {
    view_.disconnectVisible = isWait;
    view_.yesNoVisible = !isWait;
    // The menu stays visible behind a quit confirmation, but not behind a wait popup or the
    // disconnect confirmation that came from one.
    view_.contentVisible = !isWait && !disconnectRequested_;
    if (isWait) {
      view_.popupTitleKey = waitReason_ == 1 ? "title_other_disconnected" : "title_wait";
      view_.selected = kEntryDisconnect;
    } else {
      view_.popupTitleKey = "confirm_title";
      // Remembers the cursor for closing: opened from Quit, entry 4 is saved, the cursor starts on
      // No, and answering No returns it to 4.
      savedEntry_ = view_.selected;
      view_.selected = kEntryNo;
    }
  } else if (savedEntry_ >= 0) {
    view_.selected = savedEntry_;
    view_.contentVisible = true;
  }
  for (int e = 0; e < kEntryCount; ++e) {
    bool visible = entryOffered(e);
    if (e == kEntryYes || e == kEntryNo) visible = view_.popupVisible && view_.yesNoVisible;
    if (e == kEntryDisconnect) visible = view_.popupVisible && view_.disconnectVisible;
    view_.entryVisible[static_cast<size_t>(e)] = visible;
  }
  publish();
}

void InGameFlow::select(int entry) {
  if (entry < -1 || entry >= kEntryCount) return;
  view_.selected = entry;
  publish();
}

void InGameFlow::setVolume(int step) {
  host_.settings().setInt("volume", step);
  char text[256];
  const std::string label = host_.localized("sound_volume");
  if (step < 1)
    std::snprintf(text, sizeof text, "%s: %s", label.c_str(), host_.localized("off").c_str());
  else
    std::snprintf(text, sizeof text, "%s: %d/%d", label.c_str(), step, 10);
  view_.volumeLabel = text;
  // Scales the step to 0 to 128 and truncates: step 5 gives 64, step 7 gives 89 and step 10 gives
  // 128.
  host_.setMixerVolume(static_cast<int>(step * 0.1 * 128));
  publish();
}

void InGameFlow::resumeGame() {
  host_.playSound(MenuSound::Preselect);
  // With the menu closed this only plays the sound, so a second call cannot resume the game layer
  // or message the peer again.
  if (menuShown_) {
    hideMenuAndResume();
    menuShown_ = false;
  }
}

void InGameFlow::onResumeButton() {
  if (!menuShown_) return;
  view_.selected = -1;
  publish();
  host_.playSound(MenuSound::Select);
  resumeGame();
}

void InGameFlow::onKeyConfigButton() {
  // Checks the offer again, since view_ holds what was true at the last showPopup and an online
  // match may have begun since.
  if (!menuShown_ || !entryOffered(kEntryKeyConfig)) return;
  host_.playSound(MenuSound::Select);
  host_.removeChildren();
  host_.setInputEnabled(false);
  menuShown_ = false;
  host_.settings().setBool("comeFromEmuScene", true);
  host_.flushSettings();
  host_.replaceScene(InGameScene::KeyConfiguration);
}

void InGameFlow::onVideoOptionsButton() {
  if (!menuShown_ || !entryOffered(kEntryVideoOptions)) return;
  host_.playSound(MenuSound::Preselect);
  host_.setInputEnabled(false);
  menuShown_ = false;
  SettingsAccess &s = host_.settings();
  s.setBool("popupVideo", false);
  s.setBool("changeRes", false);
  s.setBool("comeFromEmuScene", true);
  host_.flushSettings();
  host_.removeChildren();
  host_.replaceScene(InGameScene::VideoOptions);
}

void InGameFlow::onVolumeButton() {
  // Steps up by one and wraps, so 9 goes to 10 and 10 goes to 0, which the label shows as off.
  volume_ = volume_ >= 10 ? 0 : volume_ + 1;
  setVolume(volume_);
  host_.playSound(MenuSound::Preselect);
}

void InGameFlow::onQuitButton() {
  host_.playSound(MenuSound::Select);
  showPopup(true, false);
}

void InGameFlow::onDisconnectButton() {
  host_.playSound(MenuSound::Preselect);
  // Set before showPopup, which reads it to keep the menu content hidden, and read again by
  // onPopupYes and onPopupNo to tell this question from the quit one.
  disconnectRequested_ = true;
  showPopup(true, false);
}

void InGameFlow::onPopupYes() {
  host_.playSound(MenuSound::Select);
  if (disconnectRequested_) {
    host_.pauseEmulatorAudio();
    host_.stopGame();
  }
  host_.setInputEnabled(false);
  // From here emuShowWait ignores its events, so no wait popup can open over a scene that is being
  // left.
  menuBuilt_ = false;
  saveStatistics();
  quitToMainMenu();
}

void InGameFlow::onPopupNo() {
  host_.playSound(MenuSound::Preselect);
  if (disconnectRequested_) {
    // Cleared first, then the wait popup is shown again: answering No to a disconnect returns to
    // waiting, not to the game.
    disconnectRequested_ = false;
    showPopup(true, true);
  } else {
    showPopup(false, false);
  }
}

void InGameFlow::keyBackClicked() {
  if (popupShown_) {
    // Back cannot dismiss a wait popup; on a confirmation it answers No, and without a popup it
    // resumes the game.
    if (waitPopup_) return;
    onPopupNo();
    return;
  }
  onResumeButton();
}

void InGameFlow::onStartButton() {
  if (!popupShown_) onResumeButton();
}
