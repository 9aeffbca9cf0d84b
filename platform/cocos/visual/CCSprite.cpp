/*
 * Builds a textured quad on the CPU and draws it with the blend function that suits its texture.
 * Setters store their value and then refresh the part of m_sQuad that depends on it: corners and
 * texture coordinates from the rectangle, coordinates alone from the flips, corner colours from
 * the displayed colour and opacity. draw only submits the finished quad, so a change to an input
 * has to go through the matching update method to become visible. The init methods end in
 * initWithTexture with a rectangle, which sets the texture before the rectangle.
 */
#include "platform/cocos/visual/CCSprite.h"

#include <cstring>

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/visual/CCCreate.h"
#include "platform/cocos/visual/CCTextureCache.h"
#include "platform/cocos/visual/DrawPrograms.h"

NS_CC_BEGIN

CCSprite::CCSprite() { std::memset(&m_sQuad, 0, sizeof(m_sQuad)); }

CCSprite::~CCSprite() { CC_SAFE_RELEASE(m_pobTexture); }

CCSprite *CCSprite::create() {
  return ccCreate<CCSprite>([](CCSprite *s) { return s->init(); });
}
CCSprite *CCSprite::create(const char *fileName) {
  return ccCreate<CCSprite>([fileName](CCSprite *s) { return s->initWithFile(fileName); });
}
CCSprite *CCSprite::create(const char *fileName, const CCRect &rect) {
  return ccCreate<CCSprite>([fileName, &rect](CCSprite *s) { return s->initWithFile(fileName, rect); });
}
CCSprite *CCSprite::createWithTexture(CCTexture2D *texture) {
  return ccCreate<CCSprite>([texture](CCSprite *s) { return s->initWithTexture(texture); });
}
CCSprite *CCSprite::createWithTexture(CCTexture2D *texture, const CCRect &rect) {
  return ccCreate<CCSprite>([texture, &rect](CCSprite *s) { return s->initWithTexture(texture, rect); });
}

// Succeeds with no texture and an empty rectangle, whereas the one-argument initWithTexture
// refuses null. Such a sprite draws nothing until it gets both a texture and a rectangle.
bool CCSprite::init() { return initWithTexture(nullptr, CCRect(0, 0, 0, 0)); }

bool CCSprite::initWithTexture(CCTexture2D *texture) {
  if (!texture) return false;
  const CCSize s = texture->getContentSize();
  return initWithTexture(texture, CCRect(0, 0, s.width, s.height));
}

bool CCSprite::initWithTexture(CCTexture2D *texture, const CCRect &rect) {
  if (!CCNodeRGBA::init()) return false;
  m_bFlipX = m_bFlipY = false;
  setAnchorPoint(CCPoint(0.5f, 0.5f));
  m_bOpacityModifyRGB = true;
  // The texture goes first because setTextureRect computes the texture coordinates from the pixel
  // size of the current texture.
  setTexture(texture);
  setTextureRect(rect);
  return true;
}

bool CCSprite::initWithFile(const char *fileName) {
  if (!fileName) return false;
  CCTexture2D *t = CCTextureCache::sharedTextureCache()->addImage(fileName);
  return t && initWithTexture(t);
}

bool CCSprite::initWithFile(const char *fileName, const CCRect &rect) {
  if (!fileName) return false;
  CCTexture2D *t = CCTextureCache::sharedTextureCache()->addImage(fileName);
  return t && initWithTexture(t, rect);
}

// Swaps the retained reference and leaves the rectangle and texture coordinates alone, so a
// texture of another size needs a setTextureRect after it. The blend function is chosen again even
// when the texture is unchanged, which replaces one given through setBlendFunc.
void CCSprite::setTexture(CCTexture2D *texture) {
  if (texture != m_pobTexture) {
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
  }
  updateBlendFunc();
}

void CCSprite::updateBlendFunc() {
  // No texture counts as premultiplied. The blend function and m_bOpacityModifyRGB change
  // together: with GL_ONE as source factor the colour must already carry the opacity, with
  // GL_SRC_ALPHA the blending multiplies it in.
  const bool premultiplied = !m_pobTexture || m_pobTexture->hasPremultipliedAlpha();
  if (premultiplied) {
    m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
  } else {
    m_sBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  }
  m_bOpacityModifyRGB = premultiplied;
  updateQuadColor();
}

