/*
 * Connects the in-game menu logic in flow_ with the engine: scene events are passed to flow_, and
 * small methods carry out actions on the GameManager, the audio, the network session, the high
 * scores and the director. A subclass supplies the nodes through buildMenuNodes. Work that has to
 * wait for the next tick goes through scheduleTask, with one selector per InGameTask. While
 * registered, the layer is also the global currentEventHandler, and it must take itself out before
 * it goes away.
 */
#include "game/scene/CommonEmuScene.h"

#include <GLES2/gl2.h>

#include "Cocos2DX/common/FileOperation.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "Emulator/AudioSystem.h"
#include "Emulator/EmulatorBase.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "Emulator/NetSession.h"
#include "Emulator/P2PChannel.h"
#include "game/SceneFactory.h"
#include "game/scene/CCGameLayer.h"
#include "game/scene/InGameScenes.h"
#include "online/Achievement.h"
#include "online/GalaxyManager.h"

USING_NS_CC;

namespace {

// The result is null without a running scene, without a child under the tag, or when that child is
// of another type, so callers must test it.
CCGameLayer *runningGameLayer() {
  CCScene *scene = CCDirector::sharedDirector()->getRunningScene();
  return scene ? dynamic_cast<CCGameLayer *>(scene->getChildByTag(CCGameLayer::kTag)) : nullptr;
}

}  // namespace

CommonEmuScene::CommonEmuScene() : flow_(*this, missionUnlocks()) {}

CommonEmuScene::~CommonEmuScene() {
  // Clears the global only if it still points here; another scene may have registered itself in
  // the meantime, and its entry must survive.
  if (currentEventHandler.load() == static_cast<EventHandler *>(this)) currentEventHandler = nullptr;
}

bool CommonEmuScene::init() {
  CCTextureCache::sharedTextureCache()->removeUnusedTextures();
  // The music plays on only when comeFromEmuScene is set; a missing setting counts as false and
  // stops it.
  if (!settings_.getBool("comeFromEmuScene", false)) ::stopMusic();
  if (!CCLayer::init()) return false;
  setKeypadEnabled(true);
  // The nodes come before flow_.init, since a view shown by the flow needs them. If building
  // fails, the flow is never started.
  if (!buildMenuNodes()) return false;
  flow_.init();
  return true;
}

void CommonEmuScene::onEnter() {
  BKCCLayer<CommonEmuScene>::onEnter();
  flow_.onEnter();
}

void CommonEmuScene::onEnterTransitionDidFinish() {
  CCLayer::onEnterTransitionDidFinish();
  flow_.onEnterTransitionDidFinish();
}

void CommonEmuScene::onExit() {
  // The flow leaves first, while the node is still running; CCLayer::onExit then pauses its
  // schedules.
  flow_.onExit();
  // A scene that has been left can still be retained elsewhere, so it stops receiving events here
  // and not only in the destructor.
  if (currentEventHandler.load() == static_cast<EventHandler *>(this)) currentEventHandler = nullptr;
  CCLayer::onExit();
}

std::string CommonEmuScene::localized(const char *key) { return StringsLoader::getInstance()->getString(key); }

// The scheduler tells a node's callbacks apart by selector, so each task needs one of its own. A
// new task without a case here would yield a null selector.
SEL_SCHEDULE CommonEmuScene::selectorOf(InGameTask task) {
  switch (task) {
    case InGameTask::StartEmulation: return schedule_selector(CommonEmuScene::runStartEmulation);
    case InGameTask::ShowInGameMenu: return schedule_selector(CommonEmuScene::runShowInGameMenu);
    case InGameTask::AfterGameOver: return schedule_selector(CommonEmuScene::runAfterGameOver);
    case InGameTask::QuitToMainMenu: return schedule_selector(CommonEmuScene::runQuitToMainMenu);
    case InGameTask::ProcessAchievementEvents: return schedule_selector(CommonEmuScene::runProcessAchievementEvents);
    case InGameTask::CheckHighScoreAchievements:
      return schedule_selector(CommonEmuScene::runCheckHighScoreAchievements);
  }
  return nullptr;
}

void CommonEmuScene::scheduleTask(InGameTask task) {
  // One pending run per task: a second request before the tick keeps one.
  const SEL_SCHEDULE sel = selectorOf(task);
  CCNode::unschedule(sel);
  // A delay of 0 means the next tick and not this call, so a task that replaces the scene runs
  // after its requester has returned.
  CCNode::scheduleOnce(sel, 0.0f);
}

void CommonEmuScene::unscheduleTask(InGameTask task) { CCNode::unschedule(selectorOf(task)); }

void CommonEmuScene::setKeypadAndKeyboard(bool on) {
  setKeypadEnabled(on);
  setKeyboardEnabled(on);
}

