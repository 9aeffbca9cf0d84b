/*
 * Edits a copy of the bindings in model_ and writes the stored mapping only in saveKeys. init
 * builds the menu as numbered entries, where a row's entry number is also its index in rows_ and
 * its item's tag. A row button starts a capture; onKey or pollJoystickCapture then passes the
 * input to the model, relabels the affected rows and ends the capture. controller_ (1 keyboard, 2
 * pad) decides which codes are shown and which rows are enabled, so refreshRows has to follow a
 * change to it. Back leaves at once when nothing differs and otherwise asks first.
 */
#include "game/settings/BKVKeyConfiguration.h"

#include <cstdio>

#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/SettingsKeys.h"
#include "Cocos2DX/common/SoundHelpers.h"
#include "game/GameInput.h"
#include "game/SceneFactory.h"
#include "game/settings/BKVKeyPlayerSettings.h"
#include "game/settings/SettingsParts.h"

USING_NS_CC;
using namespace settingsui;

namespace {

// The row's links: up, down, left, right.
const int kLinks[BKVKeyConfiguration::kEntryCount][4] = {
    {12, 1, 5, 5},   {0, 2, 6, 6},   {1, 3, 7, 7},     {2, 4, 8, 8},     {3, 10, 9, 9},  {13, 6, 0, 0},
    {5, 7, 1, 1},    {6, 8, 2, 2},   {7, 9, 3, 3},     {8, 10, 4, 4},    {4, 11, -1, -1}, {10, 12, -1, -1},
    {11, 0, 13, 13}, {11, 5, 12, 12}, {-1, -1, 15, 15}, {-1, -1, 14, 14},
};

// A null node or one that isn't a TTF label is left alone, so callers can pass a row's second
// label unchecked.
void setLabelText(CCNode *label, const std::string &s) {
  if (auto *ttf = dynamic_cast<CCLabelTTF *>(label)) ttf->setString(s.c_str());
}

std::string keyText(int device, int code) {
  return toUpperLabel(device == KeyConfigModel::kPad ? ControlsMapping::padCodeName(code)
                                                     : ControlsMapping::keyName(code));
}

}  // namespace

BKVKeyConfiguration::~BKVKeyConfiguration() = default;

