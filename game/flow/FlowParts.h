#pragma once

#include "game/Labels.h"

#include <string>

#include "cocos2d.h"
#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/SceneChange.h"

// Pieces the menu flow's screens share.
class BKCCMenuItemLabelSprite2;
class BKMenuItemLabelButton;

namespace flow {

// The settings store, read with a default at every read.
bool getBool(const char *key, bool defaultValue);
void setBool(const char *key, bool value);
int getInt(const char *key, int defaultValue);
void setInt(const char *key, int value);
void flush();

// The localised text of a key.
std::string text(const char *key);
// The label font: textFontName().
const char *labelFont();
cocos2d::CCLabelTTF *makeLabel(const std::string &content, int size);

// A design-canvas point in the layer's scaled background space.
cocos2d::CCPoint at(const BKCCLayerBase *layer, float x, float y);
// Adds a sprite of image path at a design point to the background; null when missing.
cocos2d::CCSprite *addSprite(BKCCLayerBase *layer, const char *path, float x, float y, int z);
// The dimming layer of a popup: the empty background over the whole window
// whatever the background node's scale, at opacity 170; null when missing.
cocos2d::CCSprite *addDimmingLayer(BKCCLayerBase *layer, cocos2d::CCNode *parent);

// An image button with a label ("menus/" + the image names, in their aspect
// variants); null when the normal image is missing.
BKCCMenuItemLabelSprite2 *makeImageLabelButton(cocos2d::CCNode *label, const char *normalImage,
                                               const char *selectedImage, cocos2d::CCObject *target,
                                               cocos2d::SEL_MenuHandler selector);
// The back frame and the back button at the bottom left; the button joins menu.
KesCCMenuItemLabel *addBackButton(BKCCLayerBase *layer, cocos2d::CCMenu *menu, cocos2d::SEL_MenuHandler selector);

void setEntry(BKMenuItem &entry, cocos2d::CCMenuItem *item, int up, int down, int left, int right);
void setEntryColours(BKMenuItem &entry, const cocos2d::ccColor3B &c);

// Leaves for the scene of a scene id through the safe scene change.
bool leaveTo(KesCCLayer *from, int sceneId, SceneTransition transition);
bool leaveToScene(KesCCLayer *from, cocos2d::CCScene *(*make)(), SceneTransition transition);

constexpr const char *kMenuMusic = "resources/sounds/brkvey_menus.wav";
constexpr cocos2d::ccColor3B kWhite = {255, 255, 255};
constexpr cocos2d::ccColor3B kRed = {255, 0, 0};

// playMusic, and a line in the log when a piece starts (not when it already plays).
void playMenuMusic(const char *path);

// Starts the menu music when "isComingFromPlayerSelect" is set, and clears it.
void musicAfterPlayerSelect();

// The popup a screen of an online match shows when the other player has
// gone: the screen's entries and menu off, a dimmed background, the panel with
// its title and one back button, above everything on the layer. The caller
// makes the button its entry.
struct PartnerGonePopup {
  cocos2d::CCMenuItem *container = nullptr;
  cocos2d::CCLabelTTF *title = nullptr;
  BKMenuItemLabelButton *button = nullptr;
};
PartnerGonePopup addPartnerGonePopup(BKCCLayerBase *layer, const cocos2d::ccColor3B &textColour, const std::string &title,
                                     int buttonFontSize, cocos2d::SEL_MenuHandler onBack);

}  // namespace flow

