/*
 * Gives menu screens their common look and their cursor navigation. The background comes first: it
 * sets the scale that maps design positions onto its pixels, and it is the parent of the title and
 * description. A screen then supplies a table of entries, optionally with groups, and key presses
 * or mouse moves pick an entry in it. Both routes end in selectEntry, which unhighlights the
 * cursor's old entry, records the new one and highlights it, while onValidate recolours and
 * activates the entry under the acting cursor. The table is borrowed, so it must outlive its use
 * by the layer.
 */
#include "Cocos2DX/common/BKCCLayerBase.h"

#include <cstdio>
#include <string>

#include "Cocos2DX/common/FontChoice.h"
#include "Cocos2DX/common/ImagesAndFonts.h"
#include "Cocos2DX/common/KesMenuItems.h"
#include "Cocos2DX/common/Navigation.h"
#include "Cocos2DX/common/MenuSound.h"
#include "Cocos2DX/common/StringsLoader.h"

USING_NS_CC;

namespace {

// Items that do not implement the colour protocol are left as they are.
void setItemColour(CCMenuItem *item, const ccColor3B &c) {
  if (CCRGBAProtocol *rgba = dynamic_cast<CCRGBAProtocol *>(item)) rgba->setColor(c);
}

// The navigation table as the grid rules see it.
struct EntryTable {
  // The adapter refers to the layer and copies nothing, so it reads the current state; moveCursor
  // builds one for each move it works out.
  const BKCCLayerBase &layer;
  int count() const { return layer.entryCount(); }
  const BKMenuItem &entry(int i) const { return layer.entries()[i]; }
  bool hasItem(int i) const { return layer.entries()[i].item != nullptr; }
  bool usable(int i) const { return layer.isUsable(layer.entries()[i].item); }
};

}  // namespace

bool BKCCLayerBase::coloursItself(CCMenuItem *item) {
  return dynamic_cast<BKCCMenuItemLabel2 *>(item) || dynamic_cast<BKCCMenuItemArrayLabelSprite2 *>(item);
}

bool BKCCLayerBase::isUsable(CCMenuItem *item) const {
  // Refusing a selected item keeps two cursors off the same entry. With a single cursor the test
  // is dropped, so the highlighted entry can still be found.
  return item && item->isVisible() && item->isEnabled() && (cursorCount_ <= 1 || !item->isSelected());
}

bool BKCCLayerBase::initLayer(const char *backgroundName, const CCSize &design, const char *titleKey,
                              const CCPoint &titlePos, const char *descriptionKey, const CCPoint &descriptionPos) {
  if (!KesCCLayer::init()) return false;
  if (backgroundName) {
    // This must precede the labels: it fills scale_, which places them, and background_, which
    // they are added to.
    setBackground(backgroundName, design, 0);
    if (!background_) return false;
  }
  if (titleKey) createTitleLabel(titleKey, titlePos);
  if (descriptionKey) createDescriptionLabel(descriptionKey, descriptionPos);
  return true;
}

CCNode *BKCCLayerBase::setBackground(const char *name, const CCSize &design, int z) {
  background_ = loadBackground(name);
  designSize_ = design;
  if (background_) {
    const CCRect box = background_->boundingBox();
    const float sx = background_->getScaleX() * design.width;
    const float sy = background_->getScaleY() * design.height;
    // The node's own scale cancels out, leaving its unscaled size over the design size, because
    // children are placed in unscaled coordinates. A background 2048 wide, drawn at 0.5, has a box
    // of 1024; with a design width of 1024, sx is 512 and the factor is 2. A zero divisor gives 0
    // instead of dividing.
    scale_ = CCSize(sx != 0 ? box.size.width / sx : 0, sy != 0 ? box.size.height / sy : 0);
    addChild(background_, z);
  }
  return background_;
}

CCLabelTTF *BKCCLayerBase::createTitleLabel(const char *key, const CCPoint &pos) {
  const std::string text = StringsLoader::getInstance()->getString(key);
  title_ = CCLabelTTF::create(text.c_str(), textFontName(), static_cast<float>(fontSizeLarge() - 5));
  if (!title_) return nullptr;
  // Positions are given on the design canvas: (512, 700) with a factor of 2 on both axes lands at
  // (1024, 1400) in the background.
  title_->setPosition(ccp(pos.x * scale_.width, pos.y * scale_.height));
  title_->setColor(normalColor_);
  if (background_) background_->addChild(title_, 1);
  return title_;
}

CCLabelTTF *BKCCLayerBase::createDescriptionLabel(const char *key, const CCPoint &pos) {
  const std::string text = StringsLoader::getInstance()->getString(key);
  description_ = CCLabelTTF::create(text.c_str(), kes::fonts::kDescriptionFont, static_cast<float>(fontSizeSmall()));
  if (!description_) return nullptr;
  description_->setPosition(ccp(pos.x * scale_.width, pos.y * scale_.height));
  if (background_) background_->addChild(description_, 1);
  return description_;
}