bool BKVKeyConfiguration::init() {
  // Any stored value other than 2 counts as player 1, which keeps player_ - 1 a valid zero-based
  // index.
  player_ = getInt("player_num", 1) == 2 ? 2 : 1;
  captureRow_ = -1;
  rememberedEntry_ = -1;
  changed_ = false;
  if (!initLayer("bg_controls", CCSizeMake(1024, 768), player_ == 1 ? "controls_p1_button" : "controls_p2_button",
                 ccp(512, 717), nullptr, CCPointZero))
    return false;
  if (getBool("comeFromEmuScene", false)) setPerPlayerCursors(getInt("nb_simultaneous_players", 1) >= 2);

  ControlsMapping &mapping = ControlsMapping::getInstance();
  ControlsMapping::Mapping stored;
  // currentMap numbers devices from 1 while the copy counts from 0: the pad, device 2, lands in
  // stored[p][1].
  for (int p = 0; p < 2; ++p)
    for (int d = 0; d < 2; ++d) stored[p][d] = mapping.currentMap(p, d + 1);
  // The model gets the stored codes and the defaults side by side, so a reset or a discard needs
  // no second read of the mapping.
  model_ = std::make_unique<KeyConfigModel>(player_, stored, ControlsMapping::defaultMapping(),
                                            getBool(makePlayerKey(player_, "EnableAutofire").c_str(), false));
  controller_ = getInt(makePlayerKey(player_, "currentController").c_str(), 1) == 2 ? 2 : 1;
  joystickCount_ = joystickBackend().probeCount();

  const char *font = textFontName();
  const bool cjk = isCJKLanguage();
  CCMenu *menu = CCMenu::create();
  menu->setPosition(CCPointZero);
  background()->addChild(menu, 1);
  setMenu(menu);

  // Tabs.
  addSprite(this, "menus/btn_slectpad.png", 512, 588, 0);
  const char *tabKeys[2] = {"keyboard_control_label", "gamepad_control_label"};
  const SEL_MenuHandler tabActions[2] = {menu_selector(BKVKeyConfiguration::onKeyboardTab),
                                         menu_selector(BKVKeyConfiguration::onGamepadTab)};
  for (int i = 0; i < 2; ++i) {
    CCLabelTTF *label = CCLabelTTF::create(text(tabKeys[i]).c_str(), font, 14);
    BKMenuItemLabel *tab = BKMenuItemLabel::create(label, this, tabActions[i]);
    tab->setPosition(at(this, i == 0 ? 344 : 680, 592));
    menu->addChild(tab);
    tabs_[i] = tab;
    entries_[kKeyboardTab + i].item = tab;
  }
  // Without a pad the keyboard is forced for this visit, whatever device was saved, and the pad
  // tab can't be chosen until checkJoystickPresence sees one.
  if (joystickCount_ == 0) {
    controller_ = 1;
    tabs_[1]->setEnabled(false);
  }

  // Rows and autofire.
  const float rowSize = cjk ? 14.0f : 10.0f;
  const float ys[5] = {504, 461, 418, 375, 313};
  // The loop runs one step past the action rows: the last step builds the autofire button, which
  // shows on or off in place of a key name.
  for (int row = 0; row <= KeyConfigModel::kRows; ++row) {
    const bool autofire = row == KeyConfigModel::kRows;
    const std::string first = autofire ? text("autofire") : text(KeyConfigModel::rows()[row].labelKey);
    const std::string second =
        autofire ? text(model_->autofire() ? "on" : "off")
                 : toUpperLabel(mapping.displayName(player_ - 1, controller_, KeyConfigModel::rows()[row].action));
    CCLabelTTF *a = CCLabelTTF::create(first.c_str(), font, rowSize);
    CCLabelTTF *b = CCLabelTTF::create(second.c_str(), font, rowSize);
    a->setPosition(at(this, 100, 20));
    b->setPosition(at(this, 300, 20));
    CCSprite *normal = loadSpriteForAspectRatio("menus/btn_commands");
    CCSprite *selected = loadSpriteForAspectRatio("menus/roll_btn_commands");
    // A row whose art or item is missing is skipped and its rows_ slot stays null, which is why
    // the other methods test the slot before using it.
    if (!normal) continue;
    BKCCMenuItemDoubleLabelSprite2 *item = BKCCMenuItemDoubleLabelSprite2::create(
        a, b, normal, selected, this,
        autofire ? menu_selector(BKVKeyConfiguration::onAutofireToggle) : menu_selector(BKVKeyConfiguration::onRowButton));
    if (!item) continue;
    item->setContentSize(normal->getContentSize());
    item->setCascadeColorEnabled(true);
    item->setCascadeOpacityEnabled(true);
    item->setSelectedColor(selectedColor_);
    item->setActivatedColor(selectedColor_);
    // onRowButton reads this tag to learn which row to capture.
    item->setTag(row);
    // Rows 0 to 4 fill the left column and 5 to 9 the right, sharing the heights: row 7 takes
    // ys[2], 418, beside row 2.
    item->setPosition(row < 5 ? at(this, 300, ys[row]) : at(this, 724, ys[row - 5]));
    menu->addChild(item);
    rows_[row] = item;
    entries_[row].item = item;
  }

  // Reset and back.
  reset_ = addLabelButton(this, "btn_generic_mppal", "reset_default", 512, 150, font, cjk ? 14.0f : 12.0f,
                          menu_selector(BKVKeyConfiguration::onResetDefaults));
  back_ = addLabelButton(this, "btn_back_generic", "back_label", 125, 50, font, 12.0f,
                         menu_selector(BKVKeyConfiguration::onBackButton));
  entries_[kReset].item = reset_;
  entries_[kBackEntry].item = back_;

  // The popup.
  popup_ = addPopup(this);
  CCLabelTTF *question = CCLabelTTF::create(text("key_confirmation").c_str(), font, 16);
  question->setColor(normalColor_);
  question->setPosition(at(this, 512, 200));
  popup_->addChild(question, 1);
  popupMenu_ = CCMenu::create();
  popupMenu_->setPosition(CCPointZero);
  popup_->addChild(popupMenu_, 1);
  const char *answers[2] = {"yes", "no"};
  const SEL_MenuHandler answerActions[2] = {menu_selector(BKVKeyConfiguration::saveKeys),
                                            menu_selector(BKVKeyConfiguration::discardChanges)};
  for (int i = 0; i < 2; ++i) {
    CCLabelTTF *label = CCLabelTTF::create(text(answers[i]).c_str(), font, 16);
    CCMenuItemLabel *item = CCMenuItemLabel::create(label, this, answerActions[i]);
    item->setColor(normalColor_);
    addPopupAnswer(this, popup_, popupMenu_, item, i == 0 ? 256 : 768);
    yesNo_[i] = item;
    entries_[kYes + i].item = item;
  }

  // The links go in last, once every item pointer has been stored. They are entry numbers, with -1
  // for no neighbour; Yes and No link only to each other, so the cursor can't walk out of the
  // question.
  for (int e = 0; e < kEntryCount; ++e) {
    BKMenuItem &entry = entries_[e];
    setEntry(entry, entry.item, kLinks[e][0], kLinks[e][1], kLinks[e][2], kLinks[e][3]);
  }
  setEntries(entries_, kEntryCount);
  // Besides hiding the popup, this gives the items their first enabled state through
  // applyItemStates, which needs entries_ filled and joystickCount_ known.
  showConfirmPopup(false);
  groups_[0].allocate(1, 2);
  groups_[0].setRow(0, 2, kKeyboardTab, kGamepadTab);
  groups_[1].allocate(5, 2);
  // Each group row pairs the two columns: row 3 holds entries 3 and 8.
  for (int r = 0; r < 5; ++r) groups_[1].setRow(r, 2, r, r + 5);
  setGroups(groups_, 2);

  // setController leaves the cursor on the device's tab, so the first row is selected afterwards:
  // entry 0 for the keyboard, or 5, the head of the right column, for the pad.
  setController(controller_);
  refreshRows();
  selectEntry(controller_ == 1 ? 0 : 5, 0, false);
  schedule(schedule_selector(BKVKeyConfiguration::checkJoystickPresence), 1.0f);
  return true;
}

