/*
 * Turns keyboard, joystick and mouse input into menu operations that drive a focus graph and an
 * attached menu. Key releases arrive through onKey, while scheduled selectors poll the pads and
 * pass new presses to onActions; both end in the same handlers, such as onUp and onValidate.
 * setEnabled switches the inputs on after the enter transition and off on exit. The flags per
 * input record what is active, so that the exit and the destructor can undo it.
 */
#include "Cocos2DX/common/KesCCLayer.h"

#include <string>

#include "Cocos2DX/common/ControlsMapping.h"
#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesCCMenu.h"
#include "Cocos2DX/common/SettingsKeys.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/StringsLoader.h"

USING_NS_CC;

namespace {

void setMouseListener(KestroMouseDelegate *listener) { DisplayModeManager::getInstance().setMouseListener(listener); }

// Null for a node that is not a menu item; highlighting or activating such a node then does
// nothing.
CCMenuItem *asItem(CCNode *node) { return dynamic_cast<CCMenuItem *>(node); }

}  // namespace

void FocusNodeOps::selected(CCNode *node) {
  if (CCMenuItem *item = asItem(node)) item->selected();
}
void FocusNodeOps::unselected(CCNode *node) {
  if (CCMenuItem *item = asItem(node)) item->unselected();
}
void FocusNodeOps::activate(CCNode *node) {
  if (CCMenuItem *item = asItem(node)) item->activate();
}

KestroMouseDelegate *KesCCLayer::mouseListener() { return DisplayModeManager::getInstance().getMouseListener(); }

// One flag for the whole process, shared by all layers, so just one label takes the special path
// in createLabel.
bool &KesCCLayer::firstLabelFlag() {
  static bool first = true;
  return first;
}

KesCCLayer::KesCCLayer() = default;

// Covers a layer destroyed while still enabled, without relying on onExit. Calls made here reach
// this class's own versions, since any subclass part is already gone.
KesCCLayer::~KesCCLayer() {
  unscheduleAllSelectors();
  if (enabled_) {
    enabled_ = false;
    setKeyboardEnabled(false);
    if (!inputsLocked_) {
      setTouchEnabled(false);
      setKeypadEnabled(false);
      setJoystickEnabled(false);
      setMouseEnabled(false);
    }
  }
  // A layer that is not running ignores setMouseEnabled(false): never leave
  // the display manager pointing at a destroyed layer.
  if (KesCCLayer::mouseListener() == this) setMouseListener(nullptr);
  // Nor leave the keyboard dispatcher holding it (a layer can be disabled
  // with its keyboard on, where the switches above do nothing).
  if (keyboardRegistered_) registerKeyboard(false);
  // setJoystickEnabled(false) returns early when the layer is not running, so the selectors are
  // removed directly.
  if (joystickEnabled_) {
    CCScheduler *s = CCDirector::sharedDirector()->getScheduler();
    s->unscheduleSelector(schedule_selector(KesCCLayer::pumpJoysticks), this);
    s->unscheduleSelector(schedule_selector(KesCCLayer::pollJoystickCount), this);
    joystickEnabled_ = false;
  }
  // This also runs after setJoystickEnabled(false) has stopped the handler, or when it was never
  // started, so stop must tolerate an unmatched call.
  SDLJoystickHandler::stop();
}

bool KesCCLayer::init() {
  if (!CCLayerRGBA::init()) return false;
  setKeypadEnabled(true);
  return true;
}

void KesCCLayer::onEnter() {
  CCLayerRGBA::onEnter();
  // A keyboard switched on before the layer ran is registered now, as the
  // engine does for the keypad.
  if (keyboardEnabled_ && !keyboardRegistered_) registerKeyboard(true);
}

void KesCCLayer::onEnterTransitionDidFinish() {
  CCLayerRGBA::onEnterTransitionDidFinish();
  // The layer is running by now, which setMouseEnabled and setJoystickEnabled require.
  setEnabled(true);
}

