/*
 * Combines a node's own colour and opacity with those of its parent and carries the result down
 * the tree. The setters from CC_RGBA_PROTOCOL_DEFS store the own value, fetch the parent's factor
 * and call the update, which recurses through the children's own updateDisplayed methods. A child
 * without CCRGBAProtocol ends the recursion on its branch.
 */
#include "platform/cocos/visual/CCNodeRGBA.h"

#include "platform/cocos/visual/CCCreate.h"

NS_CC_BEGIN

ccColor3B RGBAState::parentColor(CCNode *parent) {
  // The cast gives null for a missing parent or one without colour; white then leaves the node's
  // colour unchanged.
  auto *p = dynamic_cast<CCRGBAProtocol *>(parent);
  return p && p->isCascadeColorEnabled() ? p->getDisplayedColor() : ccWHITE;
}

GLubyte RGBAState::parentOpacity(CCNode *parent) {
  auto *p = dynamic_cast<CCRGBAProtocol *>(parent);
  return p && p->isCascadeOpacityEnabled() ? p->getDisplayedOpacity() : 255;
}

void RGBAState::updateColor(CCNode *self, const ccColor3B &parent) {
  // The product is taken as int, so it cannot overflow a byte: 200 under a parent's 128 gives
  // 25600 / 255, cut to 100.
  displayedColor.r = static_cast<GLubyte>(realColor.r * parent.r / 255);
  displayedColor.g = static_cast<GLubyte>(realColor.g * parent.g / 255);
  displayedColor.b = static_cast<GLubyte>(realColor.b * parent.b / 255);
  // With cascading off, the children keep the displayed values they had.
  if (!cascadeColorEnabled) return;
  CCArray *children = self->getChildren();
  if (!children) return;
  for (unsigned i = 0; i < children->count(); ++i)
    if (auto *c = dynamic_cast<CCRGBAProtocol *>(children->objectAtIndex(i)))
      c->updateDisplayedColor(displayedColor);
}

void RGBAState::updateOpacity(CCNode *self, GLubyte parent) {
  // Half opacity under half opacity, 128 * 128 / 255, gives 64.
  displayedOpacity = static_cast<GLubyte>(realOpacity * parent / 255);
  if (!cascadeOpacityEnabled) return;
  CCArray *children = self->getChildren();
  if (!children) return;
  for (unsigned i = 0; i < children->count(); ++i)
    if (auto *c = dynamic_cast<CCRGBAProtocol *>(children->objectAtIndex(i)))
      c->updateDisplayedOpacity(displayedOpacity);
}

CCNodeRGBA *CCNodeRGBA::create() {
  return ccCreate<CCNodeRGBA>([&](CCNodeRGBA *n) { return n->init(); });
}

bool CCNodeRGBA::init() { return CCNode::init(); }

CC_RGBA_PROTOCOL_DEFS(CCNodeRGBA)

NS_CC_END