// Gives an empty string for a row out of range, a row that wasn't built or a label of another
// type.
std::string BKVKeyConfiguration::rowText(int row) const {
  if (row < 0 || row > KeyConfigModel::kRows || !rows_[row]) return {};
  auto *label = dynamic_cast<CCLabelTTF *>(rows_[row]->getSecondLabel());
  return label ? label->getString() : std::string();
}

void BKVKeyConfiguration::reselect(int entry) { settingsui::reselect(this, entry); }

// Rows that setRowEnabled dimmed to 170 become fully opaque while the cursor is on them.
void BKVKeyConfiguration::onEntryHighlighted(int entry, int cursor, bool sound) {
  BKCCLayerBase::onEntryHighlighted(entry, cursor, sound);
  if (validEntry(entry) && entries_[entry].item) entries_[entry].item->setOpacity(255);
}

void BKVKeyConfiguration::onEntryUnhighlighted(int entry, int cursor) {
  (void)cursor;
  if (entry != kKeyboardTab && entry != kGamepadTab) return;
  // The tab of the device in use stays red after the cursor leaves it. Tab entries 12 and 13 less
  // 11 give controllers 1 and 2.
  if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(entries_[entry].item))
    rgba->setColor(entry - 11 == controller_ ? flow::kRed : flow::kWhite);
}

void BKVKeyConfiguration::keyBackClicked() {
  // Back is ignored during a capture, so the screen can't be left with the menu disabled and a row
  // waiting for input.
  if (captureRow_ < 0) onBack();
}

void BKVKeyConfiguration::onKeyboardTab(CCObject *) {
  setController(1);
  refreshRows();
}

