/*
 * Implements pressable items that a menu drives through selected, unselected and activate. The
 * base item keeps the target, the selector and the two state flags, and activation ends in calling
 * the selector with the item. A label item shows its highlight by zooming, a sprite item by
 * switching which of its child images is visible, and an image item loads sprites from files and
 * then behaves as a sprite item. Initialisation runs through initWithTarget first, since the later
 * steps build on the node and flags it sets up.
 */
#include "platform/cocos/visual/CCMenuItem.h"

#include "platform/cocos/visual/CCActionInterval.h"
#include "platform/cocos/visual/CCCreate.h"
#include "platform/cocos/visual/CCSprite.h"

NS_CC_BEGIN

// ---- CCMenuItem

CCMenuItem::~CCMenuItem() = default;

CCMenuItem *CCMenuItem::create() { return create(nullptr, nullptr); }

CCMenuItem *CCMenuItem::create(CCObject *target, SEL_MenuHandler selector) {
  return ccCreate<CCMenuItem>([=](CCMenuItem *i) { return i->initWithTarget(target, selector); });
}

bool CCMenuItem::initWithTarget(CCObject *target, SEL_MenuHandler selector) {
  if (!CCNodeRGBA::init()) return false;
  setAnchorPoint(CCPoint(0.5f, 0.5f));
  // The target is held as a plain pointer without a retain, so it must outlive the item or be
  // replaced through setTarget.
  m_pListener = target;
  m_pfnSelector = selector;
  m_bEnabled = true;
  m_bSelected = false;
  return true;
}

CCRect CCMenuItem::rect() {
  // Steps back from the position by the anchor's share of the size: a 100 by 40 item at (200, 100)
  // with a centred anchor starts at (150, 80). The item's scale is not included.
  return CCRect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y,
                m_obContentSize.width, m_obContentSize.height);
}

void CCMenuItem::selected() { m_bSelected = true; }
void CCMenuItem::unselected() { m_bSelected = false; }

void CCMenuItem::activate() {
  // An item without a target or selector can still be highlighted, but activating it does nothing.
  if (m_bEnabled && m_pListener && m_pfnSelector) (m_pListener->*m_pfnSelector)(this);
}

void CCMenuItem::setTarget(CCObject *target, SEL_MenuHandler selector) {
  m_pListener = target;
  m_pfnSelector = selector;
}

// ---- CCMenuItemLabel

CCMenuItemLabel *CCMenuItemLabel::create(CCNode *label, CCObject *target, SEL_MenuHandler selector) {
  return ccCreate<CCMenuItemLabel>(
      [=](CCMenuItemLabel *i) { return i->initWithLabel(label, target, selector); });
}

CCMenuItemLabel *CCMenuItemLabel::create(CCNode *label) { return create(label, nullptr, nullptr); }

