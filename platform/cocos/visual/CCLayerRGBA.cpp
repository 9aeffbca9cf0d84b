/*
 * Implements a layer that carries a colour and opacity, and a layer that fills its content
 * rectangle with them. The colour setters store the layer's own value in m_rgba, combine it with
 * the parent's and push the result to the children; draw reads only the displayed values. The
 * colour layer's creation paths all end in the three-argument initWithColor, where the base init
 * must come first because it resets m_rgba.
 */
#include "platform/cocos/visual/CCLayerRGBA.h"

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/visual/CCCreate.h"
#include "platform/cocos/visual/DrawPrograms.h"

NS_CC_BEGIN

CCLayerRGBA *CCLayerRGBA::create() {
  return ccCreate<CCLayerRGBA>([&](CCLayerRGBA *l) { return l->init(); });
}

bool CCLayerRGBA::init() {
  if (!CCLayer::init()) return false;
  // A repeated init starts again from white and opaque. The cascade flags follow because a fresh
  // RGBAState has them off.
  m_rgba = RGBAState{};
  m_rgba.cascadeColorEnabled = true;
  m_rgba.cascadeOpacityEnabled = true;
  return true;
}

CC_RGBA_PROTOCOL_DEFS(CCLayerRGBA)

CCLayerColor *CCLayerColor::create() {
  return ccCreate<CCLayerColor>([&](CCLayerColor *l) { return l->init(); });
}

CCLayerColor *CCLayerColor::create(const ccColor4B &color) {
  return ccCreate<CCLayerColor>([&](CCLayerColor *l) { return l->initWithColor(color); });
}

CCLayerColor *CCLayerColor::create(const ccColor4B &color, GLfloat width, GLfloat height) {
  return ccCreate<CCLayerColor>([&](CCLayerColor *l) { return l->initWithColor(color, width, height); });
}

bool CCLayerColor::init() {
  const CCSize s = CCDirector::sharedDirector()->getWinSize();
  // The default is fully transparent black over the whole window, so nothing shows under the
  // default blending until an opacity is set.
  return initWithColor(ccc4(0, 0, 0, 0), s.width, s.height);
}

bool CCLayerColor::initWithColor(const ccColor4B &color) {
  const CCSize s = CCDirector::sharedDirector()->getWinSize();
  return initWithColor(color, s.width, s.height);
}

bool CCLayerColor::initWithColor(const ccColor4B &color, GLfloat width, GLfloat height) {
  if (!CCLayerRGBA::init()) return false;
  m_tBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  // Written directly, not through setColor, so the parent's factor enters only at the next
  // displayed-value update.
  m_rgba.realColor = m_rgba.displayedColor = ccc3(color.r, color.g, color.b);
  m_rgba.realOpacity = m_rgba.displayedOpacity = color.a;
  setContentSize(CCSize(width, height));
  return true;
}

void CCLayerColor::changeWidth(GLfloat w) { setContentSize(CCSize(w, m_obContentSize.height)); }
void CCLayerColor::changeHeight(GLfloat h) { setContentSize(CCSize(m_obContentSize.width, h)); }
void CCLayerColor::changeWidthAndHeight(GLfloat w, GLfloat h) { setContentSize(CCSize(w, h)); }

void CCLayerColor::draw() {
  if (!CCDirector::sharedDirector()->hasGLContext()) return;
  const float w = m_obContentSize.width, h = m_obContentSize.height;
  // The order is left to right, with the y = 0 row first.
  const ccVertex2F corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  // Bytes become fractions of one: an opacity of 51 gives 0.2.
  const ccColor4F c = {m_rgba.displayedColor.r / 255.0f, m_rgba.displayedColor.g / 255.0f,
                       m_rgba.displayedColor.b / 255.0f, m_rgba.displayedOpacity / 255.0f};
  const ccColor4F colours[4] = {c, c, c, c};
  visual::drawColouredQuad(corners, colours, m_tBlendFunc);
}

NS_CC_END
