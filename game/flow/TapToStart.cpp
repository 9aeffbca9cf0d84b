/*
 * Builds the title screen on the loaded background and leads touches, the menu item, keys and pads
 * into start(). start() asks flow::leaveTo for the main menu and keeps the answer in started_, so
 * a true answer blocks later input and a false one lets the next input try again.
 * onEnterTransitionDidFinish enables the layer, starts the menu music and clears started_ for each
 * new visit.
 */
#include "game/flow/TapToStart.h"

#include "Cocos2DX/common/ControlsMapping.h"
#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesCCMenu.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SettingsKeys.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "game/SceneId.h"
#include "game/flow/FlowParts.h"

USING_NS_CC;

TapToStart *TapToStart::create() { return createInitialised<TapToStart>(); }

bool TapToStart::init() {
  CCTextureCache::sharedTextureCache()->removeUnusedTextures();
  if (CCLayerRGBA::init()) setKeypadEnabled(true);
  loadTapToStartBackground();
  setFontName(flow::labelFont());
  setFontSize(fontSizeLarge() - 2);
  const float w = backgroundContentWidth();
  const float h = backgroundContentHeight();
  // Without a background there is neither button nor label: init still succeeds, labelItem_ stays
  // null, and start() goes on working from keys and touches.
  if (CCNode *bg = tapToStartBackground()) {
    char path[512];
    std::snprintf(path, sizeof path, "images/%s", "btn_generic_taptostart");
    if (CCSprite *button = loadSpriteForAspectRatio(path)) {
      button->setPosition(ccp(w / 1.92f, h / 4.2f));
      bg->addChild(button, 1);
    }
    CCLabelTTF *label = createLabel("tap_to_start");
    label->setColor(ccc3(255, 255, 255));
    labelItem_ = CCMenuItemLabel::create(label, this, menu_selector(TapToStart::startSelector));
    labelItem_->setPosition(ccp(w / 1.92f, h * 0.25f));
    // One round takes 1.0 + 1.0 + 0.2 = 2.2 s, so the 50 rounds last about 110 s.
    label->runAction(CCRepeat::create(
        CCSequence::create(CCFadeIn::create(1.0f), CCFadeOut::create(1.0f), CCDelayTime::create(0.2f), nullptr), 50));
    KesCCMenu *menu = KesCCMenu::create(false, labelItem_, nullptr);
    menu->setPosition(CCPointZero);
    addChildToBackground(menu);
  }
  flow::setBool("arrivedInTTS", true);
  return true;
}

void TapToStart::onEnterTransitionDidFinish() {
  CCLayer::onEnterTransitionDidFinish();
  setEnabled(true);
  flow::playMenuMusic(flow::kMenuMusic);
  started_ = false;
}

void TapToStart::start() {
  if (started_) return;
  menusound::play(menusound::kSelect);
  started_ = flow::leaveTo(this, kSceneMainMenu, SceneTransition::MoveInT);
}

void TapToStart::startSelector(CCObject *) { start(); }
void TapToStart::onValidate() { start(); }
void TapToStart::ccTouchesEnded(CCSet *, CCEvent *) { start(); }

void TapToStart::onKey(int key, int message) {
  if (message != kMessageKeyUp) return;
  lastInputPlayer_ = -1;
  const int players = flow::getInt("nb_simultaneous_players", 1);
  static const int kOrder[] = {kInputUp, kInputDown, kInputLeft, kInputRight, kInputC, kInputStart};
  // Player 0 is searched before player 1, and within a player the first match in kOrder decides. A
  // key mapped to both up and C therefore counts as up and does not start.
  for (int p = 0; p < players && p < 2; ++p) {
    const ControlsMapping::ActionMap &map = ControlsMapping::getInstance().currentMap(p, 1);
    for (int action : kOrder) {
      auto it = map.find(action);
      if (it == map.end() || it->second != key) continue;
      if (action != kInputStart) lastInputPlayer_ = p;
      if (action == kInputC || action == kInputStart) onValidate();
      return;  // the directions do nothing here
    }
  }
}

void TapToStart::onJoystick(int index) {
  // The players' game mapping, not the menu mapping.
  onJoystickWith(index, [](int player) { return ControlsMapping::getInstance().currentMap(player, 2); });
}
