/*
 * Gives the online screens one gate to the service, shared builders for labels and notices, a way
 * to run listener work on the UI thread, and the hooks that make the screens reachable. The
 * service and matchmaking getters answer null until the manager is initialised, so callers test
 * the result at each use. Registration hands the same maker functions to the scene factory and the
 * direct routes, and gives the manager a launcher that brings up the party screen.
 */
#include "online/screens/OnlineScreens.h"

#include "cocos2d.h"
#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/SceneChange.h"
#include "Emulator/GameManager.h"
#include "game/SceneFactory.h"
#include "game/scene/CommonEmuScene.h"
#include "game/flow/FlowParts.h"
#include "game/flow/FlowServices.h"
#include "online/GalaxyManager.h"
#include "online/screens/BKVMultiplayerLobby.h"
#include "online/screens/BKVMultiplayerParty.h"
#include "online/screens/BKVMultiplayerSelect.h"
#include "online/screens/OnlineText.h"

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

void readLastError() { GalaxyManager::getInstance().readError(); }

void fitLabel(CCLabelTTF *label, const std::string &text, float width) {
  if (!label) return;
  // Each candidate is measured by setting it on the label itself, so the width comes from the
  // label's own font and size.
  const std::string shown = onlinetext::fitToWidth(text, width, [label](const std::string &s) {
    label->setString(s.c_str());
    return label->getContentSize().width;
  });
  // The label may still hold an earlier candidate: an empty text is never measured, and neither is
  // a bare "..." left after the last character is cut. The result is therefore set once more.
  label->setString(shown.c_str());
}

BKMenuItemLabelButton *addLabelButton(BKCCLayerBase *layer, const char *image, const char *key, float x, float y,
                                      SEL_MenuHandler selector) {
  BKMenuItemLabelButton *b = layer->createLabelButton(image, key, ccp(x, y), flow::labelFont(),
                                                      static_cast<float>(fontSizeNormal() - 8), selector, true, 1);
  if (b && b->getBackgroundItem()) b->getBackgroundItem()->setPosition(flow::at(layer, x, y - 2));
  return b;
}

BKMenuItemLabelButton *addNotice(BKCCLayerBase *layer, const char *image, const char *key, float y) {
  CCMenu *menu = layer->menu();
  // The layer has no menu during the call, which keeps the notice out of it; the menu is put back
  // before the null test, so a failed creation does not leave the layer without one.
  layer->setMenu(nullptr);
  BKMenuItemLabelButton *b = layer->createLabelButton(image, key, ccp(512, y), flow::labelFont(),
                                                      static_cast<float>(fontSizeNormal() - 4), nullptr, true, 6);
  layer->setMenu(menu);
  if (!b) return nullptr;
  if (CCMenuItemSprite *bg = b->getBackgroundItem()) layer->background()->addChild(bg, 6);
  layer->background()->addChild(b, 6);
  return b;
}

void UiHandOver::post(std::function<void()> work) {
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  // The queued closure shares the flag and does not touch this object, so it can outlive the
  // screen. The flag is tested when the work runs, not when it is posted; cancel() on the UI
  // thread therefore stops work that is already queued.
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
    // Without a scene the running one stays in place.
    if (CCScene *scene = partyScene()) showScene(scene, SceneChangeMode::Replace, SceneTransition::None);
  });
}

}  // namespace onlinescreens
