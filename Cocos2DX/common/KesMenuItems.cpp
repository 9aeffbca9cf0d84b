/*
 * Implements menu items that answer highlighting and activation with colours, picture swaps and a
 * short zoom. Label items zoom themselves; image items swap child pictures at z 0 and zoom the
 * labels above them. The helpers at the top do the shared work: the setters exchange a child and
 * its slot together, and a running zoom is found again by kZoomActionTag so that a new one can
 * replace it. During set-up the normal picture goes in before the others, because the item takes
 * its size from it. After that, selected(), unselected() and activate() drive the look, mostly
 * ignoring disabled items.
 */
#include "Cocos2DX/common/KesMenuItems.h"

#include "platform/cocos/visual/CCCreate.h"

USING_NS_CC;

namespace {

constexpr float kZoomSeconds = 0.1f;
constexpr float kZoomedScale = 1.2f;

void paint(CCNode *node, const ccColor3B &colour) {
  // A null node, or one without the colour protocol, casts to null and is left unpainted.
  if (auto *rgba = dynamic_cast<CCRGBAProtocol *>(node)) rgba->setColor(colour);
}

void show(CCNode *node, bool visible) {
  if (node) node->setVisible(visible);
}

// Runs the tagged zoom to scale on node.
void zoomTo(CCNode *node, float scale) {
  if (!node) return;
  CCAction *zoom = CCScaleTo::create(kZoomSeconds, scale);
  // The tag lets the zoom be stopped later without touching other actions on the node.
  zoom->setTag(kZoomActionTag);
  node->runAction(zoom);
}

// Stops a running zoom; without one, the node's current scale is its resting scale.
void stopZoomOrRemember(CCNode *node, float &resting, float scaleToRemember) {
  if (!node) return;
  // During a zoom the scale is a passing value, such as 1.1 halfway from 1.0 to 1.2. Remembering
  // it would make activate() settle the node at the wrong size, so the earlier resting value is
  // kept.
  if (CCAction *running = node->getActionByTag(kZoomActionTag))
    node->stopAction(running);
  else
    resting = scaleToRemember;
}

// The label setters: the new label at z 1, the old one removed with clean-up.
void replaceLabel(CCNode *owner, CCNode *&slot, CCNode *label) {
  // The slot is a plain pointer; the owner's child list holds the reference. A null label just
  // empties the slot.
  if (label) owner->addChild(label, 1);
  if (slot) owner->removeChild(slot, true);
  slot = label;
}

// The normal-image setters: the new image at z 0 from its bottom left, shown, and the
// item takes its size.
void replaceNormalImage(CCNode *owner, CCNode *&slot, CCNode *image) {
  // Setting the same image again must stop here: going on would remove it from its owner, which
  // might drop its last reference. A null image empties the slot and leaves the item's size as it
  // was.
  if (image == slot) return;
  if (slot) owner->removeChild(slot, true);
  slot = image;
  if (!image) return;
  owner->addChild(image, 0);
  // Sprites are anchored at their centre by default; the corner anchor makes the picture cover the
  // item's own area.
  image->setAnchorPoint(CCPoint(0, 0));
  owner->setContentSize(image->getContentSize());
  image->setVisible(true);
}

// The selected- and checked-image setters: the new image at z 0, hidden.
void replaceHiddenImage(CCNode *owner, CCNode *&slot, CCNode *image, bool takeItemSize) {
  if (image == slot) return;
  if (image) {
    owner->addChild(image, 0);
    image->setAnchorPoint(CCPoint(0, 0));
    // The owner's size is that of the normal image only if that image was set earlier.
    if (takeItemSize) image->setContentSize(owner->getContentSize());
  }
  if (slot) owner->removeChild(slot, true);
  slot = image;
  if (image) image->setVisible(false);
}

// The end of every image item's set-up: the item takes its normal image's size, and its
// colour and opacity reach its children.
void finishImageItem(CCMenuItem *item, CCNode *normalImage) {
  if (normalImage) item->setContentSize(normalImage->getContentSize());
  // Without cascading, a tint or fade of the item would not show, since what is drawn are its
  // children.
  item->setCascadeColorEnabled(true);
  item->setCascadeOpacityEnabled(true);
}

}  // namespace

// ---- KesCCMenuItemLabel

KesCCMenuItemLabel *KesCCMenuItemLabel::create(CCNode *label, CCObject *target,
                                               SEL_MenuHandler selector) {
  return ccCreate<KesCCMenuItemLabel>(
      [=](KesCCMenuItemLabel *i) { return i->initWithLabel(label, target, selector); });
}

