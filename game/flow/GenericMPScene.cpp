/*
 * Keeps a menu screen registered as the current emulator event handler from init() until it exits
 * or is destroyed, and turns an emulator exit into a scheduled return to the main menu.
 */
#include "game/flow/GenericMPScene.h"

#include "game/SceneId.h"
#include "game/flow/FlowParts.h"

USING_NS_CC;

GenericMPScene::~GenericMPScene() { clearRegistration(); }

bool GenericMPScene::init() {
  registerAsHandler();
  return true;
}

void GenericMPScene::registerAsHandler() { currentEventHandler.store(static_cast<EventHandler *>(this)); }

void GenericMPScene::clearRegistration() {
  EventHandler *mine = static_cast<EventHandler *>(this);
  // Clears the slot only while it still holds this screen. If the next screen has registered
  // before this one exits, the exchange fails and the newer handler stays in place.
  currentEventHandler.compare_exchange_strong(mine, nullptr);
}

bool GenericMPScene::isRegistered() const {
  return currentEventHandler.load() == static_cast<const EventHandler *>(this);
}

void GenericMPScene::onExit() {
  BKCCLayerBase::onExit();  // input off, then the engine's exit
  clearRegistration();
}

void GenericMPScene::emuExit() {
  // The scene changes on the next tick, never inside the event dispatch.
  schedule(schedule_selector(GenericMPScene::goToMainMenu), 0, 0, 0);
}

void GenericMPScene::goToMainMenu(float) {
  unschedule(schedule_selector(GenericMPScene::goToMainMenu));
  flow::setBool("isFirstLaunch", true);
  flow::leaveTo(this, kSceneMainMenu, SceneTransition::None);
}
