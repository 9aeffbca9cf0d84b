/*
 * Builds the popups and buttons of the settings screens and moves cursor 0 between a screen's
 * entries and a question's answers. The caller keeps the remembered entry between the two
 * showQuestion calls, one to show and one to hide. Runtime changes go through settingsServices(),
 * which gives the installed object or else a default that passes the values to GameManager.
 */
#include "game/settings/SettingsParts.h"

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Emulator/GameManager.h"
#include "game/SceneFactory.h"

USING_NS_CC;

namespace settingsui {

bool isCJKLanguage() {
  const int language = getInt("language", 0);
  return language == 3 || language == 4 || language == 11;
}

CCMenuItem *addPopup(BKCCLayerBase *layer) {
  CCMenuItem *popup = CCMenuItem::create();
  layer->background()->addChild(popup, 5);
  addDimmingLayer(layer, popup);
  // Without the image the popup still comes back with its dimming layer, just without a panel.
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

namespace {
// Besides the range, this rejects a layer that has no entry table yet and the -1 that stands for
// no entry.
bool isEntry(const BKCCLayerBase *layer, int e) { return layer->entries() && e >= 0 && e < layer->entryCount(); }
}  // namespace

void showQuestion(BKCCLayerBase *layer, CCMenuItem *popup, bool show, int firstAnswer, int secondAnswer,
                  int defaultAnswer, int &rememberedEntry, const std::function<void()> &setItemStates) {
  popup->setEnabled(show);
  popup->setVisible(show);
  if (CCMenu *menu = layer->menu()) menu->setEnabled(!show);
  // Runs after the popup and menu have switched and before the cursor moves, so the entries have
  // their new states when one is selected.
  setItemStates();
  if (show) {
    // With no cursor this stores -1, which isEntry rejects both here and when the question closes.
    rememberedEntry = layer->cursorCount() > 0 ? layer->getCursorEntry(0) : -1;
    if (isEntry(layer, rememberedEntry)) layer->unselectEntry(rememberedEntry, 0);
    layer->selectEntry(defaultAnswer, 0, false);
  } else {
    const int current = layer->getCursorEntry(0);
    // The cursor is taken off only if it stands on one of the two answers; another entry keeps its
    // highlight.
    if (current == firstAnswer || current == secondAnswer) layer->unselectEntry(current, 0);
    if (isEntry(layer, rememberedEntry)) layer->selectEntry(rememberedEntry, 0, false);
  }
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
  // Raised after the three values are in place, so the flag announces a complete set.
  gm.pictureSettingsChanged = true;
}

namespace {
SettingsServices *gServices = nullptr;
}

SettingsServices &settingsServices() {
  static SettingsServices real;
  // The default object is built on the first call and stays available while another one is
  // installed.
  return gServices ? *gServices : real;
}

// Only the pointer is kept, so the installed object must outlive its use, until null or another
// object replaces it.
void setSettingsServices(SettingsServices *services) { gServices = services; }
