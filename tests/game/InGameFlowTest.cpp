/*
 * Drives the in-game flow against a recording host: a test calls button handlers and emulator
 * events, then checks the host's call log, view, stored settings and scene changes. Emulator
 * events mostly schedule a task, and host.tick() runs what is due, so a test must tick before it
 * expects a menu or a new scene. The fixture starts each test with a fresh host and flow, while
 * the table tests build a new scene for each row so that no state carries over. Play is reached
 * with startPlaying(), and the open menu with pauseIntoMenu() after it.
 */
#include "game/InGameFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/game/RecordingInGameHost.h"
#include "tests/online/MemorySaveRecords.h"

namespace {

using ingametest::Host;

// Member order matters: missions takes the address of files, and flow is built from host and
// missions, so those must be constructed before it and destroyed after it.
struct FlowFixture : ::testing::Test {
  Host host;
  MemorySaveRecords files;
  MissionUnlocks missions{&files};
  InGameFlow flow{host, missions};

  void SetUp() override {
    // The flow takes the host in its constructor, so the link back is set afterwards, before a
    // test body can call tick().
    host.flow = &flow;
    host.store.ints["volume"] = 7;
  }
  // A scene that starts a run and is playing.
  void startPlaying() {
    // init() only schedules the start, and the tick runs it. Clearing the log afterwards means
    // that later checks for calls such as "stop" or "attach" see just what the test itself caused.
    flow.init();
    host.tick();
    host.calls.clear();
  }
  // emuPause() only schedules the menu, and the tick opens it. Callers run startPlaying() first,
  // so the pause meets a started game.
  void pauseIntoMenu() {
    flow.emuPause();
    host.tick();
    host.calls.clear();
  }
};

TEST_F(FlowFixture, InitSchedulesTheStartAndTheStartRunsOnTheNextTick) {
  flow.init();
  EXPECT_TRUE(host.called("register"));
  EXPECT_EQ(host.scheduled, (std::vector<InGameTask>{InGameTask::StartEmulation}));
  EXPECT_FALSE(host.called("attach"));
  EXPECT_FALSE(flow.menuShown());
  host.tick();
  // The whole log is compared, so the order counts: the host is stopped before it is attached, and
  // both happen in the tick and not in init().
  EXPECT_EQ(host.calls, (std::vector<std::string>{"register", "stop", "attach"}));
  EXPECT_TRUE(host.pending);
  // The volume step 7 stored in SetUp() becomes 70, ten per step.
  EXPECT_EQ(host.emulatorVolume, 70);
  EXPECT_FALSE(host.visible);
  EXPECT_FALSE(host.input);
  EXPECT_FALSE(host.running);
  // A second start while one is pending does not stop the host again.
  host.calls.clear();
  flow.run(InGameTask::StartEmulation);
  EXPECT_FALSE(host.called("stop"));
}

TEST_F(FlowFixture, ReturningFromASettingsScreenShowsTheMenuAtOnce) {
  // This flag sends init() down its other path: the menu opens at once, no start is scheduled, the
  // host is not stopped, and the flag is cleared.
  host.store.bools["pauseGame"] = true;
  host.store.bools["settingsUpdated"] = true;
  flow.init();
  EXPECT_TRUE(flow.menuShown());
  EXPECT_FALSE(host.store.bools["pauseGame"]);
  EXPECT_TRUE(host.scheduled.empty());
  EXPECT_FALSE(host.called("stop"));
  EXPECT_TRUE(host.visible);
  EXPECT_TRUE(host.input);
  EXPECT_TRUE(host.view.settingsNoticeVisible) << "the notice shows once";
  EXPECT_FALSE(host.store.bools["settingsUpdated"]);
  flow.resumeGame();
  EXPECT_TRUE(host.called("resumeLayer"));
  EXPECT_TRUE(host.called("unpausePeerAndWait"));
  // Opening the menu a second time, now through a pause, must hide the notice, because its stored
  // flag was cleared when it was first shown.
  flow.emuPause();
  host.tick();
  EXPECT_FALSE(host.view.settingsNoticeVisible);
}

TEST_F(FlowFixture, PauseShowsTheMenuOnTheNextTick) {
  startPlaying();
  flow.emuPause();
  EXPECT_TRUE(host.called("pauseLayer"));
  // The pause puts the host back into the running state, since a scheduled task does not fire
  // outside it. The host stays invisible until the tick opens the menu.
  EXPECT_TRUE(host.running);
  EXPECT_FALSE(host.visible) << "hidden until the menu shows";
  EXPECT_FALSE(flow.menuShown());
  flow.emuPause();  // a second pause before the tick keeps one menu opening
  EXPECT_EQ(host.scheduled, (std::vector<InGameTask>{InGameTask::ShowInGameMenu}));
  host.tick();
  EXPECT_TRUE(flow.menuShown());
  EXPECT_TRUE(host.visible);
  EXPECT_TRUE(host.input);
  EXPECT_TRUE(host.called("blend"));
  EXPECT_EQ(host.view.selected, kEntryResume);
  EXPECT_EQ(host.store.ints.count("ruskUsed"), 1u) << "statistics saved at every menu opening";
}

TEST_F(FlowFixture, ResumeHidesTheMenuAndWaitsForTheUnpausePeerCommand) {
  startPlaying();
  pauseIntoMenu();
  // Changed while the menu is open, to show that resuming reads the stored step again: 3 gives 30,
  // not the 70 set at the start.
  host.store.ints["volume"] = 3;
  flow.onResumeButton();
  EXPECT_FALSE(flow.menuShown());
  // An exact list again: the layer is resumed before the peer is unpaused, and no other call may
  // slip in between.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"select", "preselect", "resumeLayer", "unpausePeerAndWait"}));
  EXPECT_EQ(host.emulatorVolume, 30);
  EXPECT_FALSE(host.visible);
  EXPECT_FALSE(host.input);
  EXPECT_FALSE(host.running);
  host.calls.clear();
  flow.onResumeButton();  // nothing without the menu
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(FlowFixture, EventsChangeSceneOnlyOnTheNextTick) {
  const struct {
    const char *name;
    void (InGameFlow::*event)();
    bool pausesLayer;
  } cases[] = {
      {"game over", &InGameFlow::emuGameOver, false},
      {"exit", &InGameFlow::emuExit, true},
      {"lobby error", &InGameFlow::emuLobbyError, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ingametest::Scene scene;
    Host &h = scene.host;
    InGameFlow &fl = scene.flow;
    fl.init();
    h.tick();
    h.calls.clear();
    (fl.*c.event)();
    // Checked before the tick: the event may pause the layer, but it must leave the scene alone
    // until its scheduled task runs.
    EXPECT_TRUE(h.scenes.empty());
    EXPECT_EQ(h.called("pauseLayer"), c.pausesLayer);
    h.tick();
    EXPECT_EQ(h.scenes, (std::vector<InGameScene>{InGameScene::MainMenu}));
    EXPECT_FALSE(h.sceneChangedOutsideTick);
    EXPECT_TRUE(h.store.bools["isFirstLaunch"]);
    EXPECT_TRUE(h.called("endMatch"));
    EXPECT_TRUE(h.called("removeAll"));
  }
}

TEST_F(FlowFixture, ALobbyErrorSetsTheAlertFlagAndPausesFirst) {
  startPlaying();
  flow.emuLobbyError();
  EXPECT_TRUE(host.store.bools["showAlertView"]);
  // Only the first entry is fixed here: the layer is paused before the event makes its other
  // logged calls.
  EXPECT_EQ(host.calls.front(), "pauseLayer");
}

TEST_F(FlowFixture, GameOverSavesStatisticsEndsTheMatchAndEntersToFire) {
  startPlaying();
  EXPECT_FALSE(host.running);
  flow.emuGameOver();
  EXPECT_TRUE(host.running) << "entered so the one-shot selector fires";
  // count() tells whether the key was written, whatever its value. Reading it with operator[]
  // would insert the key and prove nothing.
  EXPECT_EQ(host.store.ints.count("powsRescued"), 1u);
  EXPECT_TRUE(host.called("endMatch"));
  host.tick();
  EXPECT_TRUE(host.called("leaveLobby"));
  EXPECT_FALSE(host.store.bools["isNewHighScore"]);
}

TEST_F(FlowFixture, TheHighScoreDecisionAtGameOver) {
  const struct {
    const char *name;
    bool enabled;
    int difficulty;
    int32_t stored, score;
    bool loggedOn;
    bool saved;
    InGameScene scene;
  } cases[] = {
      {"new, logged on: leaderboard", true, 2, 500, 501, true, true, InGameScene::Leaderboard},
      {"new, not logged on: main menu, still saved", true, 2, 500, 501, false, true, InGameScene::MainMenu},
      {"equal", true, 2, 500, 500, true, false, InGameScene::MainMenu},
      {"disabled", false, 2, 0, 900, true, false, InGameScene::MainMenu},
      {"difficulty out of range", true, 8, 0, 900, true, false, InGameScene::MainMenu},
      {"negative difficulty", true, -1, 0, 900, true, false, InGameScene::MainMenu},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ingametest::Scene scene;
    Host &h = scene.host;
    InGameFlow &fl = scene.flow;
    h.store.bools["isHighScoreEnabled"] = c.enabled;
    h.difficulty = c.difficulty;
    h.logged = c.loggedOn;
    // Rows with difficulty 8 and -1 have no slot to fill. Without this guard they would index
    // outside the eight scores, and -1 cast to size_t would be a huge index.
    if (c.difficulty >= 0 && c.difficulty < 8) h.highScores[static_cast<size_t>(c.difficulty)] = c.stored;
    fl.init();
    h.tick();
    // The score has to be reported first, because game over judges the score that the flow has
    // kept.
    fl.emuHighScore(c.score, 1);
    fl.emuGameOver();
    h.tick();
    EXPECT_EQ(h.store.bools["isNewHighScore"], c.saved);
    if (c.saved) {
      // Exactly one save is expected, as score and difficulty: {501, 2} for both rows that save.
      EXPECT_EQ(h.saved, (std::vector<std::pair<int32_t, int>>{{c.score, c.difficulty}}));
      EXPECT_EQ(h.store.ints["newHighScore"], c.score);
    } else {
      EXPECT_TRUE(h.saved.empty());
    }
    EXPECT_EQ(h.scenes, (std::vector<InGameScene>{c.scene}));
  }
}

TEST_F(FlowFixture, VolumeCyclesWithItsLabelAndMixerVolume) {
  host.store.ints["volume"] = 0;
  flow.init();
  EXPECT_EQ(host.view.volumeLabel, "Volume: off");
  // The fraction is dropped, not rounded: step 2 gives 25.6 and is kept as 25, step 7 gives 89.6
  // and is kept as 89.
  const int mixer[11] = {0, 12, 25, 38, 51, 64, 76, 89, 102, 115, 128};  // trunc(n x 12.8)
  // Starting from step 0, eleven presses visit 1 to 10 and then wrap: at i = 11 the remainder is
  // 0, so the label is "off" again.
  for (int i = 1; i <= 11; ++i) {
    flow.onVolumeButton();
    const int step = i % 11;
    EXPECT_EQ(flow.volume(), step);
    EXPECT_EQ(host.store.ints["volume"], step);
    EXPECT_EQ(host.mixerVolume, mixer[step]) << step;
    EXPECT_EQ(host.view.volumeLabel, step == 0 ? std::string("Volume: off") : "Volume: " + std::to_string(step) + "/10");
  }
}

TEST_F(FlowFixture, QuitAsksWithNoFocusedAndBackRefocuses) {
  startPlaying();
  pauseIntoMenu();
  // The menu opens with Resume focused. Moving to Quit first lets the check after the back key
  // tell a restored focus from the default one.
  flow.select(kEntryQuit);
  flow.onQuitButton();
  EXPECT_TRUE(flow.popupShown());
  EXPECT_EQ(host.view.selected, kEntryNo);
  EXPECT_STREQ(host.view.popupTitleKey, "confirm_title");
  EXPECT_TRUE(host.view.yesNoVisible);
  EXPECT_FALSE(host.view.disconnectVisible);
  EXPECT_FALSE(host.view.menuEnabled);
  EXPECT_FALSE(host.view.entryEnabled[kEntryResume]);
  EXPECT_TRUE(host.view.entryEnabled[kEntryYes]);
  flow.onStartButton();  // no resume while the popup is open
  EXPECT_TRUE(flow.menuShown());
  flow.keyBackClicked();
  EXPECT_FALSE(flow.popupShown());
  EXPECT_EQ(host.view.selected, kEntryQuit);
  EXPECT_TRUE(host.view.entryEnabled[kEntryResume]);
  // The back key closed the first popup, so Quit is asked again. The log is cleared so that the
  // check for "stop" covers Yes alone.
  flow.onQuitButton();
  host.calls.clear();
  flow.onPopupYes();
  // No tick is needed here: a button changes the scene at once, unlike the emulator events.
  EXPECT_EQ(host.scenes, (std::vector<InGameScene>{InGameScene::MainMenu}));
  EXPECT_FALSE(host.called("stop")) << "a plain quit does not stop the emulator here";
  EXPECT_FALSE(flow.menuBuilt());
}

TEST_F(FlowFixture, TheWaitPopupAndItsDisconnectConfirmation) {
  flow.emuShowWait(true, 0);  // before the menu is built
  EXPECT_FALSE(flow.waitShown());
  startPlaying();
  flow.emuShowWait(true, 0);
  EXPECT_TRUE(flow.popupShown());
  EXPECT_TRUE(flow.waitPopup());
  EXPECT_STREQ(host.view.popupTitleKey, "title_wait");
  EXPECT_EQ(host.view.selected, kEntryDisconnect);
  EXPECT_TRUE(host.view.disconnectVisible);
  EXPECT_FALSE(host.view.yesNoVisible);
  EXPECT_FALSE(host.view.contentVisible);
  EXPECT_FALSE(host.view.menuVisible);
  EXPECT_TRUE(host.visible);
  EXPECT_TRUE(host.called("clearInputs"));
  EXPECT_TRUE(host.called("deactivate"));
  // With 0 as the second argument the wait clears and deactivates the input but does not pause the
  // game. The next test passes 1, which does pause it.
  EXPECT_FALSE(host.called("pauseGame"));
  host.calls.clear();
  flow.keyBackClicked();  // nothing in the waiting popup
  EXPECT_TRUE(host.calls.empty());
  // Disconnect turns the waiting popup into a yes/no question. No leads back to the waiting popup
  // instead of closing it, because the wait itself is not over.
  flow.onDisconnectButton();
  EXPECT_FALSE(flow.waitPopup());
  EXPECT_EQ(host.view.selected, kEntryNo);
  EXPECT_FALSE(host.view.contentVisible);
  flow.onPopupNo();
  EXPECT_TRUE(flow.waitPopup());
  EXPECT_EQ(host.view.selected, kEntryDisconnect);
  // With no menu behind it, the end of the wait hides the host and activates the game again. There
  // is no "resumeGame", as this wait did not call "pauseGame".
  flow.emuShowWait(false, 0);
  EXPECT_FALSE(flow.popupShown());
  EXPECT_FALSE(host.visible);
  EXPECT_TRUE(host.called("activate"));
  EXPECT_FALSE(host.called("resumeGame"));
}

TEST_F(FlowFixture, APeerThatLeftPausesAndTheDisconnectStopsTheGame) {
  startPlaying();
  flow.emuShowWait(true, 1);
  EXPECT_STREQ(host.view.popupTitleKey, "title_other_disconnected");
  EXPECT_TRUE(host.called("pauseGame"));
  flow.onDisconnectButton();
  // Yes depends on how the question was reached: after Quit it only leaves for the main menu,
  // after Disconnect it also pauses the audio and stops the host.
  flow.onPopupYes();
  EXPECT_TRUE(host.called("pauseAudio"));
  EXPECT_TRUE(host.called("stop"));
  EXPECT_EQ(host.scenes, (std::vector<InGameScene>{InGameScene::MainMenu}));
}

TEST_F(FlowFixture, AWaitWhileThePauseMenuIsOpenKeepsTheMenu) {
  startPlaying();
  pauseIntoMenu();
  flow.emuShowWait(true, 0);
  EXPECT_TRUE(flow.waitPopup());
  EXPECT_TRUE(flow.menuShown());
  // During play the same call hides the host and activates the game. Here the menu was open before
  // the wait, so its content and input must come back, and unpausing is left to the Resume button.
  flow.emuShowWait(false, 0);
  EXPECT_FALSE(flow.popupShown());
  EXPECT_TRUE(flow.menuShown());
  EXPECT_TRUE(host.visible);
  EXPECT_TRUE(host.input) << "the menu still takes input";
  EXPECT_TRUE(host.running);
  EXPECT_TRUE(host.view.menuVisible);
  EXPECT_TRUE(host.view.contentVisible);
  EXPECT_FALSE(host.called("activate")) << "the game stays paused";
  EXPECT_FALSE(host.called("resumeGame"));
  flow.onResumeButton();
  EXPECT_TRUE(host.called("unpausePeerAndWait"));
}

TEST_F(FlowFixture, AHideWaitClosesOnlyWhatItsShowOpened) {
  startPlaying();
  pauseIntoMenu();
  flow.onQuitButton();  // a confirmation is open: the wait leaves it alone
  flow.emuShowWait(true, 0);
  EXPECT_FALSE(flow.waitPopup());
  // This hide arrives although its show opened nothing. If it closed whatever popup is open, the
  // quit question would vanish unanswered.
  flow.emuShowWait(false, 0);
  EXPECT_TRUE(flow.popupShown());
  EXPECT_TRUE(flow.menuShown());
  EXPECT_STREQ(host.view.popupTitleKey, "confirm_title");
}

TEST_F(FlowFixture, APauseReplacesTheWaitPopupWithTheMenu) {
  startPlaying();
  flow.emuShowWait(true, 0);
  // The pause takes over from the wait: the tick opens the menu and drops the popup. The later
  // hide must then not hide the host, or the menu would go with it.
  flow.emuPause();
  host.tick();
  EXPECT_TRUE(flow.menuShown());
  EXPECT_FALSE(flow.popupShown());
  flow.emuShowWait(false, 0);  // nothing left to close
  EXPECT_TRUE(flow.menuShown());
  EXPECT_TRUE(host.visible);
}

TEST_F(FlowFixture, AnOnlineMatchOffersNeitherKeyConfigurationNorVideoOptions) {
  for (bool online : {false, true}) {
    SCOPED_TRACE(online);
    ingametest::Scene scene;
    Host &h = scene.host;
    InGameFlow &fl = scene.flow;
    h.online = online;
    fl.init();
    h.tick();
    fl.emuPause();
    h.tick();
    EXPECT_EQ(h.view.entryEnabled[kEntryKeyConfig], !online);
    EXPECT_EQ(h.view.entryVisible[kEntryKeyConfig], !online);
    EXPECT_EQ(h.view.entryEnabled[kEntryVideoOptions], !online);
    EXPECT_EQ(h.view.entryVisible[kEntryVideoOptions], !online);
    EXPECT_TRUE(h.view.entryVisible[kEntryResume]);
    EXPECT_FALSE(h.view.entryVisible[kEntryExtra]);
    // The handlers are called directly, so the online row shows that they refuse by themselves,
    // not just because their entries are hidden. Offline, the first call leaves the scene and the
    // second adds no other.
    fl.onKeyConfigButton();
    fl.onVideoOptionsButton();
    if (online) {
      EXPECT_TRUE(h.scenes.empty());
      EXPECT_TRUE(fl.menuShown());
    } else {
      EXPECT_EQ(h.scenes, (std::vector<InGameScene>{InGameScene::KeyConfiguration}));
      EXPECT_TRUE(h.store.bools["comeFromEmuScene"]);
    }
  }
}

TEST_F(FlowFixture, VideoOptionsLeaveWithTheirHandOverFlags) {
  startPlaying();
  pauseIntoMenu();
  // Set beforehand, so that the check below shows that leaving resets it.
  host.store.bools["popupVideo"] = true;
  flow.onVideoOptionsButton();
  EXPECT_EQ(host.scenes, (std::vector<InGameScene>{InGameScene::VideoOptions}));
  EXPECT_FALSE(host.store.bools["popupVideo"]);
  EXPECT_FALSE(host.store.bools["changeRes"]);
  EXPECT_TRUE(host.store.bools["comeFromEmuScene"]);
  EXPECT_GT(host.flushes, 0);
  EXPECT_FALSE(flow.menuShown());
}

TEST_F(FlowFixture, AchievementEventsAreHandledInOnePassWhenTheLayerNextRuns) {
  startPlaying();
  flow.emuAchievement(2);
  flow.emuAchievement(6);
  flow.emuAchievement(77);
  // Three events share one task: the later two are added to the batch that is already waiting.
  EXPECT_EQ(host.scheduled, (std::vector<InGameTask>{InGameTask::ProcessAchievementEvents}));
  host.tick();
  EXPECT_TRUE(host.unlocked.empty()) << "the layer is out of the running state while the game runs";
  flow.emuGameOver();  // enters the layer: the events and the game over go in the next tick
  host.tick();
  // Events 2 and 6 give achievements 4 and 28 in the order they came, and 77 adds none.
  EXPECT_EQ(host.unlocked, (std::vector<int>{4, 28}));
  EXPECT_TRUE(missions.isUnlocked(2));
  EXPECT_EQ(host.scenes, (std::vector<InGameScene>{InGameScene::MainMenu}));
}

TEST_F(FlowFixture, ExitAndLobbyErrorDuringPlayStillReachTheMainMenu) {
  for (void (InGameFlow::*event)() : {&InGameFlow::emuExit, &InGameFlow::emuLobbyError}) {
    ingametest::Scene scene;
    Host &h = scene.host;
    InGameFlow &fl = scene.flow;
    fl.init();
    h.tick();
    // States the premise: during play the host is not in the running state, so a scheduled task
    // would wait. The event has to enter it, or the tick would run nothing and the scene would not
    // change.
    ASSERT_FALSE(h.running);
    (fl.*event)();
    h.tick();
    EXPECT_EQ(h.scenes, (std::vector<InGameScene>{InGameScene::MainMenu}));
  }
}

TEST_F(FlowFixture, ScoresAndTheOnlineStartUnlockTheirAchievements) {
  startPlaying();
  // With the menu open the host is in the running state, so the tick below can run scheduled
  // tasks.
  pauseIntoMenu();
  flow.emuHighScore(0x100000000LL + 200000, 1);  // the low 32 bits count
  EXPECT_EQ(flow.keptScore(), 200000);
  host.tick();
  EXPECT_EQ(host.unlocked, (std::vector<int>{8, 9}));
  host.unlocked.clear();
  host.online = true;
  // Achievement 11 is there straight after the call, without a tick, and the offline start below
  // shows that it depends on being online.
  flow.emuStart();
  EXPECT_TRUE(host.called("startStage"));
  EXPECT_EQ(host.unlocked, (std::vector<int>{11}));
  host.unlocked.clear();
  host.online = false;
  flow.emuStart();
  EXPECT_TRUE(host.unlocked.empty());
}

}  // namespace
