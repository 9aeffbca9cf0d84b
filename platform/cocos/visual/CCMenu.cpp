/*
 * Builds a window-sized layer of menu items and turns one touch at a time into highlighting and
 * activation. ccTouchBegan claims the touch and moves the state from waiting to tracking,
 * ccTouchMoved shifts the highlight, and ccTouchEnded or ccTouchCancelled returns to waiting, with
 * only the former activating the item. The handlers share m_pSelectedItem and m_eState. The align
 * methods place the children around the menu's origin, which initWithArray puts at the centre of
 * the window.
 */
#include "platform/cocos/visual/CCMenu.h"

#include <cstdarg>

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/core/CCTouch.h"
#include "platform/cocos/visual/CCCreate.h"

NS_CC_BEGIN

CCMenu *CCMenu::create() { return createWithArray(nullptr); }

CCMenu *CCMenu::create(CCMenuItem *item, ...) {
  CCArray *items = CCArray::create();
  // A null first item gives an empty menu without reading the argument list, since that null is
  // already the terminator.
  if (item) {
    items->addObject(item);
    va_list args;
    va_start(args, item);
    while (CCMenuItem *next = va_arg(args, CCMenuItem *)) items->addObject(next);
    va_end(args);
  }
  return createWithArray(items);
}

// The explicit null ends the variadic list; without it the loop would read past the arguments.
CCMenu *CCMenu::createWithItem(CCMenuItem *item) { return create(item, nullptr); }

CCMenu *CCMenu::createWithArray(CCArray *items) {
  return ccCreate<CCMenu>([&](CCMenu *m) { return m->initWithArray(items); });
}

bool CCMenu::init() { return initWithArray(nullptr); }