void KesCCMenuItemLabel::selected() {
  if (!isEnabled()) return;
  // Calls CCMenuItem directly to bypass the zoom of CCMenuItemLabel, which multiplies the original
  // scale by 1.2. Here the target is 1.2 itself, whatever the scale was before.
  CCMenuItem::selected();
  stopZoomOrRemember(this, m_fOriginalScale, getScale());
  zoomTo(this, kZoomedScale);
}

void KesCCMenuItemLabel::unselected() {
  if (!isEnabled()) return;
  CCMenuItem::unselected();
  // The zoom up may still be running; left alone, it would set the scale in the same frames as the
  // zoom back.
  stopActionByTag(kZoomActionTag);
  zoomTo(this, 1.0f);
}

// ---- BKMenuItemLabel

BKMenuItemLabel *BKMenuItemLabel::create(CCNode *label, CCObject *target, SEL_MenuHandler selector) {
  return ccCreate<BKMenuItemLabel>(
      [=](BKMenuItemLabel *i) { return i->initWithLabel(label, target, selector); });
}

void BKMenuItemLabel::selected() {
  // Once a zoom has ended, the base class would take the enlarged scale as the original: a second
  // call would remember 1.2 and zoom to 1.44. The check makes repeated calls harmless.
  if (!isSelected()) CCMenuItemLabel::selected();
}

// ---- BKMenuItemLabelButton

BKMenuItemLabelButton *BKMenuItemLabelButton::create(CCNode *label, CCObject *target,
                                                     SEL_MenuHandler selector) {
  return ccCreate<BKMenuItemLabelButton>(
      [=](BKMenuItemLabelButton *i) { return i->initWithLabel(label, target, selector); });
}

void BKMenuItemLabelButton::setTag(int tag) {
  BKMenuItemLabel::setTag(tag);
  // The background is optional. Tag, scale and visibility are passed on to it after the item's
  // own, so that the two stay alike.
  if (m_background) m_background->setTag(tag);
}

void BKMenuItemLabelButton::setScale(float scale) {
  BKMenuItemLabel::setScale(scale);
  if (m_background) m_background->setScale(scale);
}

void BKMenuItemLabelButton::setVisible(bool visible) {
  BKMenuItemLabel::setVisible(visible);
  if (m_background) m_background->setVisible(visible);
}

// ---- BKCCMenuItemLabel2

BKCCMenuItemLabel2 *BKCCMenuItemLabel2::create(CCNode *label, CCObject *target,
                                               SEL_MenuHandler selector) {
  return ccCreate<BKCCMenuItemLabel2>(
      [=](BKCCMenuItemLabel2 *i) { return i->initWithLabel(label, target, selector); });
}

void BKCCMenuItemLabel2::selected() {
  if (!isEnabled()) return;
  setColor(m_colours.selected);
  KesCCMenuItemLabel::selected();
}

void BKCCMenuItemLabel2::unselected() {
  // Cleared ahead of the enabled check, so an item that was disabled while highlighted does not
  // stay marked as selected. Its colour and scale do stay as they were.
  m_bSelected = false;
  if (!isEnabled()) return;
  setColor(m_colours.normal);
  KesCCMenuItemLabel::unselected();
}

void BKCCMenuItemLabel2::activate() {
  if (!isEnabled()) return;
  setColor(m_colours.activated);
  // CCMenuItemLabel::activate() stops the item's actions and sets this scale before it runs the
  // selector, so the item drops straight back to 1.0 instead of to a remembered value.
  m_fOriginalScale = 1.0f;
  retain();  // the selector may take the item out of its menu
  CCMenuItemLabel::activate();
  release();
}

// ---- BKCCMenuItemLabelSprite2

bool BKCCMenuItemLabelSprite2::initWithLabel(CCNode *label, CCNode *normalImage, CCNode *selectedImage,
                                             CCObject *target, SEL_MenuHandler selector) {
  if (!initWithTarget(target, selector)) return false;
  setLabel(label);
  // The normal image has to come before the selected one, which copies the item's size; in the
  // other order it would copy the size from before the image was set.
  setNormalImage(normalImage);
  setSelectedImage(selectedImage);
  finishImageItem(this, m_normalImage);
  return true;
}

void BKCCMenuItemLabelSprite2::setLabel(CCNode *label) { replaceLabel(this, m_label, label); }
void BKCCMenuItemLabelSprite2::setNormalImage(CCNode *image) {
  replaceNormalImage(this, m_normalImage, image);
}
void BKCCMenuItemLabelSprite2::setSelectedImage(CCNode *image) {
  replaceHiddenImage(this, m_selectedImage, image, true);
}