void BKVKeyConfiguration::onGamepadTab(CCObject *) {
  setController(2);
  refreshRows();
}

void BKVKeyConfiguration::onRowButton(CCObject *item) {
  if (auto *node = dynamic_cast<CCNode *>(item)) startCapture(node->getTag());
}

// Saves the choice at once, apart from the question about the bindings, and moves the first cursor
// to the chosen tab. Rows aren't updated here; callers follow with refreshRows. controller_ is set
// first because onEntryUnhighlighted compares the tabs with it.
void BKVKeyConfiguration::setController(int n) {
  controller_ = n == 2 ? 2 : 1;
  setInt(makePlayerKey(player_, "currentController").c_str(), controller_);
  flush();
  const int current = getCursorEntry(0);
  if (validEntry(current)) unselectEntry(current, 0);
  selectEntry(controller_ + 11, 0, false);
  if (auto *other = dynamic_cast<CCRGBAProtocol *>(tabs_[controller_ == 1 ? 1 : 0])) other->setColor(flow::kWhite);
}

void BKVKeyConfiguration::setRowEnabled(int row, bool enabled) {
  if (row < 0 || row > KeyConfigModel::kRows || !rows_[row]) return;
  rows_[row]->setEnabled(enabled);
  rows_[row]->setColor(normalColor_);
  rows_[row]->setOpacity(enabled ? 255 : 170);
}

// Enables the rows the current device can use, moves the cursor off a row that has just been
// disabled, then rewrites the labels from the model, so unsaved bindings show. The autofire row
// lies outside both loops and keeps its state.
void BKVKeyConfiguration::refreshRows() {
  for (int row = 0; row < KeyConfigModel::kRows; ++row) setRowEnabled(row, KeyConfigModel::rowEnabled(row, controller_));
  const int current = getCursorEntry(0);
  if (current >= 0 && current < KeyConfigModel::kRows && !KeyConfigModel::rowEnabled(current, controller_)) {
    unselectEntry(current, 0);
    // The fallback is autofire (9) for the keyboard and row 5 for the pad.
    selectEntry(controller_ == 1 ? 9 : 5, 0, false);
  }
  for (int row = 0; row < KeyConfigModel::kRows; ++row)
    if (rows_[row]) setLabelText(rows_[row]->getSecondLabel(), keyText(controller_, model_->rowCode(row, controller_)));
}

void BKVKeyConfiguration::setAutofireLabel(bool on) {
  if (rows_[kAutofire]) setLabelText(rows_[kAutofire]->getSecondLabel(), text(on ? "on" : "off"));
}

// Resets colour and scale, then enables either the two answers or everything else, depending on
// popupShown_. With the popup closed, action rows still depend on the device and the pad tab on a
// connected pad.
void BKVKeyConfiguration::applyItemStates() {
  for (int e = 0; e < kEntryCount; ++e) {
    CCMenuItem *item = entries_[e].item;
    if (!item) continue;
    if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(item)) rgba->setColor(normalColor_);
    item->setScale(1.0f);
    const bool popupEntry = e == kYes || e == kNo;
    bool on = popupShown_ ? popupEntry : !popupEntry;
    if (!popupShown_) {
      if (e < KeyConfigModel::kRows) on = KeyConfigModel::rowEnabled(e, controller_);
      if (e == kGamepadTab) on = joystickCount_ > 0;
    }
    item->setEnabled(on);
  }
}

void BKVKeyConfiguration::showConfirmPopup(bool show) {
  // Set before showQuestion, because the callback handed to it reads this flag.
  popupShown_ = show;
  showQuestion(this, popup_, show, kYes, kNo, kNo, rememberedEntry_, [this] { applyItemStates(); });
}