void CommonEmuScene::restoreBlendState() {
  // These are the values CCGameLayer::saveBlendState stored. The defaults match OpenGL's initial
  // state: blending off, GL_ONE, GL_ZERO.
  const bool enabled = settings_.getBool("blendEnabled", false);
  const int source = settings_.getInt("blendSource", GL_ONE);
  const int dest = settings_.getInt("blendDest", GL_ZERO);
  if (!CCDirector::sharedDirector()->hasGLContext()) return;
  if (enabled)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  glBlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(dest));
}

void CommonEmuScene::registerEventHandler() { currentEventHandler = static_cast<EventHandler *>(this); }

void CommonEmuScene::replaceScene(InGameScene scene) {
  CCScene *next = nullptr;
  switch (scene) {
    case InGameScene::MainMenu: next = SceneFactory::createScene(kSceneMainMenu); break;
    case InGameScene::VideoOptions: next = SceneFactory::createScene(kSceneVideoOptions); break;
    case InGameScene::Leaderboard: next = makeInGameScene(InGameScene::Leaderboard); break;
    case InGameScene::KeyConfiguration: next = makeInGameScene(InGameScene::KeyConfiguration); break;
  }
  // A scene that could not be made falls back to the main menu. If the main menu itself fails, it
  // is not tried twice and the present scene stays.
  if (!next && scene != InGameScene::MainMenu) next = SceneFactory::createScene(kSceneMainMenu);
  if (next) CCDirector::sharedDirector()->replaceScene(next);
}

void CommonEmuScene::playSound(MenuSound sound) {
  menusound::play(sound == MenuSound::Select ? menusound::kSelect : menusound::kPreselect);
}

// The leading :: calls the free functions; without it these three methods would call themselves
// without end.
void CommonEmuScene::attachGameLayer() { ::attachGameLayer(); }
void CommonEmuScene::pauseGameLayer() { ::pauseGameLayer(); }
void CommonEmuScene::resumeGameLayer() { ::resumeGameLayer(); }

void CommonEmuScene::activateGameLayer(bool on) {
  if (CCGameLayer *layer = runningGameLayer()) layer->activate(on);
}

void CommonEmuScene::stopGame() { GameManager::getInstance().stop(true); }

void CommonEmuScene::startStage() {
  // playerCharacters is read by player number, 1 and 2, whereas inputWords counts the players from
  // 0.
  GameManager::getInstance().startStage(matchStage.load(), playerCharacters[1].load(), playerCharacters[2].load(),
                                        matchDifficulty.load(), startOption.load());
}

int CommonEmuScene::recordedDifficulty() { return matchDifficulty.load(); }
void CommonEmuScene::pauseGame() { GameManager::getInstance().pause(); }
void CommonEmuScene::resumeGame() { GameManager::getInstance().resume(); }

void CommonEmuScene::pauseEmulatorAudio() {
  if (EmulatorBase *emu = GameManager::getInstance().emulator) emu->pauseAudio();
}

void CommonEmuScene::clearPlayerInputs() {
  GameManager &gm = GameManager::getInstance();
  // Drops the buttons still held for both players, so that none of them carries over into the game
  // afterwards.
  gm.inputWords[0] = 0;
  gm.inputWords[1] = 0;
}

void CommonEmuScene::setEmulatorVolumePercent(int percent) { audioSystem().setVolume(percent); }

void CommonEmuScene::setMixerVolume(int volume) {
  AudioSystem<short> &audio = audioSystem();
  // With the device closed the volume is not remembered here, so it has to be set again once the
  // device is open.
  if (!audio.isDeviceOpen()) return;
  audio.setMusicVolume(volume);
  audio.setEffectsVolume(volume);
}

void CommonEmuScene::postUnpausePeerAndWait() { EmulatorUnpausePeerCmd::postAndWait(); }
void CommonEmuScene::postLeaveCurrentLobby() { EmulatorGalaxyLeaveCurrentLobbyCmd::post(); }

void CommonEmuScene::endOnlineMatch() {
  NetSession &session = NetSession::getInstance();
  if (!session.hasSession()) return;
  // The message must go out before close() shuts the channel it travels on. Its length of 4 covers
  // the letters without the terminating zero.
  P2PChannel::getInstance().sendReliable("quit", 4);
  P2PChannel::getInstance().close();
  session.endSession(false, false);
}

bool CommonEmuScene::onlineMatch() { return isOnlineMatch(); }

std::array<int32_t, 8> CommonEmuScene::readHighScores() {
  // Reloads the file first, so the copy holds the saved scores and not what an earlier read left
  // in FileOperation::highScores.
  FileOperation::readHighScores();
  std::array<int32_t, 8> scores{};
  for (size_t i = 0; i < scores.size(); ++i) scores[i] = FileOperation::highScores[i];
  return scores;
}

void CommonEmuScene::saveHighScore(int32_t score, int index) { FileOperation::saveHighScore(score, index); }
bool CommonEmuScene::loggedOn() { return GalaxyManager::getInstance().loggedOn.load(); }
void CommonEmuScene::unlockAchievement(int index) { ::unlockAchievement(index); }