void BKCCMenuItemLabelSprite2::selected() {
  if (!isEnabled()) return;
  CCMenuItem::selected();
  show(m_normalImage, false);
  show(m_selectedImage, true);
  paint(m_label, m_colours.selected);
  // The item's own scale is remembered here, and activate() later puts it on the label. The
  // double-label item remembers each label's scale instead.
  stopZoomOrRemember(m_label, m_restingLabelScale, getScale());
  zoomTo(m_label, kZoomedScale);
}

void BKCCMenuItemLabelSprite2::unselected() {
  // Cleared before the enabled check, as in BKCCMenuItemLabel2.
  m_bSelected = false;
  if (!isEnabled()) return;
  show(m_normalImage, true);
  show(m_selectedImage, false);
  paint(m_label, m_colours.normal);
  if (m_label) m_label->stopActionByTag(kZoomActionTag);
  zoomTo(m_label, 1.0f);
}

void BKCCMenuItemLabelSprite2::activate() {
  if (!isEnabled()) return;
  // The selector runs inside CCMenuItem::activate() and may take the item out of its menu. The
  // extra reference keeps the members used below alive until release().
  retain();
  CCMenuItem::activate();
  // Set after the selector has run, so a look that the selector gave this item is replaced by the
  // activated one.
  show(m_normalImage, false);
  show(m_selectedImage, true);
  paint(m_label, m_colours.activated);
  if (m_label) {
    // Stops every action on the label, not just the tagged zoom, because another one could go on
    // changing the scale set next.
    m_label->stopAllActions();
    m_label->setScale(m_restingLabelScale);
  }
  release();
}

// ---- BKCCMenuItemDoubleLabelSprite2

BKCCMenuItemDoubleLabelSprite2 *BKCCMenuItemDoubleLabelSprite2::create(
    CCNode *firstLabel, CCNode *secondLabel, CCNode *normalImage, CCNode *selectedImage,
    CCObject *target, SEL_MenuHandler selector) {
  return ccCreate<BKCCMenuItemDoubleLabelSprite2>([=](BKCCMenuItemDoubleLabelSprite2 *i) {
    return i->initWithLabels(firstLabel, secondLabel, normalImage, selectedImage, target, selector);
  });
}

bool BKCCMenuItemDoubleLabelSprite2::initWithLabels(CCNode *firstLabel, CCNode *secondLabel,
                                                    CCNode *normalImage, CCNode *selectedImage,
                                                    CCObject *target, SEL_MenuHandler selector) {
  if (!initWithTarget(target, selector)) return false;
  // Either label may be null; the loops below skip an empty slot.
  setFirstLabel(firstLabel);
  setSecondLabel(secondLabel);
  setNormalImage(normalImage);
  setSelectedImage(selectedImage);
  finishImageItem(this, m_normalImage);
  return true;
}

void BKCCMenuItemDoubleLabelSprite2::setFirstLabel(CCNode *label) { replaceLabel(this, m_labels[0], label); }
void BKCCMenuItemDoubleLabelSprite2::setSecondLabel(CCNode *label) { replaceLabel(this, m_labels[1], label); }
void BKCCMenuItemDoubleLabelSprite2::setNormalImage(CCNode *image) {
  replaceNormalImage(this, m_normalImage, image);
}
void BKCCMenuItemDoubleLabelSprite2::setSelectedImage(CCNode *image) {
  replaceHiddenImage(this, m_selectedImage, image, false);
}

void BKCCMenuItemDoubleLabelSprite2::selected() {
  if (!isEnabled()) return;
  CCMenuItem::selected();
  show(m_normalImage, false);
  show(m_selectedImage, true);
  for (int i = 0; i < 2; ++i) {
    CCNode *label = m_labels[i];
    if (!label) continue;
    paint(label, m_colours.selected);
    // Each label has its own resting scale, so two labels of different sizes both find their way
    // back in activate().
    stopZoomOrRemember(label, m_restingScales[i], label->getScale());
    zoomTo(label, kZoomedScale);
  }
}

void BKCCMenuItemDoubleLabelSprite2::unselected() {
  // A disabled item returns with its selected flag, pictures and colours unchanged.
  if (!isEnabled()) return;
  CCMenuItem::unselected();
  show(m_normalImage, true);
  show(m_selectedImage, false);
  for (CCNode *label : m_labels) {
    if (!label) continue;
    paint(label, m_colours.normal);
    label->stopActionByTag(kZoomActionTag);
    zoomTo(label, 1.0f);
  }
}

