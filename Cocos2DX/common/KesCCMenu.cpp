/*
 * Builds menus whose highlight can be moved in steps and whose touches can work in two taps.
 * step() and ccTouchBegan() both move m_pSelectedItem, while describe() shows an item's text and
 * remembers the item. ccTouchEnded() uses that memory to tell a first tap from a second. Without a
 * description label, touches end as in a plain CCMenu.
 */
#include "Cocos2DX/common/KesCCMenu.h"

#include "Cocos2DX/common/MenuSound.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

USING_NS_CC;

KesCCMenu::~KesCCMenu() {
  // The menu owns the items' user data only when a label was set; otherwise the data is left
  // alone.
  if (!m_descriptionLabel) return;
  CCArray *children = getChildren();
  if (!children) return;
  for (unsigned i = 0; i < children->count(); ++i) {
    auto *child = static_cast<CCNode *>(children->objectAtIndex(i));
    std::free(child->getUserData());
    child->setUserData(nullptr);
  }
}

KesCCMenu *KesCCMenu::createWithArray(bool horizontal, CCArray *items) {
  auto *menu = new KesCCMenu();
  menu->m_horizontal = horizontal;
  if (menu->initWithArray(items)) {
    menu->autorelease();
    return menu;
  }
  delete menu;
  return nullptr;
}

KesCCMenu *KesCCMenu::create(bool horizontal, CCMenuItem *first, ...) {
  CCArray *items = CCArray::create();
  if (first) {
    items->addObject(first);
    va_list args;
    va_start(args, first);
    while (CCMenuItem *next = va_arg(args, CCMenuItem *)) items->addObject(next);
    va_end(args);
  }
  return createWithArray(horizontal, items);
}

void KesCCMenu::describe(CCMenuItem *item) {
  if (!m_descriptionLabel || !item) return;
  const auto *text = static_cast<const char *>(item->getUserData());
  if (!text) return;
  m_descriptionLabel->setString(text);
  m_describedItem = item;
}

void KesCCMenu::step(int delta) {
  CCArray *children = getChildren();
  const int count = children ? static_cast<int>(children->count()) : 0;
  if (count == 0) return;
  if (m_pSelectedItem) m_pSelectedItem->unselected();
  const unsigned found = m_pSelectedItem ? children->indexOfObject(m_pSelectedItem) : CC_INVALID_INDEX;
  int index;
  if (found != CC_INVALID_INDEX)
    index = static_cast<int>(found) + delta;
  else
    index = delta > 0 ? delta - 1 : count + delta;
  // Wrap-around in both directions (also for steps longer than the menu).
  index %= count;
  // The remainder keeps the sign of the dividend: from child 0 of 4, a step of -1 gives -1, which
  // becomes 3.
  if (index < 0) index += count;
  // Disabled items are not skipped, and a child that is no menu item leaves nothing selected.
  auto *item = dynamic_cast<CCMenuItem *>(children->objectAtIndex(static_cast<unsigned>(index)));
  m_pSelectedItem = item;
  if (!item) return;
  item->selected();
  describe(item);
}

bool KesCCMenu::ccTouchBegan(CCTouch *touch, CCEvent *event) {
  CC_UNUSED_PARAM(event);
  if (m_eState != kCCMenuStateWaiting || !m_bEnabled || !isShownOnScreen()) return false;
  CCMenuItem *previous = m_pSelectedItem;
  m_pSelectedItem = itemForTouch(touch);
  // A described item stays selected after its tap, so the next touch has to take the highlight off
  // it, unless it hits the same item.
  const bool unselectPrevious =
      previous && previous->isEnabled() && previous != m_pSelectedItem;
  if (m_pSelectedItem) {
    m_eState = kCCMenuStateTrackingTouch;
    m_pSelectedItem->selected();
    if (unselectPrevious) previous->unselected();
    return true;
  }
  if (unselectPrevious) previous->unselected();
  return false;
}

void KesCCMenu::ccTouchEnded(CCTouch *touch, CCEvent *event) {
  if (!m_descriptionLabel) {
    CCMenu::ccTouchEnded(touch, event);
    return;
  }
  CCMenuItem *item = m_pSelectedItem;
  if (item) {
    const auto *text = static_cast<const char *>(item->getUserData());
    // Item and text are both compared, because the label may have been given another text since.
    // An item without text is activated at the first tap.
    const bool shown = m_describedItem == item && text &&
                       std::strcmp(m_descriptionLabel->getString(), text) == 0;
    if (text && !shown) {
      menusound::play(menusound::kPreselect);
      describe(item);
    } else {
      menusound::play(menusound::kSelect);
      item->retain();  // the selector may take the item out of the menu
      item->activate();
      item->release();
    }
  }
  m_eState = kCCMenuStateWaiting;
}