bool CCMenuItemLabel::initWithLabel(CCNode *label, CCObject *target, SEL_MenuHandler selector) {
  if (!initWithTarget(target, selector)) return false;
  m_fOriginalScale = 1.0f;
  m_tColorBackup = ccWHITE;
  m_tDisabledColor = ccc3(126, 126, 126);
  setLabel(label);
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

// The label is kept alive by the child list; m_pLabel is only a plain pointer to it. Passing null
// removes the current label and leaves the content size as it was.
void CCMenuItemLabel::setLabel(CCNode *label) {
  if (label) {
    addChild(label);
    // With its lower-left corner at the item's origin, the label covers exactly the content
    // rectangle that the menu tests touches against.
    label->setAnchorPoint(CCPoint(0, 0));
    setContentSize(label->getContentSize());
  }
  if (m_pLabel) removeChild(m_pLabel, true);
  m_pLabel = label;
}

void CCMenuItemLabel::setString(const char *text) {
  // Nodes that do not implement CCLabelProtocol, and a null label, ignore the new text. Otherwise
  // the size is read again so that the touch area follows the text.
  if (auto *l = dynamic_cast<CCLabelProtocol *>(m_pLabel)) {
    l->setString(text);
    setContentSize(m_pLabel->getContentSize());
  }
}

void CCMenuItemLabel::activate() {
  if (!m_bEnabled) return;
  // The menu calls unselected just before this, which starts a shrinking zoom. Stopping it and
  // setting the scale directly puts the item at rest before the selector runs. Other actions on
  // the item are stopped too.
  stopAllActions();
  setScale(m_fOriginalScale);
  CCMenuItem::activate();
}

void CCMenuItemLabel::selected() {
  if (!m_bEnabled) return;
  CCMenuItem::selected();
  // A running zoom means the current scale is only partway, so the stored resting scale is kept.
  // Taking the scale at 1.1 during a zoom from 1.0 would aim for 1.32 instead of 1.2. With no zoom
  // running, the current scale is taken as the resting one.
  if (CCAction *running = getActionByTag(kZoomActionTag)) {
    stopAction(running);
  } else {
    m_fOriginalScale = getScale();
  }
  // The goal is computed from the resting scale, so an item resting at 2.0 grows to 2.4 in a tenth
  // of a second.
  CCAction *zoom = CCScaleTo::create(0.1f, m_fOriginalScale * 1.2f);
  zoom->setTag(kZoomActionTag);
  runAction(zoom);
}

void CCMenuItemLabel::unselected() {
  if (!m_bEnabled) return;
  CCMenuItem::unselected();
  // Ends the growing zoom so that two actions do not compete for the scale. The shrinking one gets
  // the same tag, which lets selected() recognise it if the item is highlighted again before it
  // finishes.
  stopActionByTag(kZoomActionTag);
  CCAction *zoom = CCScaleTo::create(0.1f, m_fOriginalScale);
  zoom->setTag(kZoomActionTag);
  runAction(zoom);
}

void CCMenuItemLabel::setEnabled(bool enabled) {
  // Only a real change touches the colours. Disabling twice would otherwise save the disabled
  // colour as the backup, and enabling could no longer restore the original.
  if (m_bEnabled != enabled) {
    auto *rgba = dynamic_cast<CCRGBAProtocol *>(m_pLabel);
    if (rgba) {
      if (!enabled) {
        // Saves the label's own colour, not the displayed one, so a parent's tint is not baked in
        // when it is restored.
        m_tColorBackup = rgba->getColor();
        rgba->setColor(m_tDisabledColor);
      } else {
        rgba->setColor(m_tColorBackup);
      }
    }
  }
  // Runs even when the label has no colour support; then only the flag changes.
  CCMenuItem::setEnabled(enabled);
}

// ---- CCMenuItemSprite

CCMenuItemSprite *CCMenuItemSprite::create(CCNode *normalSprite, CCNode *selectedSprite,
                                           CCNode *disabledSprite) {
  return create(normalSprite, selectedSprite, disabledSprite, nullptr, nullptr);
}

CCMenuItemSprite *CCMenuItemSprite::create(CCNode *normalSprite, CCNode *selectedSprite,
                                           CCObject *target, SEL_MenuHandler selector) {
  return create(normalSprite, selectedSprite, nullptr, target, selector);
}

CCMenuItemSprite *CCMenuItemSprite::create(CCNode *normalSprite, CCNode *selectedSprite,
                                           CCNode *disabledSprite, CCObject *target,
                                           SEL_MenuHandler selector) {
  return ccCreate<CCMenuItemSprite>([=](CCMenuItemSprite *i) {
    return i->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, target, selector);
  });
}