BKMenuItemLabelButton *BKCCLayerBase::createLabelButton(const char *image, const char *text, const CCPoint &pos,
                                                        const char *font, float fontSize, SEL_MenuHandler selector,
                                                        bool localise, int z) {
  CCMenuItemSprite *backgroundItem = createMenuImageItem(image, this, selector);
  if (!backgroundItem) return nullptr;
  BKMenuItemLabelButton *button = new BKMenuItemLabelButton();
  BKMenuItemLabelButton *made =
      createButtonLabel(button, backgroundItem, text, pos, font, fontSize, selector, localise, z);
  // createButtonLabel autoreleases the button only once it has been initialised, so after a null
  // result the object still belongs to this method.
  if (!made) delete button;
  return made;
}

BKMenuItemLabelButton *BKCCLayerBase::createButtonLabel(BKMenuItemLabelButton *button, CCMenuItemSprite *backgroundItem,
                                                        const char *text, const CCPoint &pos, const char *font,
                                                        float fontSize, SEL_MenuHandler selector, bool localise, int z) {
  if (!button || !backgroundItem) return nullptr;
  // Unlocalised null text is shown as an empty string.
  const std::string shown = localise ? StringsLoader::getInstance()->getString(text) : std::string(text ? text : "");
  CCLabelTTF *label = CCLabelTTF::create(shown.c_str(), font, fontSize);
  if (!label || !button->initWithLabel(label, this, selector)) return nullptr;
  button->autorelease();
  button->setPosition(ccp(pos.x * scale_.width, pos.y * scale_.height));
  button->setColor(normalColor_);
  button->setBackgroundItem(backgroundItem);
  backgroundItem->setPosition(button->getPosition());
  // A disabled item is passed over by the menu's touch search, so touches reach the label button
  // lying on it.
  backgroundItem->setEnabled(false);
  if (menu_) {
    // Children of equal z are drawn in the order they were added, so the image goes in first to
    // lie under its label.
    menu_->addChild(backgroundItem, z);
    menu_->addChild(button, z);
  }
  return button;
}

// Stores the pointer without copying. A null table or a negative count leaves no entries, which
// validEntry then rejects for every index.
void BKCCLayerBase::setEntries(BKMenuItem *entries, int count) {
  entries_ = entries;
  entryCount_ = entries ? (count > 0 ? count : 0) : 0;
  for (int i = 0; i < entryCount_; ++i) {
    BKMenuItem &e = entries_[i];
    e.setActivatedColor(activatedColor_);
    CCMenuItem *item = e.item;
    // Image and sprite items rest in the colour that other items use for their highlight, and get
    // a separate one when selected. This fills the table alone; an item is tinted when it is next
    // selected, unselected or activated.
    if (dynamic_cast<CCMenuItemImage *>(item) || dynamic_cast<CCMenuItemSprite *>(item)) {
      e.setNormalColor(selectedColor_);
      e.setSelectedColor(ccc3(255, 186, 0));
    } else {
      e.setNormalColor(normalColor_);
      e.setSelectedColor(selectedColor_);
    }
  }
  // Old indices would point into the previous table, so both cursors start with no entry.
  cursorEntries_[0] = cursorEntries_[1] = -1;
}

// Works on the entries already stored, so it has to be called after setEntries.
void BKCCLayerBase::setGroups(NavGroup *groups, int count) {
  groups_ = groups;
  groupCount_ = groups ? count : 0;
  nav::assignGroups(entries_, entryCount_, groups_, groupCount_);
}

int BKCCLayerBase::getCursorEntry(int cursor) const {
  if (cursor < 0 || cursor >= cursorCount_) return -1;
  return cursorEntries_[cursor];
}

// Moves the cursor's record without touching any highlight; selectEntry does that part. The
// entry's group also remembers the row and column for this cursor.
void BKCCLayerBase::setCursorEntry(int cursor, int entry) {
  if (cursor < 0 || cursor >= cursorCount_) return;
  cursorEntries_[cursor] = entry;
  if (validEntry(entry) && entries_[entry].group) {
    NavGroup *g = entries_[entry].group;
    g->rowPosition[cursor] = entries_[entry].row;
    g->columnPosition[cursor] = entries_[entry].column;
  }
}

// A negative cursor highlights an entry without recording it and has no previous entry to clear.
// An invalid entry with a valid cursor just removes the old highlight.
void BKCCLayerBase::selectEntry(int entry, int cursor, bool playSound) {
  if (cursor >= cursorCount_) return;
  const int previous = cursor < 0 ? -1 : cursorEntries_[cursor];
  // Stopping here keeps a mouse resting on one item from replaying the sound on each movement.
  if (entry == previous) return;
  CCMenuItem *item = validEntry(entry) ? entries_[entry].item : nullptr;
  unselectEntry(previous, cursor);
  // Must follow unselectEntry, which resets this cursor's record to -1 and would otherwise erase
  // the new entry.
  if (cursor >= 0) setCursorEntry(cursor, entry);
  if (!item) return;
  if (!coloursItself(item)) setItemColour(item, entries_[entry].getSelectedColor());
  if (!item->isSelected()) item->selected();
  onEntryHighlighted(entry, cursor, playSound);
}

