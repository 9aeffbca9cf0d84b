/*
 * Keeps currentEventHandler pointing at a screen between its onEnter and onExit, and turns
 * emulator events into scene changes. An event comes in through handle(EmuEvent *), which has it
 * call back the matching typed handle overload. The connect and exit overloads forward to
 * emuConnect and emuExit, which subclasses may override.
 */
#include "Cocos2DX/common/KesCCLayerEventHandler.h"

#include "Cocos2DX/common/SceneChange.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Emulator/EmulatorCommands.h"
#include "game/SceneFactory.h"

USING_NS_CC;

void KesCCLayerEventHandler::handle(EmuEvent *event) {
  // An event of another family, or a null one, casts to null and is dropped.
  if (auto *e = dynamic_cast<HandledBy<EmulatorEventHandler> *>(event)) {
    e->accept(static_cast<EmulatorEventHandler &>(*this));
  }
}

bool KesCCLayerEventHandler::isRegistered() const {
  return currentEventHandler.load() == static_cast<const EventHandler *>(this);
}

void KesCCLayerEventHandler::onEnter() {
  KesCCLayer::onEnter();
  currentEventHandler = static_cast<EventHandler *>(this);
}

void KesCCLayerEventHandler::onExit() {
  EventHandler *self = static_cast<EventHandler *>(this);
  // A screen that entered before this one left has already stored itself; the exchange then fails
  // and leaves that registration alone. A failed exchange also overwrites self.
  currentEventHandler.compare_exchange_strong(self, nullptr);
  KesCCLayer::onExit();  // which disables the layer
}

void KesCCLayerEventHandler::startAsFirstPlayer() {
  CCUserDefault::sharedUserDefault()->setBoolForKey("isFirstPlayer", true);
  menusound::stopMusic();
  changeScene(this, [] { return SceneFactory::createScene(kSceneSelectMode); }, SceneChangeMode::Replace,
              SceneTransition::None);
}

void KesCCLayerEventHandler::startAsSecondPlayer() {
  CCUserDefault::sharedUserDefault()->setBoolForKey("isFirstPlayer", false);
  menusound::stopMusic();
  // The screen stays underneath: the player-select screen's back pops to it.
  changeScene(this, [] { return SceneFactory::createScene(kScenePlayerSelect); }, SceneChangeMode::Push,
              SceneTransition::None);
}

void KesCCLayerEventHandler::emuConnect(const EmulatorConnectEvent &event) {
  EmulatorStartGuestMultiPlayerCmd::post();
  // Any number other than 1 takes the second player's path.
  if (event.localPlayer == 1) {
    startAsFirstPlayer();
  } else {
    startAsSecondPlayer();
  }
}

void KesCCLayerEventHandler::emuExit(const EmulatorExitEvent &) {
  changeScene(this, [] { return SceneFactory::createScene(kSceneMainMenu); }, SceneChangeMode::Replace,
              SceneTransition::None);
}
