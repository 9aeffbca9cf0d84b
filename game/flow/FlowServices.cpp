#include "game/flow/FlowServices.h"

#include "Cocos2DX/common/AppDelegate.h"
#include "Cocos2DX/common/DisplayModeManager.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Emulator/AudioSystem.h"
#include "Emulator/EmulatorCommands.h"
#include "Emulator/GameManager.h"
#include "Emulator/TavrilEmulator.h"
#include "game/SceneFactory.h"
#include "game/StandInScreen.h"
#include "online/GalaxyManager.h"

USING_NS_CC;

void FlowServices::startSinglePlayer() { EmulatorStartSinglePlayerCmd::post(); }
void FlowServices::stageSelect(int stage) { EmulatorStageSelectCmd::post(stage); }
void FlowServices::setDifficulty(int difficulty) { EmulatorSetDifficultyCmd::post(difficulty); }
void FlowServices::setCredits(int credits) { EmulatorSetNbCreditsCmd::post(credits); }
void FlowServices::characterSelect(int character, uint8_t flag, bool localOnly, int player) {
  EmulatorCharacterSelectCmd::post(character, flag, localOnly, player);
}
void FlowServices::cleanDisconnect() { EmulatorCleanDisconnectCmd::post(); }
void FlowServices::processNetworkEvents() { EmulatorProcessNetworkEventsCmd::post(); }
void FlowServices::bootEmulator() {
  // The manager (and so its thread) exists first: a blocking post with no
  // thread to run it would never return.
  GameManager::getInstance();
  EmulatorBootCmd::post(new TavrilEmulator(), "brkvey");
}
bool FlowServices::onlineMatch() { return isOnlineMatch(); }

void FlowServices::setAutofire(int playerIndex, bool on) {
  GameManager::getInstance().setAutofire(PlayerIndex(playerIndex), autofireFrom(on));
}
int FlowServices::scanlineMode() { return GameManager::getInstance().scanlineMode; }
void FlowServices::setScanlineMode(int mode) { GameManager::getInstance().setScanlineMode(mode); }
void FlowServices::setAspectMode(int mode) {
  GameManager &gm = GameManager::getInstance();
  // The field is assigned directly, so the changed flag has to be raised here as well.
  gm.aspectMode = mode;
  gm.pictureSettingsChanged = true;
}
bool FlowServices::filtering() { return GameManager::getInstance().filtering; }
void FlowServices::setFiltering(bool on) {
  GameManager &gm = GameManager::getInstance();
  gm.setFiltering(on);
  gm.pictureSettingsChanged = true;
}
// One step feeds two scales: step 7 gives the emulator 70, and music and sounds 0.7. The step is
// not clamped, so the caller must keep it within 0 to 10.
void FlowServices::applyVolume(int step) {
  audioSystem().setVolume(step * 10);
  setMusicVolume(static_cast<float>(step) * 0.1f);
  setSoundVolume(static_cast<float>(step) * 0.1f);
}

void FlowServices::startOnlineService() { GalaxyManager::getInstance().initialize(); }
bool FlowServices::onlineInitialised() { return GalaxyManager::getInstance().initialised.load(); }
uint64_t FlowServices::currentLobby() { return GalaxyManager::getInstance().currentLobby.load(); }
void FlowServices::leaveLobbyAndWait() { GalaxyManager::getInstance().leaveAndWait(); }
void FlowServices::shutdownOnlineService() { GalaxyManager::getInstance().shutdown(); }
std::string FlowServices::invitationText() { return GalaxyManager::getInstance().invitationText(); }

bool FlowServices::isKeyDown(int virtualKey) {
  DisplayBackend *backend = DisplayModeManager::getInstance().getBackend();
  // With no display backend the key counts as not pressed.
  return backend && backend->isKeyDown(virtualKey);
}
void FlowServices::quitApplication() {
  // The application's own quit() is preferred. When the shared application is not an AppDelegate,
  // the director is ended and the settings are flushed here instead.
  if (auto *app = dynamic_cast<AppDelegate *>(CCApplication::sharedApplication())) {
    app->quit();
    return;
  }
  CCDirector::sharedDirector()->end();
  CCUserDefault::sharedUserDefault()->flush();
}

namespace {
FlowServices gDefaultServices;
// Never null: it starts at the default and setFlowServices() turns null back into the default,
// which is why flowServices() can dereference it unchecked.
FlowServices *gServices = &gDefaultServices;

CCScene *orStandIn(CCScene *(*make)(), const char *name) {
  return make ? make() : SceneFactory::wrap(StandInScreen::create(name));
}
}  // namespace

FlowServices &flowServices() { return *gServices; }
// Only the pointer is kept and nothing is deleted, so the caller owns the object and must restore
// the default before destroying it.
void setFlowServices(FlowServices *services) { gServices = services ? services : &gDefaultServices; }

// Each call returns the same table, created on first use with empty slots. Assigning a function
// through the reference changes what the matching scene function below returns from then on.
DirectScreens &directScreens() {
  static DirectScreens screens;
  return screens;
}
CCScene *gallerySceneOrStandIn() { return orStandIn(directScreens().gallery, "BKVGallery"); }
CCScene *leaderboardSceneOrStandIn() { return orStandIn(directScreens().leaderboard, "BKVLeaderboard"); }
CCScene *multiplayerSelectSceneOrStandIn() {
  return orStandIn(directScreens().multiplayerSelect, "BKVMultiplayerSelect");
}
CCScene *partySceneOrStandIn() { return orStandIn(directScreens().party, "BKVMultiplayerParty"); }