void KesCCLayer::onExit() {
  // Must come before the base onExit, which clears the running state; after that the mouse and
  // joystick setters would ignore the call.
  setEnabled(false);
  // A keyboard left on (the layer was disabled with its keyboard on) stops
  // listening off stage; onEnter registers it again.
  if (keyboardRegistered_) registerKeyboard(false);
  CCLayerRGBA::onExit();
}

void KesCCLayer::visit() {
  // Drawing drives the keep-awake timer, so a layer that is not drawn does not nudge.
  keepAwake_.visit();
  CCNode::visit();
}

// With inputsLocked_ set only the keyboard follows; touch, keypad, joystick and mouse keep the
// state they had.
void KesCCLayer::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  setKeyboardEnabled(on);
  if (inputsLocked_) return;
  setTouchEnabled(on);
  setKeypadEnabled(on);
  setJoystickEnabled(on);
  setMouseEnabled(on);
}

bool KesCCLayer::isKeyboardEnabled() { return keyboardEnabled_; }

// keyboardRegistered_ tells what the dispatcher holds, keyboardEnabled_ what was asked for. The
// two can differ off stage, and without a dispatcher the first stays unchanged.
void KesCCLayer::registerKeyboard(bool on) {
  CCKeyboardDispatcher *d = CCDirector::sharedDirector()->getKeyboardDispatcher();
  if (!d) return;
  if (on) {
    d->addDelegate(this);
  } else {
    d->removeDelegate(this);
  }
  keyboardRegistered_ = on;
}

// Off stage, switching on only stores the wish for onEnter to carry out, while switching off
// withdraws a registration that is still held.
void KesCCLayer::setKeyboardEnabled(bool on) {
  if (on == keyboardEnabled_) return;
  keyboardEnabled_ = on;
  if (isRunning()) {
    registerKeyboard(on);
  } else if (!on && keyboardRegistered_) {
    registerKeyboard(false);
  }
}

bool KesCCLayer::isMouseEnabled() { return mouseEnabled_; }

// The display manager has a single listener. Switching off clears it only while it is still this
// layer, so a layer that has taken over in the meantime keeps the mouse.
void KesCCLayer::setMouseEnabled(bool on) {
  if (on == mouseEnabled_ || !isRunning()) return;
  mouseEnabled_ = on;
  if (on) {
    setMouseListener(this);
  } else if (KesCCLayer::mouseListener() == this) {
    setMouseListener(nullptr);
  }
}

bool KesCCLayer::isJoystickEnabled() { return joystickEnabled_; }

void KesCCLayer::setJoystickEnabled(bool on) {
  if (on == joystickEnabled_ || !isRunning()) return;
  joystickEnabled_ = on;
  CCScheduler *s = CCDirector::sharedDirector()->getScheduler();
  if (on) {
    SDLJoystickHandler::start();
    // The interval is far shorter than a frame, so the pump runs once per frame; the hot-plug
    // check below runs about once a second.
    s->scheduleSelector(schedule_selector(KesCCLayer::pumpJoysticks), this, 0.0001f, false);
    s->scheduleSelector(schedule_selector(KesCCLayer::pollJoystickCount), this, 1.0f, false);
  } else {
    SDLJoystickHandler::stop();
    s->unscheduleSelector(schedule_selector(KesCCLayer::pumpJoysticks), this);
    s->unscheduleSelector(schedule_selector(KesCCLayer::pollJoystickCount), this);
  }
}

void KesCCLayer::keyDown(int key) { onKey(key, kMessageKeyDown); }
void KesCCLayer::keyUp(int key) { onKey(key, kMessageKeyUp); }

int KesCCLayer::localPlayers() {
  return menuinput::clampPlayers(CCUserDefault::sharedUserDefault()->getIntegerForKey("nb_simultaneous_players", 1));
}

