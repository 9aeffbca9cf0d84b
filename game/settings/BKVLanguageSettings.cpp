/*
 * Lays out one button per language from a single table and lets a press switch the language on the
 * spot. A row's index is shared by the table, buttons_ and entries_, while each button's tag
 * carries the language number that gets stored. init marks the stored language in red; a press
 * then goes through onLanguageButton, which moves the red, switches the strings, stores the number
 * and calls relabel for the texts outside the language buttons.
 */
#include "game/settings/BKVLanguageSettings.h"

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "game/SceneId.h"
#include "game/settings/SettingsParts.h"

USING_NS_CC;
using namespace settingsui;

namespace {

struct LanguageRow {
  const char *key;
  int language;
  float y;
};
const LanguageRow kRows[BKVLanguageSettings::kLanguages] = {
    {"english_button", 1, 583}, {"french_button", 2, 518},  {"japanese_button", 3, 453}, {"chinese_button", 4, 388},
    {"korean_button", 11, 323}, {"italian_button", 6, 258}, {"spanish_button", 7, 193},
};

}  // namespace

// Searches the rows because the language numbers have gaps: 11 gives entry 4. A number without a
// row, such as init's default 0, gives 0, so the result can index buttons_ directly.
int BKVLanguageSettings::entryOfLanguage(int language) {
  for (int i = 0; i < kLanguages; ++i) {
    if (kRows[i].language == language) return i;
  }
  return 0;
}

bool BKVLanguageSettings::init() {
  if (!initLayer("bg_language", CCSizeMake(1024, 768), "language_setting", ccp(512, 717), nullptr, CCPointZero))
    return false;
  const char *font = textFontName();
  const int base = fontSizeNormal();
  currentLanguage_ = getInt("language", 0);

  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  backButton_ = addBackButton(this, menu, menu_selector(BKVLanguageSettings::onBackButton));
  backButton_->setColor(normalColor_);
  backLabel_ = static_cast<CCLabelTTF *>(backButton_->getLabel());
  for (int i = 0; i < kLanguages; ++i) {
    CCLabelTTF *label = CCLabelTTF::create(text(kRows[i].key).c_str(), font, static_cast<float>(base - 6));
    label->setPosition(at(this, 195, 25));
    BKCCMenuItemLabelSprite2 *b = makeImageLabelButton(label, "btn_lang_language", "rollbtn_lang_language", this,
                                                       menu_selector(BKVLanguageSettings::onLanguageButton));
    if (!b) continue;
    b->setSelectedColor(selectedColor_);
    b->setActivatedColor(selectedColor_);
    b->setTag(kRows[i].language);
    b->setPosition(at(this, 775, kRows[i].y));
    menu->addChild(b);
    buttons_[i] = b;
  }
  background()->addChild(menu, 1);
  setMenu(menu);

  // Up and down form a ring through back: row 0 goes up to entry 7, row 6 goes down to 7, and back
  // leads up to 6 and down to 0.
  for (int i = 0; i < kLanguages; ++i) {
    setEntry(entries_[i], buttons_[i], i == 0 ? kBack : i - 1, i + 1, -1, -1);
  }
  setEntry(entries_[kBack], backButton_, kLanguages - 1, 0, -1, -1);
  setEntries(entries_, kLanguages + 1);

  const int entry = entryOfLanguage(currentLanguage_);
  selectEntry(entry, 0, false);
  currentButton_ = buttons_[entry];
  setButtonNormalColour(currentButton_, flow::kRed);
  return true;
}

void BKVLanguageSettings::setButtonNormalColour(BKCCMenuItemLabelSprite2 *button, const ccColor3B &c) {
  if (!button) return;
  button->setNormalColor(c);
  // Not highlighted: the label shows its normal colour at once.
  if (!button->isSelected()) {
    if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(button->getLabel())) rgba->setColor(c);
  }
}

void BKVLanguageSettings::onLanguageButton(CCObject *sender) {
  menusound::play(menusound::kPreselect);
  auto *button = dynamic_cast<BKCCMenuItemLabelSprite2 *>(sender);
  if (!button) return;
  const int n = button->getTag();
  // The test compares numbers, not buttons: with 0 stored, English is shown in red, yet pressing
  // it (tag 1) still stores 1.
  if (n == currentLanguage_) return;
  currentLanguage_ = n;
  if (currentButton_) {
    currentButton_->setNormalColor(normalColor_);
    if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(currentButton_->getLabel())) rgba->setColor(normalColor_);
  }
  // The language changes before relabel runs, because relabel asks text() and textFontName() again
  // for the back label and the title.
  StringsLoader::getInstance()->setLanguage(n);
  CCImage::enableBold(n == 3 || n == 4 || n == 11);
  setInt("language", n);
  currentButton_ = button;
  setButtonNormalColour(button, flow::kRed);
  relabel();
  const int entry = getCursorEntry(0);
  if (cursorCount() > 0 && validEntry(entry)) {
    // The cursor is taken off and put back on the same entry, so its highlight is applied again
    // over the colours just changed.
    unselectEntry(entry, 0);
    selectEntry(entry, 0, false);
  }
}

void BKVLanguageSettings::relabel() {
  const char *font = textFontName();
  if (backLabel_) {
    backLabel_->setFontName(font);
    backLabel_->setString(text("back_label").c_str());
    if (backButton_) backButton_->setContentSize(backLabel_->getContentSize());
  }
  if (title()) {
    title()->setFontName(font);
    title()->setString(text("language_setting").c_str());
  }
}

void BKVLanguageSettings::onBack() {
  setEnabled(false);
  menusound::play(menusound::kPreselect);
  setBool("back_button", true);
  leaveTo(this, kSceneSettings, SceneTransition::MoveInB);
}

void BKVLanguageSettings::keyBackClicked() { onBack(); }