bool CCMenuItemSprite::initWithNormalSprite(CCNode *normalSprite, CCNode *selectedSprite,
                                            CCNode *disabledSprite, CCObject *target,
                                            SEL_MenuHandler selector) {
  // Comes before the images because their setters call updateImagesVisibility, which reads the
  // enabled flag reset here.
  if (!initWithTarget(target, selector)) return false;
  setNormalImage(normalSprite);
  setSelectedImage(selectedSprite);
  setDisabledImage(disabledSprite);
  // Also covers a repeated init with the same normal image, where setNormalImage returns before it
  // sets the size.
  if (m_pNormalImage) setContentSize(m_pNormalImage->getContentSize());
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

void CCMenuItemSprite::setNormalImage(CCNode *image) {
  // Without this return, the same image would be added as a child again and then removed as the
  // old one.
  if (image == m_pNormalImage) return;
  if (image) {
    addChild(image, 0, kCCMenuItemNormalTag);
    image->setAnchorPoint(CCPoint(0, 0));
  }
  if (m_pNormalImage) removeChild(m_pNormalImage, true);
  m_pNormalImage = image;
  // Only the normal image sets the item's size and so its touch area; the selected and disabled
  // images leave it alone.
  if (image) setContentSize(image->getContentSize());
  updateImagesVisibility();
}

// Null drops the current image, after which highlighting leaves the normal image showing. A
// replacement starts hidden even on a highlighted item, until selected() runs again.
void CCMenuItemSprite::setSelectedImage(CCNode *image) {
  if (image == m_pSelectedImage) return;
  if (image) {
    addChild(image, 0, kCCMenuItemSelectedTag);
    image->setAnchorPoint(CCPoint(0, 0));
  }
  if (m_pSelectedImage) removeChild(m_pSelectedImage, true);
  m_pSelectedImage = image;
  updateImagesVisibility();
}

void CCMenuItemSprite::setDisabledImage(CCNode *image) {
  if (image == m_pDisabledImage) return;
  if (image) {
    addChild(image, 0, kCCMenuItemDisabledTag);
    image->setAnchorPoint(CCPoint(0, 0));
  }
  if (m_pDisabledImage) removeChild(m_pDisabledImage, true);
  // Stored before the refresh, so replacing the image of a disabled item shows the new one at
  // once.
  m_pDisabledImage = image;
  updateImagesVisibility();
}

void CCMenuItemSprite::selected() {
  CCMenuItem::selected();
  // Without a normal image the flag still changes, but no visibility does.
  if (!m_pNormalImage) return;
  if (m_pDisabledImage) m_pDisabledImage->setVisible(false);
  if (m_pSelectedImage) {
    m_pNormalImage->setVisible(false);
    m_pSelectedImage->setVisible(true);
  } else {
    // With no selected image the normal one stays up, so the item does not vanish while pressed.
    m_pNormalImage->setVisible(true);
  }
}

void CCMenuItemSprite::unselected() {
  CCMenuItem::unselected();
  if (!m_pNormalImage) return;
  m_pNormalImage->setVisible(true);
  if (m_pSelectedImage) m_pSelectedImage->setVisible(false);
  if (m_pDisabledImage) m_pDisabledImage->setVisible(false);
}

void CCMenuItemSprite::setEnabled(bool enabled) {
  if (m_bEnabled != enabled) {
    // The flag must change first, because updateImagesVisibility chooses the image from it.
    CCMenuItem::setEnabled(enabled);
    updateImagesVisibility();
  }
}

void CCMenuItemSprite::updateImagesVisibility() {
  // A disabled item without a disabled image falls back to the normal one. Both branches hide the
  // selected image, so a refresh also ends any visible highlight.
  if (m_bEnabled || !m_pDisabledImage) {
    if (m_pNormalImage) m_pNormalImage->setVisible(true);
    if (m_pSelectedImage) m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage) m_pDisabledImage->setVisible(false);
  } else {
    if (m_pNormalImage) m_pNormalImage->setVisible(false);
    if (m_pSelectedImage) m_pSelectedImage->setVisible(false);
    m_pDisabledImage->setVisible(true);
  }
}

// ---- CCMenuItemImage

CCMenuItemImage *CCMenuItemImage::create() {
  return ccCreate<CCMenuItemImage>([](CCMenuItemImage *i) { return i->init(); });
}

CCMenuItemImage *CCMenuItemImage::create(const char *normalImage, const char *selectedImage) {
  return create(normalImage, selectedImage, nullptr, nullptr, nullptr);
}

CCMenuItemImage *CCMenuItemImage::create(const char *normalImage, const char *selectedImage,
                                         const char *disabledImage) {
  return create(normalImage, selectedImage, disabledImage, nullptr, nullptr);
}

CCMenuItemImage *CCMenuItemImage::create(const char *normalImage, const char *selectedImage,
                                         CCObject *target, SEL_MenuHandler selector) {
  return create(normalImage, selectedImage, nullptr, target, selector);
}

CCMenuItemImage *CCMenuItemImage::create(const char *normalImage, const char *selectedImage,
                                         const char *disabledImage, CCObject *target,
                                         SEL_MenuHandler selector) {
  return ccCreate<CCMenuItemImage>([=](CCMenuItemImage *i) {
    return i->initWithNormalImage(normalImage, selectedImage, disabledImage, target, selector);
  });
}

// Starts with no images, no target and a zero-argument init that create() can use; images can be
// set later, and the normal one then gives the item its size.
bool CCMenuItemImage::init() { return initWithNormalSprite(nullptr, nullptr, nullptr, nullptr, nullptr); }

bool CCMenuItemImage::initWithNormalImage(const char *normalImage, const char *selectedImage,
                                          const char *disabledImage, CCObject *target,
                                          SEL_MenuHandler selector) {
  CCNode *normal = normalImage ? CCSprite::create(normalImage) : nullptr;
  // Only a named normal image that fails to load stops the creation. A null name is accepted, and
  // a selected or disabled image that comes back null is treated as absent.
  if (normalImage && !normal) return false;
  CCNode *sel = selectedImage ? CCSprite::create(selectedImage) : nullptr;
  CCNode *dis = disabledImage ? CCSprite::create(disabledImage) : nullptr;
  return initWithNormalSprite(normal, sel, dis, target, selector);
}

NS_CC_END