// Puts the screen into capture: the menu and touch go off while the keyboard stays on, so that
// onKey receives the next key. A second start, or a row that isn't an action row (autofire
// included), is refused.
void BKVKeyConfiguration::startCapture(int row) {
  if (captureRow_ >= 0 || row < 0 || row >= KeyConfigModel::kRows) return;
  menusound::play(menusound::kPreselect);
  if (menu_) menu_->setEnabled(false);
  KesCCLayer::setEnabled(false);
  setTouchEnabled(false);
  setKeyboardEnabled(true);
  if (controller_ == 2) {
    SDLJoystickHandler::start();
    // The interval is shorter than a frame, so the poll runs on every frame while a pad button is
    // awaited.
    schedule(schedule_selector(BKVKeyConfiguration::pollJoystickCapture), 0.0001f);
  }
  if (rows_[row]) setLabelText(rows_[row]->getSecondLabel(), text("?"));
  // From here on captureRow_ marks the capture as running; onKey, keyBackClicked and the poll all
  // test it.
  captureRow_ = row;
}

void BKVKeyConfiguration::restoreRowLabel(int row) {
  // Raised for every call, even when a capture was cancelled, so a path that ends without changes
  // has to lower it afterwards, as onBack and discardChanges do.
  changed_ = true;
  if (row < 0 || row >= KeyConfigModel::kRows || !rows_[row]) return;
  setLabelText(rows_[row]->getSecondLabel(), keyText(controller_, model_->rowCode(row, controller_)));
}

// Undoes startCapture. Callers restore the row's label first; the row is kept in a local so that
// the cursor can return to it, and the capture mark is cleared last.
void BKVKeyConfiguration::endCapture() {
  const int row = captureRow_;
  setKeyboardEnabled(false);
  SDLJoystickHandler::stop();
  unschedule(schedule_selector(BKVKeyConfiguration::pollJoystickCapture));
  if (menu_) menu_->setEnabled(true);
  setTouchEnabled(true);
  KesCCLayer::setEnabled(true);
  refreshRows();
  reselect(row);
  captureRow_ = -1;
}

void BKVKeyConfiguration::onKey(int code, int message) {
  if (captureRow_ < 0) {
    KesCCLayer::onKey(code, message);
    return;
  }
  // A binding is taken on release; the press before it is swallowed here and doesn't reach the
  // menu.
  if (message != kMessageKeyUp) return;
  const int row = captureRow_;
  // A code counts as named when its name differs from the one given to kNoKey. Escape is passed as
  // acceptable even without a name.
  const bool named = ControlsMapping::keyName(code) != ControlsMapping::keyName(KeyConfigModel::kNoKey);
  const KeyConfigModel::Outcome out = model_->captureKey(row, controller_, code, named || code == game_input::kEscapeKey);
  switch (out.result) {
    // A refused key leaves the capture running, so the row still shows its question mark and waits
    // for another key.
    case KeyConfigModel::Capture::Refused: return;
    case KeyConfigModel::Capture::Cancelled:
    case KeyConfigModel::Capture::Unchanged: break;
    case KeyConfigModel::Capture::Bound:
      // Displaced players are counted from 0. If the key was taken from the other player there is
      // no row on this screen to relabel.
      if (out.displacedPlayer == player_ - 1) {
        for (int r = 0; r < KeyConfigModel::kRows; ++r)
          if (KeyConfigModel::rows()[r].action == out.displacedAction) restoreRowLabel(r);
      }
      break;
  }
  // Cancelled, unchanged and bound captures all end here, and the label returns from the question
  // mark to the model's code.
  restoreRowLabel(row);
  endCapture();
}

void BKVKeyConfiguration::pollJoystickCapture(float) {
  if (captureRow_ < 0 || controller_ != 2) {
    // With no pad capture running, the tick just pumps the joysticks and takes no event.
    pumpJoysticks(0);
    return;
  }
  JoystickBackend &pads = joystickBackend();
  pads.pumpEvents();
  JoystickEvent event;
  // One event is taken per tick, and anything but a button press is dropped, so stick movement
  // can't bind a row.
  if (pads.takeEvents(&event, 1) < 1) return;
  if (event.type != kJoyButtonDown) return;
  const int id = getInt(makePlayerKey(player_, "joystickID").c_str(), -1);
  // With a pad assigned to the player, only its buttons count: with id 1, a press from pad 0 is
  // ignored. An id of -1 accepts any pad.
  if (id != -1 && (!isValidIndex(id) || event.which != id)) return;
  const int row = captureRow_;
  const KeyConfigModel::Outcome out = model_->capturePad(row, event.number);
  // A negative action means the button was free; otherwise the row that lost it is relabelled too.
  if (out.displacedAction >= 0) {
    for (int r = 0; r < KeyConfigModel::kRows; ++r)
      if (KeyConfigModel::rows()[r].action == out.displacedAction) restoreRowLabel(r);
  }
  restoreRowLabel(row);
  endCapture();
}

