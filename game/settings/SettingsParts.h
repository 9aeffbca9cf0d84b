#pragma once

#include <string>

#include "cocos2d.h"
#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/SceneChange.h"

// Small pieces the settings screens share: settings access, texts, fonts,
// design-canvas positions, image-backed buttons and leaving for another scene.
namespace settingsui {

bool getBool(const char *key, bool defaultValue);
void setBool(const char *key, bool value);
int getInt(const char *key, int defaultValue);
void setInt(const char *key, int value);
void flush();

std::string text(const char *key);
// The CJK face for Japanese, Chinese and Korean, else the menu face.
const char *labelFont();
// Whether the stored language is Japanese, Chinese or Korean.
bool isCJKLanguage();

// A design-canvas point in the layer's pixels.
cocos2d::CCPoint at(const BKCCLayerBase *layer, float x, float y);
// The sprite (aspect-ratio lookup) added to the layer's background; null when missing.
cocos2d::CCSprite *addSprite(BKCCLayerBase *layer, const char *path, float x, float y, int z);
// "menus/" + normal and "menus/" + selected through the aspect-ratio lookup; null
// without the normal image.
BKCCMenuItemLabelSprite2 *makeImageLabelButton(cocos2d::CCNode *label, const char *normalImage,
                                               const char *selectedImage, cocos2d::CCObject *target,
                                               cocos2d::SEL_MenuHandler selector);
void setEntry(BKMenuItem &e, cocos2d::CCMenuItem *item, int up, int down, int left, int right);
// Every colour of the entry.
void setEntryColours(BKMenuItem &e, const cocos2d::ccColor3B &c);
// The dimming layer of a popup: the empty background over the whole window
// whatever the background node's scale, at opacity 170; null when missing.
cocos2d::CCSprite *addDimmingLayer(BKCCLayerBase *layer, cocos2d::CCNode *parent);

// A question's container, hidden by the caller: on the background at z 5,
// the dimming layer and the panel "menus/slide_confirm.png" at (512, 200).
cocos2d::CCMenuItem *addPopup(BKCCLayerBase *layer);
// One answer: the frame "menus/btn_popupconfirm.png" in the popup and the
// item in the popup's menu, both at (x, 100) on the design canvas.
void addPopupAnswer(BKCCLayerBase *layer, cocos2d::CCNode *popup, cocos2d::CCMenu *menu, cocos2d::CCMenuItem *item,
                    float x);
// createLabelButton (localised, z 1) with its label 2 units lower; null when
// the image is missing.
cocos2d::CCMenuItem *addLabelButton(BKCCLayerBase *layer, const char *image, const char *key, float x, float y,
                                    const char *font, float size, cocos2d::SEL_MenuHandler selector);
// The entry unhighlighted and highlighted again for cursor 0, silently.
void reselect(BKCCLayerBase *layer, int entry);

// Leaves `from` for the scene of an id, or one the maker gives; the screen
// stays whole when no scene comes.
bool leaveTo(KesCCLayer *from, int sceneId, SceneTransition transition);
bool leaveToScene(KesCCLayer *from, cocos2d::CCScene *(*make)(), SceneTransition transition);

}  // namespace settingsui

// What the settings screens hand to the runtime. The default reaches the
// game manager; tests install one that records.
class SettingsServices {
 public:
  virtual ~SettingsServices() = default;
  virtual void setAutofire(int playerIndex, bool on);
  // Filtering on or off, scanline mode, aspect mode; the picture is set up anew.
  virtual void applyPicture(bool filtering, int scanlines, int aspect);
};
SettingsServices &settingsServices();
// Null restores the default.
void setSettingsServices(SettingsServices *services);