void KesCCLayer::onKey(int key, int message) {
  // Menus act on release: a key press ends here without touching lastInputPlayer_, and holding a
  // key does not repeat the action.
  if (message != kMessageKeyUp) return;
  lastInputPlayer_ = -1;
  const menuinput::KeyResult r = menuinput::keyToAction(
      key, message, localPlayers(), [](int i) { return ControlsMapping::getMenuMapping(i, 1); });
  lastInputPlayer_ = r.player;
  switch (r.op) {
    case menuinput::MenuOp::Up: onUp(); break;
    case menuinput::MenuOp::Down: onDown(); break;
    case menuinput::MenuOp::Left: onLeft(); break;
    case menuinput::MenuOp::Right: onRight(); break;
    case menuinput::MenuOp::Validate: onValidate(); break;
    // Back, Start and the other remaining operations are acted on in onActions, not here.
    default: break;
  }
}

void KesCCLayer::pumpJoysticks(float) {
  for (int index : SDLJoystickHandler::poll()) onJoystick(index);
}

void KesCCLayer::pollJoystickCount(float) { SDLJoystickHandler::checkHotPlug(); }

void KesCCLayer::onJoystick(int index) {
  onJoystickWith(index, [](int player) { return ControlsMapping::getMenuMapping(player, 2); });
}

void KesCCLayer::onJoystickWith(int index, const std::function<ControlsMapping::ActionMap(int)> &buttonsOf) {
  if (!SDLJoystickHandler::isValidIndex(index)) return;
  const SDLJoystickDevice *device = SDLJoystickHandler::device(index);
  if (!device) return;
  // pad only borrows the device's arrays, so it must not be kept beyond this call.
  menuinput::PadState pad;
  pad.hats = device->hats.data();
  pad.hatCount = static_cast<int>(device->hats.size());
  pad.axes = device->axes.data();
  pad.axisCount = static_cast<int>(device->axes.size());
  pad.buttons = device->buttons.data();
  pad.buttonCount = static_cast<int>(device->buttons.size());
  int actions = menuinput::padDirections(pad);
  CCUserDefault *settings = CCUserDefault::sharedUserDefault();
  // A player without a stored "joystickID" answers -1, which is no joystick's index.
  const int player = menuinput::padOwner(index, localPlayers(), [settings](int number) {
    return settings->getIntegerForKey(makePlayerKey(number, "joystickID").c_str(), -1);
  });
  // A pad without an owner has no button mapping to read; it is dropped and the remembered actions
  // stay as they were.
  if (player < 0) return;
  actions |= menuinput::padButtons(pad, buttonsOf(player));
  lastInputPlayer_ = player;
  const int pressed = menuinput::newlyPressed(actions, previousPadActions_);
  if (pressed) onActionsTriggered(pressed);
  // Stored even when nothing new was pressed, so a release is remembered and the next press counts
  // as new.
  previousPadActions_ = actions;
}

void KesCCLayer::onActionsDown(int actions) { onActions(actions, kMessageKeyDown); }
// Pad presses travel with the key-up message, the same one that makes onKey act.
void KesCCLayer::onActionsTriggered(int actions) { onActions(actions, kMessageKeyUp); }

void KesCCLayer::onActions(int actions, int message) {
  switch (menuinput::actionsToOp(actions, message)) {
    case menuinput::MenuOp::Up: onUp(); break;
    case menuinput::MenuOp::Down: onDown(); break;
    case menuinput::MenuOp::Left: onLeft(); break;
    case menuinput::MenuOp::Right: onRight(); break;
    case menuinput::MenuOp::Validate: onValidate(); break;
    case menuinput::MenuOp::Back: keyBackClicked(); break;
    case menuinput::MenuOp::LB: onLB(); break;
    case menuinput::MenuOp::RB: onRB(); break;
    case menuinput::MenuOp::Start: onStartButton(); break;
    case menuinput::MenuOp::Pause: onPauseButton(); break;
    case menuinput::MenuOp::None: break;
  }
}

void KesCCLayer::mouseButtonsPressed(int mask) {
  if (menuinput::mouseIsBack(mask)) keyBackClicked();
}