// Runs once a second and acts only when the number of pads has changed. Losing the last one sends
// the screen back to the keyboard.
void BKVKeyConfiguration::checkJoystickPresence(float) {
  const int count = checkHotPlug();
  if (count == joystickCount_) return;
  joystickCount_ = count;
  if (count == 0) {
    if (controller_ == 2) {
      // The capture is closed while controller_ is still 2, so the row's label is restored with
      // its pad code before the switch.
      if (captureRow_ >= 0) {
        restoreRowLabel(captureRow_);
        endCapture();
      }
      controller_ = 1;
      setController(1);
      refreshRows();
    }
    if (tabs_[1]) tabs_[1]->setEnabled(false);
  } else if (tabs_[1]) {
    tabs_[1]->setEnabled(true);
  }
}

// Changes the model alone; the setting is stored and applied in saveKeys.
void BKVKeyConfiguration::onAutofireToggle(CCObject *) {
  menusound::play(menusound::kPreselect);
  model_->toggleAutofire();
  setAutofireLabel(model_->autofire());
  changed_ = true;
  reselect(kAutofire);
}

void BKVKeyConfiguration::onResetDefaults(CCObject *) {
  menusound::play(menusound::kPreselect);
  // The defaults go into the model, not the stored mapping, so leaving without saving can still
  // drop them.
  model_->resetToDefaults();
  for (int row = 0; row < KeyConfigModel::kRows; ++row) restoreRowLabel(row);
  setAutofireLabel(false);
  changed_ = true;
  reselect(kReset);
}

// With no differences Back leaves. Otherwise the first Back opens the question, and a second one
// while it is open acts as No.
void BKVKeyConfiguration::onBack() {
  if (!model_->differs()) {
    changed_ = false;
    leaveScreen();
  } else if (!popupShown_) {
    showConfirmPopup(true);
  } else {
    discardChanges(nullptr);
  }
}

void BKVKeyConfiguration::saveKeys(CCObject *) {
  ControlsMapping &mapping = ControlsMapping::getInstance();
  // Each write carries its own player index, since binding a key here can take it from the other
  // player. The mapping is updated before leaveScreen flushes the settings.
  for (const KeyConfigModel::Write &w : model_->writes()) mapping.setCode(w.playerIndex, w.device, w.action, w.code);
  settingsServices().setAutofire(player_ - 1, model_->autofire());
  setBool(makePlayerKey(player_, "EnableAutofire").c_str(), model_->autofire());
  leaveScreen();
}

// Answering No closes the question but stays on this screen. changed_ is lowered last because
// restoreRowLabel raises it for each row.
void BKVKeyConfiguration::discardChanges(CCObject *) {
  model_->discard();
  for (int row = 0; row < KeyConfigModel::kRows; ++row) restoreRowLabel(row);
  setAutofireLabel(model_->autofire());
  showConfirmPopup(false);
  changed_ = false;
}

void BKVKeyConfiguration::leaveScreen() {
  // Input is cut off first, so a second press can't start another exit during the scene change.
  KesCCLayer::setEnabled(false);
  menusound::play(menusound::kPreselect);
  setKeyboardEnabled(false);
  unschedule(schedule_selector(BKVKeyConfiguration::checkJoystickPresence));
  assignDefaultJoysticks();
  // Records whether this visit changed anything. It must come before the flush, which in turn
  // comes before the next scene is opened.
  setBool("settingsUpdated", changed_);
  setBool("back_button", true);
  flush();
  leaveToScene(this, &sceneOf<BKVKeyPlayerSettings>, SceneTransition::None);
}
