#include "online/screens/OnlineScreens.h"

#include "cocos2d.h"
#include "Cocos2DX/common/SceneChange.h"
#include "Emulator/GameManager.h"
#include "game/SceneFactory.h"
#include "game/scene/CommonEmuScene.h"
#include "game/flow/FlowServices.h"
#include "online/GalaxyManager.h"
#include "online/screens/BKVMultiplayerLobby.h"
#include "online/screens/BKVMultiplayerParty.h"
#include "online/screens/BKVMultiplayerSelect.h"

USING_NS_CC;

namespace onlinescreens {

galaxy::api::IGalaxy *service() {
  GalaxyManager &gm = GalaxyManager::getInstance();
  return gm.initialised.load() ? gm.service() : nullptr;
}

galaxy::api::IMatchmaking *matchmaking() {
  galaxy::api::IGalaxy *g = service();
  return g ? g->GetMatchmaking() : nullptr;
}

void readLastError() {
  if (galaxy::api::IErrorManager *e = galaxy::api::GalaxyFactory::GetErrorManager()) (void)e->GetLastError();
}

void UiHandOver::post(std::function<void()> work) {
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  CCUIThreadQueue::sharedQueue()->post([alive, work = std::move(work)] {
    if (alive->load()) work();
  });
}

namespace {
CCScene *partyScene() { return sceneOf<BKVMultiplayerParty>(); }
CCScene *lobbyScene() { return sceneOf<BKVMultiplayerLobby>(); }
CCScene *selectScene() { return sceneOf<BKVMultiplayerSelect>(); }
}  // namespace

void registerOnlineScreens() {
  SceneFactory::setMaker(kSceneParty, &partyScene);
  SceneFactory::setMaker(kSceneLobbyBrowser, &lobbyScene);
  directScreens().multiplayerSelect = &selectScene;
  directScreens().party = &partyScene;
  // A game-join request moves whatever runs to the party screen, on the UI
  // thread's next frame (the manager posts it there).
  GalaxyManager::getInstance().setPartySceneLauncher([] {
    // A game in progress stops running before its scene goes.
    if (dynamic_cast<CommonEmuScene *>(currentEventHandler.load())) {
      GameManager &game = GameManager::getInstance();
      if (!game.paused.load()) game.pause();
    }
    if (CCScene *scene = partyScene()) showScene(scene, SceneChangeMode::Replace, SceneTransition::None);
  });
}

}  // namespace onlinescreens
