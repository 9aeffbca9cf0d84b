#pragma once

#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Emulator/EmuEvent.h"

// Base of the menu screens that stay reachable while an online match is set
// up: the current emulator-event handler while shown, and back to the main
// menu on the next tick when the runtime reports an exit.
class GenericMPScene : public BKCCLayerBase, public EmulatorHandler {
 public:
  ~GenericMPScene() override;

  bool init() override;
  void onExit() override;

  const char *name() const override { return "GenericMPScene"; }
  void emuExit() override;
  void goToMainMenu(float dt);

  bool isRegistered() const;

 protected:
  void registerAsHandler();
  void clearRegistration();
};