// The focus graph gets every direction, numbered 0 up, 1 down, 2 left, 3 right. The attached menu
// moves only along its own axis: up and down when vertical, left and right when horizontal.
void KesCCLayer::onDown() {
  focus_.step(1);
  if (attachedMenu_ && !attachedMenu_->isHorizontal()) attachedMenu_->step(1);
}
void KesCCLayer::onUp() {
  focus_.step(0);
  if (attachedMenu_ && !attachedMenu_->isHorizontal()) attachedMenu_->step(-1);
}
// In a horizontal menu left is step(1), the value that down has in a vertical one.
void KesCCLayer::onLeft() {
  focus_.step(2);
  if (attachedMenu_ && attachedMenu_->isHorizontal()) attachedMenu_->step(1);
}
void KesCCLayer::onRight() {
  focus_.step(3);
  if (attachedMenu_ && attachedMenu_->isHorizontal()) attachedMenu_->step(-1);
}

// The focused node is activated first, silently; the select sound belongs to the attached menu's
// item and starts before activate, which may leave the screen.
void KesCCLayer::onValidate() {
  focus_.activate();
  if (attachedMenu_) {
    if (CCMenuItem *item = attachedMenu_->getSelectedItem()) {
      menusound::play(menusound::kSelect);
      item->activate();
    }
  }
}

// With no scene left beneath this one, popScene ends the director.
void KesCCLayer::keyBackClicked() { CCDirector::sharedDirector()->popScene(); }
void KesCCLayer::onLB() {}
void KesCCLayer::onRB() {}
void KesCCLayer::onStartButton() {}
void KesCCLayer::onPauseButton() {}
void KesCCLayer::onLobbyInvitationDuringParty() { CCLog("onLobbyInvitationDuringParty\n"); }

void KesCCLayer::addFocusEntry(CCNode *node, FocusEntry neighbours, bool focus) {
  focus_.add(node, neighbours, focus);
}
void KesCCLayer::removeFocusEntry(CCNode *node) { focus_.remove(node); }
bool KesCCLayer::setFocus(CCNode *node) { return focus_.setFocus(node); }
void KesCCLayer::moveFocus(CCNode *from, CCNode *to) { focus_.move(from, to); }

CCLabelTTF *KesCCLayer::createLabel(const char *key) {
  const std::string text = StringsLoader::getInstance()->getString(key ? key : "");
  // The first label is created at size 1 and then resized; later ones get their size at once. The
  // flag is cleared before creation, so a failed first label does not repeat this path.
  if (firstLabelFlag()) {
    firstLabelFlag() = false;
    CCLabelTTF *label = CCLabelTTF::create(text.c_str(), fontName_.c_str(), 1);
    if (label) label->setFontSize(static_cast<float>(fontSize_));
    return label;
  }
  return CCLabelTTF::create(text.c_str(), fontName_.c_str(), static_cast<float>(fontSize_));
}

bool KesCCLayer::loadTapToStartBackground() {
  CCNode *bg = loadBackground("bk_bg_taptostart");
  if (!bg) return false;
  backgroundNode_ = bg;
  addChild(bg, 0);
  const CCRect box = bg->boundingBox();
  // The bounding box includes the scale, and dividing by it restores the picture's own size: 1000
  // wide at scale 1.5 gives a box of 1500 and 1000 here. A zero scale gives 0.
  backgroundWidth_ = bg->getScaleX() != 0 ? box.size.width / bg->getScaleX() : 0;
  backgroundHeight_ = bg->getScaleY() != 0 ? box.size.height / bg->getScaleY() : 0;
  return true;
}

// Needs a background first and returns false without one. The node becomes the picture's child, so
// it is placed in the picture's coordinates and scales with it. A KesCCMenu also replaces the
// attached menu that the direction handlers drive.
bool KesCCLayer::addChildToBackground(CCNode *node) {
  if (!node || !backgroundNode_) return false;
  if (KesCCMenu *menu = dynamic_cast<KesCCMenu *>(node)) attachedMenu_ = menu;
  backgroundNode_->addChild(node, 1);
  return true;
}

// The sprite is positioned but not added to the layer; the caller does that.
CCSprite *KesCCLayer::createImageSprite(float x, float y, const char *name) {
  CCSprite *sprite = loadSpriteForAspectRatio((std::string("images/") + (name ? name : "")).c_str());
  if (sprite) sprite->setPosition(ccp(x, y));
  return sprite;
}
