#include "platform/cocos/visual/CCLabelTTF.h"

#include <memory>

#include "platform/cocos/support/CCFileUtils.h"
#include "platform/cocos/visual/TextRasterizer.h"

NS_CC_BEGIN

namespace {
float g_contentScale = 1.0f;

// Font files are read through the shared file utilities (the resource archive first).
void useFileUtilsForFonts() {
  static const bool installed = [] {
    visual::TextRasterizer::shared().setFontSource(
        [](const std::string &name, std::vector<uint8_t> &bytes) {
          unsigned long size = 0;
          std::unique_ptr<unsigned char[]> data(
              CCFileUtils::sharedFileUtils()->getFileData(name.c_str(), "rb", &size));
          if (!data || size == 0) return false;
          bytes.assign(data.get(), data.get() + size);
          return true;
        });
    return true;
  }();
  (void)installed;
}
}  // namespace

void CCLabelTTF::setContentScale(float scale) {
  if (scale > 0.0f) g_contentScale = scale;
}
float CCLabelTTF::contentScale() { return g_contentScale; }

CCLabelTTF::CCLabelTTF() = default;
CCLabelTTF::~CCLabelTTF() = default;

CCLabelTTF *CCLabelTTF::create() {
  auto *l = new CCLabelTTF();
  if (l->init()) {
    l->autorelease();
    return l;
  }
  delete l;
  return nullptr;
}

CCLabelTTF *CCLabelTTF::create(const char *string, const char *fontName, float fontSize) {
  return create(string, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentCenter,
                kCCVerticalTextAlignmentTop);
}

CCLabelTTF *CCLabelTTF::create(const char *string, const char *fontName, float fontSize,
                               const CCSize &dimensions, CCTextAlignment hAlignment) {
  return create(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

CCLabelTTF *CCLabelTTF::create(const char *string, const char *fontName, float fontSize,
                               const CCSize &dimensions, CCTextAlignment hAlignment,
                               CCVerticalTextAlignment vAlignment) {
  auto *l = new CCLabelTTF();
  if (l->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
    l->autorelease();
    return l;
  }
  delete l;
  return nullptr;
}

bool CCLabelTTF::init() { return initWithString("", "Helvetica", 12); }

bool CCLabelTTF::initWithString(const char *string, const char *fontName, float fontSize) {
  return initWithString(string, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentCenter,
                        kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char *string, const char *fontName, float fontSize,
                                const CCSize &dimensions, CCTextAlignment hAlignment,
                                CCVerticalTextAlignment vAlignment) {
  if (!CCSprite::initWithTexture(nullptr, CCRect(0, 0, 0, 0))) return false;
  m_tDimensions = dimensions;
  m_hAlignment = hAlignment;
  m_vAlignment = vAlignment;
  m_fontName = fontName ? fontName : "";
  m_fFontSize = fontSize;
  m_string = string ? string : "";
  updateTexture();
  return true;
}

void CCLabelTTF::setString(const char *label) {
  const std::string text = label ? label : "";
  if (text == m_string) return;
  m_string = text;
  updateTexture();
}

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment) {
  if (alignment == m_hAlignment) return;
  m_hAlignment = alignment;
  updateTexture();
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment alignment) {
  if (alignment == m_vAlignment) return;
  m_vAlignment = alignment;
  updateTexture();
}

void CCLabelTTF::setDimensions(const CCSize &dim) {
  if (dim.width == m_tDimensions.width && dim.height == m_tDimensions.height) return;
  m_tDimensions = dim;
  updateTexture();
}

void CCLabelTTF::setFontSize(float fontSize) {
  if (fontSize == m_fFontSize) return;
  m_fFontSize = fontSize;
  updateTexture();
}

void CCLabelTTF::setFontName(const char *fontName) {
  const std::string name = fontName ? fontName : "";
  if (name == m_fontName) return;
  m_fontName = name;
  updateTexture();
}

bool CCLabelTTF::updateTexture() {
  useFileUtilsForFonts();
  const float scale = g_contentScale;
  auto *texture = new CCTexture2D();
  const bool ok = !m_string.empty() &&
                  texture->initWithString(m_string.c_str(), m_fontName.c_str(), m_fFontSize * scale,
                                          CCSize(m_tDimensions.width * scale,
                                                 m_tDimensions.height * scale),
                                          m_hAlignment, m_vAlignment);
  if (!ok) {
    texture->release();
    setTexture(nullptr);
    setTextureRect(CCRect(0, 0, 0, 0));
    return false;
  }
  setTexture(texture);
  texture->release();
  const CCSize px = texture->getContentSize();
  // The rectangle is in texture pixels; the content size in points.
  CCSprite::setTextureRect(CCRect(0, 0, px.width, px.height));
  if (scale != 1.0f) {
    const float w = px.width / scale, h = px.height / scale;
    setContentSize(CCSize(w, h));
    m_sQuad.br.vertices.x = m_sQuad.tr.vertices.x = w;
    m_sQuad.tl.vertices.y = m_sQuad.tr.vertices.y = h;
  }
  return true;
}

NS_CC_END