bool CCMenu::initWithArray(CCArray *items) {
  if (!CCLayerRGBA::init()) return false;
  // Priority and mode are set before touch is enabled because registerWithTouchDispatcher reads
  // the priority when it registers.
  setTouchPriority(kCCMenuHandlerPriority);
  setTouchMode(kCCTouchesOneByOne);
  setTouchEnabled(true);
  m_bEnabled = true;
  const CCSize s = CCDirector::sharedDirector()->getWinSize();
  // With the anchor ignored, the position sets the lower-left origin. In a 480 by 320 window that
  // is (240, 160), so an item at (0, 0) appears in the middle of the window.
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(CCPoint(0.5f, 0.5f));
  setContentSize(s);
  setPosition(CCPoint(s.width / 2, s.height / 2));
  if (items) {
    // The array index becomes the z order, so later items draw above earlier ones. Objects that
    // are not menu items are skipped but still use up an index.
    for (unsigned i = 0; i < items->count(); ++i)
      if (auto *item = dynamic_cast<CCMenuItem *>(items->objectAtIndex(i)))
        addChild(item, static_cast<int>(i));
  }
  m_pSelectedItem = nullptr;
  m_eState = kCCMenuStateWaiting;
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

void CCMenu::registerWithTouchDispatcher() {
  // The final true makes the menu swallow the touches it claims, so delegates of lower priority do
  // not receive them.
  CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

bool CCMenu::isShownOnScreen() {
  if (!m_bVisible) return false;
  // A node's own flag says nothing about its ancestors, so the chain is walked to the root. A menu
  // without a parent is judged by its own flag alone.
  for (CCNode *c = m_pParent; c; c = c->getParent())
    if (!c->isVisible()) return false;
  return true;
}

CCMenuItem *CCMenu::itemForTouch(CCTouch *touch) {
  const CCPoint location = touch->getLocation();
  CCArray *children = getChildren();
  if (!children) return nullptr;
  for (unsigned i = 0; i < children->count(); ++i) {
    auto *item = dynamic_cast<CCMenuItem *>(children->objectAtIndex(i));
    if (!item || !item->isVisible() || !item->isEnabled()) continue;
    const CCPoint local = item->convertToNodeSpace(location);
    CCRect r = item->rect();
    // The touch is now in the item's own space, where its lower-left corner is (0, 0), while
    // rect() is in the parent's space. Only the size of the rectangle is kept; the conversion
    // already accounts for the item's position and scale.
    r.origin = CCPoint(0, 0);
    if (r.containsPoint(local)) return item;
  }
  return nullptr;
}

bool CCMenu::ccTouchBegan(CCTouch *touch, CCEvent *event) {
  CC_UNUSED_PARAM(event);
  // The state test refuses a second touch while one is being tracked.
  if (m_eState != kCCMenuStateWaiting || !m_bEnabled || !isShownOnScreen()) return false;
  m_pSelectedItem = itemForTouch(touch);
  if (!m_pSelectedItem) return false;
  m_eState = kCCMenuStateTrackingTouch;
  m_pSelectedItem->selected();
  return true;
}

void CCMenu::ccTouchEnded(CCTouch *touch, CCEvent *event) {
  CC_UNUSED_PARAM(touch);
  CC_UNUSED_PARAM(event);
  // Null here means the finger was lifted off every item, so nothing is activated. The local copy
  // keeps retain and release on the same object even if the selector leads to onExit, which clears
  // m_pSelectedItem.
  if (CCMenuItem *item = m_pSelectedItem) {
    item->retain();  // the selector may take the item out of the menu
    item->unselected();
    item->activate();
    item->release();
  }
  // Reset after activation, so the menu still counts as tracking while the selector runs.
  m_eState = kCCMenuStateWaiting;
}

void CCMenu::ccTouchCancelled(CCTouch *touch, CCEvent *event) {
  CC_UNUSED_PARAM(touch);
  CC_UNUSED_PARAM(event);
  if (m_pSelectedItem) m_pSelectedItem->unselected();
  m_eState = kCCMenuStateWaiting;
}

void CCMenu::ccTouchMoved(CCTouch *touch, CCEvent *event) {
  CC_UNUSED_PARAM(event);
  CCMenuItem *current = itemForTouch(touch);
  // Staying on the same item, or outside them all, changes nothing, so the highlight is not
  // restarted by each move.
  if (current == m_pSelectedItem) return;
  if (m_pSelectedItem) m_pSelectedItem->unselected();
  m_pSelectedItem = current;
  if (m_pSelectedItem) m_pSelectedItem->selected();
}

void CCMenu::onExit() {
  // Leaving during a touch drops the highlight and the tracking state; otherwise ccTouchBegan
  // would refuse touches after the menu is entered again.
  if (m_eState == kCCMenuStateTrackingTouch) {
    if (m_pSelectedItem) {
      m_pSelectedItem->unselected();
      m_pSelectedItem = nullptr;
    }
    m_eState = kCCMenuStateWaiting;
  }
  CCLayerRGBA::onExit();
}

void CCMenu::alignItemsVertically() { alignItemsVerticallyWithPadding(5.0f); }

void CCMenu::alignItemsVerticallyWithPadding(float padding) {
  CCArray *children = getChildren();
  if (!children || children->count() == 0) return;
  // Starts one padding short because the loop adds one per child. Two items 40 high with padding 5
  // give -5 + 45 + 45 = 85.
  float height = -padding;
  for (unsigned i = 0; i < children->count(); ++i) {
    auto *n = static_cast<CCNode *>(children->objectAtIndex(i));
    height += n->getContentSize().height * n->getScaleY() + padding;
  }
  // Works down from the top edge: for a height of 85, y starts at 42.5 and the two 40-high items
  // land at 22.5 and -22.5. This treats the position as the item's middle, matching the anchor
  // CCMenuItem sets.
  float y = height / 2.0f;
  for (unsigned i = 0; i < children->count(); ++i) {
    auto *n = static_cast<CCNode *>(children->objectAtIndex(i));
    const float h = n->getContentSize().height * n->getScaleY();
    n->setPosition(CCPoint(0, y - h / 2.0f));
    y -= h + padding;
  }
}

void CCMenu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5.0f); }

void CCMenu::alignItemsHorizontallyWithPadding(float padding) {
  CCArray *children = getChildren();
  if (!children || children->count() == 0) return;
  float width = -padding;
  for (unsigned i = 0; i < children->count(); ++i) {
    auto *n = static_cast<CCNode *>(children->objectAtIndex(i));
    width += n->getContentSize().width * n->getScaleX() + padding;
  }
  // Works rightwards from the left edge. Widths 100 and 50 with padding 5 total 155, so x starts
  // at -77.5 and the centres are -27.5 and 52.5.
  float x = -width / 2.0f;
  for (unsigned i = 0; i < children->count(); ++i) {
    auto *n = static_cast<CCNode *>(children->objectAtIndex(i));
    const float w = n->getContentSize().width * n->getScaleX();
    n->setPosition(CCPoint(x + w / 2.0f, 0));
    x += w + padding;
  }
}

NS_CC_END
