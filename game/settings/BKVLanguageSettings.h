#pragma once

#include "Cocos2DX/common/BKCCLayerBase.h"
#include "Cocos2DX/common/KesMenuItems.h"

// The choice among seven languages: it takes effect at once (strings, bold
// text, the stored "language", this screen's title and back label); the
// current language's button shows its label in red.
class BKVLanguageSettings : public BKCCLayer<BKVLanguageSettings> {
 public:
  bool init() override;
  void onLanguageButton(cocos2d::CCObject *sender);
  void onBackButton(cocos2d::CCObject *sender) { (void)sender; onBack(); }
  void relabel();
  void onBack() override;
  void keyBackClicked() override;

  int currentLanguage() const { return currentLanguage_; }
  BKCCMenuItemLabelSprite2 *currentButton() const { return currentButton_; }
  BKCCMenuItemLabelSprite2 *button(int entry) const { return buttons_[entry]; }
  cocos2d::CCLabelTTF *backLabel() const { return backLabel_; }

  static constexpr int kLanguages = 7;
  static constexpr int kBack = 7;
  // The entry of a language number (entry 0, English, for one without a button).
  static int entryOfLanguage(int language);

 private:
  void setButtonNormalColour(BKCCMenuItemLabelSprite2 *button, const cocos2d::ccColor3B &c);

  int currentLanguage_ = 0;
  BKCCMenuItemLabelSprite2 *currentButton_ = nullptr;
  cocos2d::CCLabelTTF *backLabel_ = nullptr;
  KesCCMenuItemLabel *backButton_ = nullptr;
  BKCCMenuItemLabelSprite2 *buttons_[kLanguages] = {};
  BKMenuItem entries_[kLanguages + 1];
};
