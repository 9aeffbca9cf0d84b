#pragma once

#include <functional>
#include <string>

#include "cocos2d.h"
#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/SceneChange.h"
#include "game/flow/FlowParts.h"

// Small pieces the settings screens share: settings access, texts, fonts,
// design-canvas positions, image-backed buttons and leaving for another scene.
namespace settingsui {

// The pieces the menu flow's screens share serve these screens too.
using flow::addBackButton;
using flow::addDimmingLayer;
using flow::addSprite;
using flow::at;
using flow::flush;
using flow::getBool;
using flow::getInt;
using flow::labelFont;
using flow::leaveTo;
using flow::leaveToScene;
using flow::makeImageLabelButton;
using flow::setBool;
using flow::setEntry;
using flow::setEntryColours;
using flow::setInt;
using flow::text;

// Whether the stored language is Japanese, Chinese or Korean.
bool isCJKLanguage();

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
// Shows or hides a screen's two-answer question: the popup on and the screen's
// menu off (or the reverse), setItemStates for the entries, then cursor 0 on
// defaultAnswer (the entry it left remembered), or off the answers and back on
// the remembered entry.
void showQuestion(BKCCLayerBase *layer, cocos2d::CCMenuItem *popup, bool show, int firstAnswer, int secondAnswer,
                  int defaultAnswer, int &rememberedEntry, const std::function<void()> &setItemStates);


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