void CCSprite::setTextureRect(const CCRect &rect) {
  m_obRect = rect;
  setContentSize(rect.size);
  const float w = rect.size.width, h = rect.size.height;
  m_sQuad.bl.vertices = vertex3(0, 0, 0);
  m_sQuad.br.vertices = vertex3(w, 0, 0);
  m_sQuad.tl.vertices = vertex3(0, h, 0);
  m_sQuad.tr.vertices = vertex3(w, h, 0);
  updateTexCoords();
  updateQuadColor();
}

void CCSprite::updateTexCoords() {
  if (!m_pobTexture) return;
  // The rectangle is in points; the texture in pixels.
  const float scale = CC_CONTENT_SCALE_FACTOR() > 0.0f ? CC_CONTENT_SCALE_FACTOR() : 1.0f;
  const float W = static_cast<float>(m_pobTexture->getPixelsWide());
  const float H = static_cast<float>(m_pobTexture->getPixelsHigh());
  // With a scale of 2, a rectangle at x 10 and 20 wide in a texture 128 pixels wide gives left
  // 20/128 = 0.15625 and right 60/128 = 0.46875. The rectangle's y runs down from the top, so the
  // quad's lower corners take the larger t.
  float left = m_obRect.origin.x * scale / W;
  float right = (m_obRect.origin.x + m_obRect.size.width) * scale / W;
  float top = m_obRect.origin.y * scale / H;
  float bottom = (m_obRect.origin.y + m_obRect.size.height) * scale / H;
  // Mirroring exchanges coordinates only; the corner positions and the content size stay as they
  // are.
  if (m_bFlipX) std::swap(left, right);
  if (m_bFlipY) std::swap(top, bottom);
  m_sQuad.bl.texCoords = tex2(left, bottom);
  m_sQuad.br.texCoords = tex2(right, bottom);
  m_sQuad.tl.texCoords = tex2(left, top);
  m_sQuad.tr.texCoords = tex2(right, top);
}

void CCSprite::setFlipX(bool flipX) {
  if (m_bFlipX == flipX) return;
  m_bFlipX = flipX;
  updateTexCoords();
}

void CCSprite::setFlipY(bool flipY) {
  if (m_bFlipY == flipY) return;
  m_bFlipY = flipY;
  updateTexCoords();
}

void CCSprite::updateQuadColor() {
  const GLubyte o = m_rgba.displayedOpacity;
  ccColor4B c = {m_rgba.displayedColor.r, m_rgba.displayedColor.g, m_rgba.displayedColor.b, o};
  if (m_bOpacityModifyRGB) {
    // The product is computed as int, so it can't overflow a byte before the division: red 200 at
    // opacity 128 gives 25600 / 255 = 100, rounded down.
    c.r = static_cast<GLubyte>(c.r * o / 255);
    c.g = static_cast<GLubyte>(c.g * o / 255);
    c.b = static_cast<GLubyte>(c.b * o / 255);
  }
  m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = c;
}

void CCSprite::updateDisplayedColor(const ccColor3B &parentColor) {
  // The base class goes first because updateQuadColor reads the displayed values from m_rgba.
  CCNodeRGBA::updateDisplayedColor(parentColor);
  updateQuadColor();
}

void CCSprite::updateDisplayedOpacity(GLubyte parentOpacity) {
  CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
  updateQuadColor();
}

void CCSprite::setOpacityModifyRGB(bool value) {
  if (m_bOpacityModifyRGB == value) return;
  m_bOpacityModifyRGB = value;
  updateQuadColor();
}

void CCSprite::draw() {
  if (!m_pobTexture || m_obRect.size.width <= 0 || m_obRect.size.height <= 0) return;
  // This check must precede getName, which uploads the pixels on the first draw and needs a GL
  // context for it.
  if (!CCDirector::sharedDirector()->hasGLContext()) return;
  visual::drawTexturedQuad(m_sQuad, m_pobTexture->getName(), m_sBlendFunc);
}

NS_CC_END
