#pragma once

#include <functional>
#include <string>

#include "cocos2d.h"
#include "Cocos2DX/common/ControlsMapping.h"
#include "Cocos2DX/common/FocusMap.h"
#include "Cocos2DX/common/InputAction.h"
#include "Cocos2DX/common/KeepAwake.h"
#include "Cocos2DX/common/MenuInput.h"
#include "Cocos2DX/common/SDLJoystickHandler.h"
#include "Cocos2DX/common/DisplayModeManager.h"
#include "platform/cocos/visual/CCCreate.h"

class KesCCMenu;

// How the focus map highlights a node: through its menu item, when it is one.
struct FocusNodeOps {
  static void selected(cocos2d::CCNode *node);
  static void unselected(cocos2d::CCNode *node);
  static void activate(cocos2d::CCNode *node);
};

// The node's left, right, up and down neighbours (each may be null).
using FocusEntry = FocusEntryOf<cocos2d::CCNode>;

// The two-phase create of a screen class: construct, init(), autorelease;
// the object is deleted and null returned when init() fails.
template <class T>
T *createInitialised() {
  return cocos2d::ccCreate<T>([](T *layer) { return layer->init(); });
}

// Base layer of every screen but the splash screen: keyboard keys, pads and
// mouse buttons become the menu actions below, which screens override. Input
// is switched on when the scene has finished entering and off when it leaves.
class KesCCLayer : public cocos2d::CCLayerRGBA,
                   public cocos2d::CCKeyboardDelegate,
                   public KestroMouseDelegate,
                   public SDLJoystickHandler {
 public:
  KesCCLayer();
  ~KesCCLayer() override;

  bool init() override;
  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void onExit() override;
  void visit() override;

  // The overall input switch: keyboard and, unless inputs are locked, touch,
  // keypad, pads and mouse.
  virtual void setEnabled(bool on);
  bool isEnabled() const { return enabled_; }

  virtual void onDown();
  virtual void onUp();
  virtual void onLeft();
  virtual void onRight();
  virtual void onValidate();
  virtual void onLB();
  virtual void onRB();
  virtual void onStartButton();
  virtual void onPauseButton();
  virtual void onLobbyInvitationDuringParty();

  virtual bool isKeyboardEnabled();
  virtual void setKeyboardEnabled(bool on);
  virtual void onKey(int key, int message);
  virtual bool isMouseEnabled();
  virtual void setMouseEnabled(bool on);
  virtual bool isJoystickEnabled();
  virtual void setJoystickEnabled(bool on);
  virtual void onActionsDown(int actions);
  virtual void onActionsTriggered(int actions);
  virtual void onActions(int actions, int message);
  virtual void onJoystick(int index);

  virtual void addFocusEntry(cocos2d::CCNode *node, FocusEntry neighbours, bool focus);
  virtual void removeFocusEntry(cocos2d::CCNode *node);
  virtual bool setFocus(cocos2d::CCNode *node);
  virtual void moveFocus(cocos2d::CCNode *from, cocos2d::CCNode *to);

  // Engine delegates.
  void keyBackClicked() override;
  void keyDown(int key) override;
  void keyUp(int key) override;
  void mouseButtonsPressed(int mask) override;

  // Scheduled selectors: the pad pump (also the game layer's) and the
  // hot-plug check.
  void pumpJoysticks(float dt);
  void pollJoystickCount(float dt);

  // Helpers.
  cocos2d::CCLabelTTF *createLabel(const char *key);
  // False when the background image is missing (nothing is added).
  bool loadTapToStartBackground();
  // Adds the node to the background at z 1 (a KesCCMenu becomes the attached
  // menu); false and nothing added without a background or a node.
  bool addChildToBackground(cocos2d::CCNode *node);
  cocos2d::CCSprite *createImageSprite(float x, float y, const char *name);

  int lastInputPlayer() const { return lastInputPlayer_; }
  bool inputsLocked() const { return inputsLocked_; }
  void setInputsLocked(bool locked) { inputsLocked_ = locked; }
  KesCCMenu *attachedMenu() const { return attachedMenu_; }
  void setAttachedMenu(KesCCMenu *menu) { attachedMenu_ = menu; }
  cocos2d::CCNode *focusedNode() const { return focus_.focused(); }
  cocos2d::CCNode *tapToStartBackground() const { return backgroundNode_; }
  float backgroundContentWidth() const { return backgroundWidth_; }
  float backgroundContentHeight() const { return backgroundHeight_; }
  void setFontName(const std::string &name) { fontName_ = name; }
  void setFontSize(int size) { fontSize_ = size; }
  // Whether the keyboard delegate is registered at the dispatcher right now.
  bool keyboardDelegateRegistered() const { return keyboardRegistered_; }

  // The layer that receives the mouse now, or null.
  static KestroMouseDelegate *mouseListener();

  // The process-wide first-label flag of createLabel (tests reset it).
  static bool &firstLabelFlag();

 protected:
  void registerKeyboard(bool on);
  // Pad to actions with the button map a player's pad uses (the menu
  // mapping for onJoystick).
  void onJoystickWith(int index, const std::function<ControlsMapping::ActionMap(int)> &buttonsOf);
  // The local players the menus serve: the stored count limited to 1-2.
  static int localPlayers();

  bool inputsLocked_ = false;
  bool enabled_ = false;
  bool keyboardEnabled_ = false;
  bool mouseEnabled_ = false;
  bool joystickEnabled_ = false;
  int previousPadActions_ = 0;
  KeepAwake keepAwake_;
  FocusMap<cocos2d::CCNode, FocusNodeOps> focus_;
  int lastInputPlayer_ = -1;
  cocos2d::CCNode *backgroundNode_ = nullptr;
  float backgroundWidth_ = 0;
  float backgroundHeight_ = 0;
  KesCCMenu *attachedMenu_ = nullptr;
  std::string fontName_;
  int fontSize_ = 0;
  bool keyboardRegistered_ = false;
};
