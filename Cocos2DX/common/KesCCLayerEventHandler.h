#pragma once

#include "Cocos2DX/common/KesCCLayer.h"
#include "Emulator/EmuEvent.h"

// A screen layer that hears the emulator's events while it is on stage: it
// registers as the current event handler on entering and unregisters on
// leaving (unless another screen has registered since). Default reactions:
// an online match's connection starts the two-player flow, the exit event
// goes back to the main menu.
class KesCCLayerEventHandler : public KesCCLayer, public EventHandler, public EmulatorEventHandler {
 public:
  KesCCLayerEventHandler() = default;

  virtual void startAsFirstPlayer();
  virtual void startAsSecondPlayer();
  virtual void emuConnect(const EmulatorConnectEvent &event);
  virtual void emuExit(const EmulatorExitEvent &event);

  // Dispatches an emulator event to the typed operations below; other
  // events are ignored.
  void handle(EmuEvent *event) override;

  void handle(const EmulatorStartEvent &) override {}
  void handle(const EmulatorEndIntroEvent &) override {}
  void handle(const EmulatorEndHowToPlayEvent &) override {}
  void handle(const EmulatorExitEvent &event) override { emuExit(event); }
  void handle(const EmulatorGameOverEvent &) override {}
  void handle(const EmulatorHighScoreEvent &) override {}
  void handle(const EmulatorPauseEvent &) override {}
  void handle(const EmulatorConnectEvent &event) override { emuConnect(event); }
  void handle(const EmulatorLobbyErrorEvent &) override {}
  void handle(const EmulatorAchievementEvent &) override {}
  void handle(const EmulatorAchievementProgressEvent &) override {}
  void handle(const EmulatorCloseP2PEvent &) override {}
  void handle(const EmulatorShowWaitEvent &) override {}

  void onEnter() override;
  void onExit() override;

  bool isRegistered() const;
};