void BKCCMenuItemDoubleLabelSprite2::activate() {
  if (!isEnabled()) return;
  // Held for the same reason as in BKCCMenuItemLabelSprite2: the labels and pictures are still
  // used after the selector.
  retain();
  CCMenuItem::activate();
  show(m_normalImage, false);
  show(m_selectedImage, true);
  for (int i = 0; i < 2; ++i) {
    CCNode *label = m_labels[i];
    if (!label) continue;
    paint(label, m_colours.activated);
    label->stopAllActions();
    label->setScale(m_restingScales[i]);
  }
  release();
}

// ---- BKCCMenuItemArrayLabelSprite2

bool BKCCMenuItemArrayLabelSprite2::initWithImages(CCNode *normalImage, CCNode *selectedImage,
                                                   CCNode *checkedImage, CCObject *target,
                                                   SEL_MenuHandler selector) {
  // No label is passed in. The main one comes through setLabel(), and further CCLabelTTF children
  // are picked up by forEachOtherLabel() whenever the look changes.
  if (!initWithTarget(target, selector)) return false;
  setNormalImage(normalImage);
  setSelectedImage(selectedImage);
  setCheckedImage(checkedImage);
  finishImageItem(this, m_normalImage);
  return true;
}

void BKCCMenuItemArrayLabelSprite2::setLabel(CCNode *label) { replaceLabel(this, m_label, label); }
void BKCCMenuItemArrayLabelSprite2::setNormalImage(CCNode *image) {
  replaceNormalImage(this, m_normalImage, image);
}
void BKCCMenuItemArrayLabelSprite2::setSelectedImage(CCNode *image) {
  replaceHiddenImage(this, m_selectedImage, image, false);
}
void BKCCMenuItemArrayLabelSprite2::setCheckedImage(CCNode *image) {
  replaceHiddenImage(this, m_checkedImage, image, false);
}

template <class F>
void BKCCMenuItemArrayLabelSprite2::forEachOtherLabel(F f) {
  // Children are visited by index, so f must not add or remove any. The array is null until a
  // first child has been added.
  CCArray *children = getChildren();
  if (!children) return;
  for (unsigned i = 0; i < children->count(); ++i) {
    auto *label = dynamic_cast<CCLabelTTF *>(children->objectAtIndex(i));
    if (label && label != m_label) f(label);
  }
}

void BKCCMenuItemArrayLabelSprite2::selected() {
  if (!isEnabled()) return;
  CCMenuItem::selected();
  show(m_normalImage, false);
  show(m_checkedImage, false);
  show(m_selectedImage, true);
  auto highlight = [this](CCNode *label) {
    paint(label, m_labelSelected);
    // The stop does not depend on m_zoomEnabled, so a zoom that was started before zooming was
    // switched off ends here too. No resting scale is kept: the labels move between the fixed
    // scales 1.2 and 1.0.
    label->stopActionByTag(kZoomActionTag);
    if (m_zoomEnabled) zoomTo(label, kZoomedScale);
  };
  if (m_label) highlight(m_label);
  forEachOtherLabel(highlight);
}

void BKCCMenuItemArrayLabelSprite2::unselected() {
  // There is no enabled check, so a disabled item also loses its highlight. Pictures and colours
  // are worked out afresh from checked: a checked item goes back to its checked look, not to the
  // normal one.
  CCMenuItem::unselected();
  show(m_normalImage, !checked);
  show(m_checkedImage, checked);
  show(m_selectedImage, false);
  auto rest = [this](CCNode *label, const ccColor3B &colour) {
    paint(label, colour);
    label->stopActionByTag(kZoomActionTag);
    if (m_zoomEnabled) zoomTo(label, 1.0f);
  };
  if (m_label) rest(m_label, checked ? m_labelChecked : m_labelNormal);
  forEachOtherLabel([&](CCNode *label) { rest(label, checked ? m_otherChecked : m_otherNormal); });
}

void BKCCMenuItemArrayLabelSprite2::activate() {
  if (!isEnabled()) return;
  retain();
  CCMenuItem::activate();
  // Set after the selector has run: the selector still sees the previous value, and one that it
  // stores in this item is overwritten.
  checked = true;
  show(m_normalImage, false);
  show(m_selectedImage, false);
  // Without a checked picture the selected one stands in, so that an activated item still shows a
  // picture.
  if (m_checkedImage)
    show(m_checkedImage, true);
  else
    show(m_selectedImage, true);
  auto settle = [](CCNode *label, const ccColor3B &colour) {
    paint(label, colour);
    label->stopAllActions();
    // Set directly rather than zoomed, so the labels are at rest at once, whether or not zooming
    // is enabled.
    label->setScale(1.0f);
  };
  if (m_label) settle(m_label, m_labelChecked);
  forEachOtherLabel([&](CCNode *label) { settle(label, m_otherChecked); });
  release();
}
