/*
 * Gives the menu screens their common building blocks: access to stored settings, labels and
 * buttons, scene changes, menu music and the popup for a lost partner. Positions are given in
 * design coordinates and pass through at(), which applies the layer's scale. Several builders
 * return null when an image is missing, so callers check before use. The settings store also
 * carries small messages between screens, such as the flag that musicAfterPlayerSelect() consumes.
 */
#include "game/flow/FlowParts.h"

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "game/SceneFactory.h"

#include <cstdio>

USING_NS_CC;

namespace flow {

bool getBool(const char *key, bool d) { return CCUserDefault::sharedUserDefault()->getBoolForKey(key, d); }
void setBool(const char *key, bool v) { CCUserDefault::sharedUserDefault()->setBoolForKey(key, v); }
int getInt(const char *key, int d) { return CCUserDefault::sharedUserDefault()->getIntegerForKey(key, d); }
void setInt(const char *key, int v) { CCUserDefault::sharedUserDefault()->setIntegerForKey(key, v); }
void flush() { CCUserDefault::sharedUserDefault()->flush(); }

std::string text(const char *key) { return StringsLoader::getInstance()->getString(key); }

const char *labelFont() { return textFontName(); }

CCLabelTTF *makeLabel(const std::string &content, int size) {
  return CCLabelTTF::create(content.c_str(), labelFont(), static_cast<float>(size));
}

// Multiplies each axis by the layer's own scale: with a scale of 0.5 by 0.5, the design point
// (512, 464) becomes (256, 232).
CCPoint at(const BKCCLayerBase *layer, float x, float y) {
  return ccp(x * layer->scale().width, y * layer->scale().height);
}

CCSprite *addSprite(BKCCLayerBase *layer, const char *path, float x, float y, int z) {
  CCSprite *sprite = loadSpriteForAspectRatio(path);
  // The sprite becomes a child of the background, so the layer's background must exist before this
  // is called.
  if (!sprite || !layer->background()) return nullptr;
  sprite->setPosition(at(layer, x, y));
  layer->background()->addChild(sprite, z);
  return sprite;
}

CCSprite *addDimmingLayer(BKCCLayerBase *layer, CCNode *parent) {
  CCNode *bg = layer->background();
  CCSprite *dim = loadBackground("bg_empty");
  if (!dim || !bg) return nullptr;
  const CCSize size = bg->getContentSize();
  dim->setPosition(ccp(size.width / 2, size.height / 2));
  // Dividing by the background's scale cancels what a parent inside the background passes down.
  // With a dim scale of 1 and a background scale of 0.5 the sprite gets 2, and 2 x 0.5 is 1 again
  // on screen. A scale of 0 is skipped to avoid dividing by it.
  if (bg->getScaleX() != 0) dim->setScaleX(dim->getScaleX() / bg->getScaleX());
  if (bg->getScaleY() != 0) dim->setScaleY(dim->getScaleY() / bg->getScaleY());
  dim->setOpacity(170);
  parent->addChild(dim);
  return dim;
}

BKCCMenuItemLabelSprite2 *makeImageLabelButton(CCNode *label, const char *normalImage, const char *selectedImage,
                                               CCObject *target, SEL_MenuHandler selector) {
  char path[512];
  std::snprintf(path, sizeof path, "menus/%s", normalImage);
  CCSprite *normal = loadSpriteForAspectRatio(path);
  // The path buffer is reused, so the normal sprite has to be loaded before this line overwrites
  // its name.
  std::snprintf(path, sizeof path, "menus/%s", selectedImage);
  CCSprite *selected = loadSpriteForAspectRatio(path);
  // Only the normal image is required; a null selected sprite is passed on to initWithLabel().
  if (!normal) return nullptr;
  auto *item = new BKCCMenuItemLabelSprite2();
  if (!item->initWithLabel(label, normal, selected, target, selector)) {
    delete item;
    return nullptr;
  }
  // The item is handed to the autorelease pool, so the caller must add it to a menu or retain it
  // before the pool is drained.
  item->autorelease();
  return item;
}

KesCCMenuItemLabel *addBackButton(BKCCLayerBase *layer, CCMenu *menu, SEL_MenuHandler selector) {
  // The frame is a sprite on the background and not part of the button, so disabling or scaling
  // the button leaves it as it is.
  addSprite(layer, "menus/btn_back_generic.png", 125, 46, 0);
  CCLabelTTF *label = makeLabel(text("back_label"), fontSizeNormal() - 8);
  auto *item = KesCCMenuItemLabel::create(label, layer, selector);
  item->setPosition(at(layer, 125, 50));
  menu->addChild(item, 1);
  return item;
}

void setEntry(BKMenuItem &e, CCMenuItem *item, int up, int down, int left, int right) {
  e.item = item;
  e.up = up;
  e.down = down;
  e.left = left;
  e.right = right;
}

void setEntryColours(BKMenuItem &e, const ccColor3B &c) {
  e.setNormalColor(c);
  e.setSelectedColor(c);
  e.setActivatedColor(c);
}

bool leaveTo(KesCCLayer *from, int sceneId, SceneTransition transition) {
  // The id is captured by value and the scene is built when changeScene() calls the function, not
  // here.
  return changeScene(from, [sceneId] { return SceneFactory::createScene(sceneId); }, SceneChangeMode::Replace,
                     transition);
}

bool leaveToScene(KesCCLayer *from, CCScene *(*make)(), SceneTransition transition) {
  return changeScene(from, make, SceneChangeMode::Replace, transition);
}

void playMenuMusic(const char *path) {
  // Read before playMusic(), since that call can change the state and path that are compared here.
  const bool playing = MusicState.load() == 1 && currentMusicPath() == path;
  playMusic(path);
  if (!playing) CCLog("menu music started: %s", path);
}

void musicAfterPlayerSelect() {
  if (!getBool("isComingFromPlayerSelect", false)) return;
  playMenuMusic(kMenuMusic);
  // Clearing the flag makes this a one-time request: the next screen that calls here leaves the
  // music alone until the flag is set again.
  setBool("isComingFromPlayerSelect", false);
}

// Switches the screen's own menu and entries off first, then builds the popup in one container on
// the layer. The returned button stays null when its background image cannot be made, so the
// caller has to check it before making it an entry.
PartnerGonePopup addPartnerGonePopup(BKCCLayerBase *layer, const ccColor3B &textColour, const std::string &title,
                                     int buttonFontSize, SEL_MenuHandler onBack) {
  if (layer->menu()) layer->menu()->setEnabled(false);
  for (int e = 0; e < layer->entryCount(); ++e) {
    CCMenuItem *item = layer->entries()[e].item;
    if (!item) continue;
    item->setEnabled(false);
    if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(item)) rgba->setColor(textColour);
    item->setScale(1.0f);
  }
  PartnerGonePopup popup;
  popup.container = CCMenuItem::create();
  popup.container->setPosition(CCPointZero);
  // The container hangs on the layer and not on its scaled background, so no scale is divided out
  // here as addDimmingLayer() does.
  if (CCSprite *dim = loadBackground("bg_empty")) {
    dim->setOpacity(200);
    popup.container->addChild(dim);
  }
  if (CCSprite *panel = loadSpriteForAspectRatio("menus/slide_confirm.png")) {
    panel->setPosition(at(layer, 512, 464));
    popup.container->addChild(panel);
  }
  popup.title = makeLabel(title, fontSizeLarge() - 4);
  popup.title->setColor(textColour);
  popup.title->setPosition(at(layer, 512, 464));
  popup.container->addChild(popup.title, 1);
  CCMenu *popupMenu = CCMenu::create();
  popupMenu->setPosition(CCPointZero);
  if (CCMenuItemSprite *bg = createMenuImageItem("btn_generic_mppal", nullptr, nullptr)) {
    bg->setPosition(at(layer, 512, 264));
    // The frame is a menu item too; disabled, it takes no touches, and being added before the
    // button it is drawn beneath it.
    bg->setEnabled(false);
    popupMenu->addChild(bg);
    CCLabelTTF *label = makeLabel(text("back_label"), buttonFontSize);
    popup.button = BKMenuItemLabelButton::create(label, layer, onBack);
    popup.button->setBackgroundItem(bg);
    popup.button->setPosition(at(layer, 512, 264));
    popupMenu->addChild(popup.button);
  }
  popup.container->addChild(popupMenu);
  layer->addChild(popup.container, 5);
  return popup;
}

}  // namespace flow
