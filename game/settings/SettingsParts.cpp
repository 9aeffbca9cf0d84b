#include "game/settings/SettingsParts.h"

#include <cstdio>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "Emulator/GameManager.h"
#include "game/SceneFactory.h"

USING_NS_CC;

namespace settingsui {

bool getBool(const char *key, bool d) { return CCUserDefault::sharedUserDefault()->getBoolForKey(key, d); }
void setBool(const char *key, bool v) { CCUserDefault::sharedUserDefault()->setBoolForKey(key, v); }
int getInt(const char *key, int d) { return CCUserDefault::sharedUserDefault()->getIntegerForKey(key, d); }
void setInt(const char *key, int v) { CCUserDefault::sharedUserDefault()->setIntegerForKey(key, v); }
void flush() { CCUserDefault::sharedUserDefault()->flush(); }

std::string text(const char *key) { return StringsLoader::getInstance()->getString(key); }

const char *labelFont() { return usesCJKFont() ? "fonts/SourceHanSans-Regular.ttf" : fontName(); }

bool isCJKLanguage() {
  const int language = getInt("language", 0);
  return language == 3 || language == 4 || language == 11;
}

CCPoint at(const BKCCLayerBase *layer, float x, float y) {
  return ccp(x * layer->scale().width, y * layer->scale().height);
}

CCSprite *addSprite(BKCCLayerBase *layer, const char *path, float x, float y, int z) {
  CCSprite *sprite = loadSpriteForAspectRatio(path);
  if (!sprite || !layer->background()) return nullptr;
  sprite->setPosition(at(layer, x, y));
  layer->background()->addChild(sprite, z);
  return sprite;
}

BKCCMenuItemLabelSprite2 *makeImageLabelButton(CCNode *label, const char *normalImage, const char *selectedImage,
                                               CCObject *target, SEL_MenuHandler selector) {
  char path[512];
  std::snprintf(path, sizeof path, "menus/%s", normalImage);
  CCSprite *normal = loadSpriteForAspectRatio(path);
  std::snprintf(path, sizeof path, "menus/%s", selectedImage);
  CCSprite *selected = loadSpriteForAspectRatio(path);
  if (!normal) return nullptr;
  auto *item = new BKCCMenuItemLabelSprite2();
  if (!item->initWithLabel(label, normal, selected, target, selector)) {
    delete item;
    return nullptr;
  }
  item->autorelease();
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

CCSprite *addDimmingLayer(BKCCLayerBase *layer, CCNode *parent) {
  CCNode *bg = layer->background();
  CCSprite *dim = loadBackground("bg_empty");
  if (!dim || !bg) return nullptr;
  const CCSize size = bg->getContentSize();
  dim->setPosition(ccp(size.width / 2, size.height / 2));
  if (bg->getScaleX() != 0) dim->setScaleX(dim->getScaleX() / bg->getScaleX());
  if (bg->getScaleY() != 0) dim->setScaleY(dim->getScaleY() / bg->getScaleY());
  dim->setOpacity(170);
  parent->addChild(dim);
  return dim;
}

CCMenuItem *addPopup(BKCCLayerBase *layer) {
  CCMenuItem *popup = CCMenuItem::create();
  layer->background()->addChild(popup, 5);
  addDimmingLayer(layer, popup);
  if (CCSprite *panel = loadSpriteForAspectRatio("menus/slide_confirm.png")) {
    panel->setPosition(at(layer, 512, 200));
    popup->addChild(panel);
  }
  return popup;
}

void addPopupAnswer(BKCCLayerBase *layer, CCNode *popup, CCMenu *menu, CCMenuItem *item, float x) {
  if (CCSprite *frame = loadSpriteForAspectRatio("menus/btn_popupconfirm.png")) {
    frame->setPosition(at(layer, x, 100));
    popup->addChild(frame);
  }
  item->setPosition(at(layer, x, 100));
  menu->addChild(item);
}

CCMenuItem *addLabelButton(BKCCLayerBase *layer, const char *image, const char *key, float x, float y,
                           const char *font, float size, SEL_MenuHandler selector) {
  BKMenuItemLabelButton *button = layer->createLabelButton(image, key, ccp(x, y), font, size, selector, true, 1);
  if (button && button->getLabel()) button->getLabel()->setPositionY(button->getLabel()->getPositionY() - 2);
  return button;
}

void reselect(BKCCLayerBase *layer, int entry) {
  if (entry < 0 || entry >= layer->entryCount()) return;
  layer->unselectEntry(entry, 0);
  layer->selectEntry(entry, 0, false);
}

bool leaveTo(KesCCLayer *from, int sceneId, SceneTransition transition) {
  return changeScene(from, [sceneId] { return SceneFactory::createScene(sceneId); }, SceneChangeMode::Replace,
                     transition);
}

bool leaveToScene(KesCCLayer *from, CCScene *(*make)(), SceneTransition transition) {
  return changeScene(from, make, SceneChangeMode::Replace, transition);
}

}  // namespace settingsui

void SettingsServices::setAutofire(int playerIndex, bool on) {
  GameManager::getInstance().setAutofire(PlayerIndex(playerIndex), autofireFrom(on));
}

void SettingsServices::applyPicture(bool filtering, int scanlines, int aspect) {
  GameManager &gm = GameManager::getInstance();
  gm.setFiltering(filtering);
  gm.setScanlineMode(scanlines);
  gm.aspectMode = aspect;
  gm.pictureSettingsChanged = true;
}

namespace {
SettingsServices *gServices = nullptr;
}

SettingsServices &settingsServices() {
  static SettingsServices real;
  return gServices ? *gServices : real;
}

void setSettingsServices(SettingsServices *services) { gServices = services; }