void BKCCLayerBase::unselectEntry(int entry, int cursor) {
  if (cursor >= cursorCount_ || !validEntry(entry)) return;
  CCMenuItem *item = entries_[entry].item;
  if (!item) return;
  if (!coloursItself(item)) setItemColour(item, entries_[entry].getNormalColor());
  item->unselected();
  if (cursor >= 0) cursorEntries_[cursor] = -1;
  onEntryUnhighlighted(entry, cursor);
}

void BKCCLayerBase::recolourAndActivate(int entry, int cursor) {
  if (cursor >= cursorCount_ || entry < 0) return;
  if (validEntry(entry)) {
    CCMenuItem *item = entries_[entry].item;
    // The colour is set before activation, since the item's callback may change the screen.
    if (item && !coloursItself(item)) setItemColour(item, entries_[entry].getActivatedColor());
  }
  activateEntry(entry, cursor);
}

void BKCCLayerBase::activateEntry(int entry, int cursor) {
  if (cursor >= cursorCount_ || !validEntry(entry)) return;
  if (CCMenuItem *item = entries_[entry].item) {
    // The callback may remove the item from its menu, so an extra reference keeps it alive until
    // activate() has returned.
    item->retain();
    item->activate();
    item->release();
  }
}

void BKCCLayerBase::onEntryHighlighted(int entry, int cursor, bool sound) {
  if (cursor >= cursorCount_) return;
  if (sound) menusound::play(menusound::kPreselect);
  // An entry without a description key leaves the previous text standing.
  if (description_ && validEntry(entry) && entries_[entry].descriptionKey) {
    description_->setString(StringsLoader::getInstance()->getString(entries_[entry].descriptionKey).c_str());
  }
}

void BKCCLayerBase::onEntryUnhighlighted(int, int) {}

void BKCCLayerBase::moveCursor(int direction, int cursor) {
  if (cursor >= cursorCount_ || !entries_) return;
  const int current = cursor < 0 ? -1 : cursorEntries_[cursor];
  const int target = nav::moveTarget(EntryTable{*this}, current, direction, cursor);
  // A negative target means there is nowhere to go, and the highlight stays put.
  if (target >= 0) selectEntry(target, cursor, true);
}

int BKCCLayerBase::actingCursor() const {
  return nav::actingCursor(forcedCursor_, lastInputPlayer_, perPlayerCursors_, cursorCount_);
}

void BKCCLayerBase::onUp() { moveCursor(nav::kUp, actingCursor()); }
void BKCCLayerBase::onDown() { moveCursor(nav::kDown, actingCursor()); }
void BKCCLayerBase::onLeft() { moveCursor(nav::kLeft, actingCursor()); }
void BKCCLayerBase::onRight() { moveCursor(nav::kRight, actingCursor()); }

void BKCCLayerBase::onValidate() {
  const int c = actingCursor();
  // The range check protects the array access below. A cursor with no entry passes -1 on, which
  // recolourAndActivate ignores.
  if (c < 0 || c >= cursorCount_) return;
  recolourAndActivate(cursorEntries_[c], c);
}

void BKCCLayerBase::onLB() {
  std::printf("pressed LB\n");
  std::fflush(stdout);
}

void BKCCLayerBase::onBack() {}
void BKCCLayerBase::keyBackClicked() { onBack(); }

void BKCCLayerBase::mouseMoved(CCPoint point) {
  if (isVisible() && isEnabled()) hoverAt(point);
}

int BKCCLayerBase::entryAt(const CCPoint &point) {
  if (!entries_) return -1;
  // Mouse points count y from the top of the window, whereas node coordinates count it from the
  // bottom.
  const CCPoint gl = CCDirector::sharedDirector()->convertToGL(point);
  for (int i = 0; i < entryCount_; ++i) {
    CCMenuItem *item = entries_[i].item;
    if (!isUsable(item)) continue;
    const CCPoint local = item->convertToNodeSpace(gl);
    const CCRect r = item->rect();
    // The converted point is relative to the item's own corner, so the rectangle's origin, which
    // is in the parent's space, is dropped: one at (300, 400) sized 200 x 50 is tested as (0, 0,
    // 200, 50). Where items overlap, the earlier table entry wins.
    const CCRect area(0, 0, r.size.width, r.size.height);
    if (area.containsPoint(local)) return i;
  }
  return -1;
}

int BKCCLayerBase::hoverAt(const CCPoint &point) {
  const int e = entryAt(point);
  // An unset forced cursor (-1) falls back to cursor 0. When nothing is under the point the last
  // highlight is kept.
  if (e >= 0) selectEntry(e, forcedCursor_ > 0 ? forcedCursor_ : 0, true);
  return e;
}
