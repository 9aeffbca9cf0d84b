/*
 * Keeps a text with its font, size, box and alignment, and turns them into the texture the sprite
 * draws. Creation and each setter store their values first and then call updateTexture, which
 * reads them all back from the members. Every real change therefore rasterises at once, and
 * changing three properties one by one does the work three times. The create functions return
 * autoreleased labels, so a caller that keeps one must retain it.
 */
#include "platform/cocos/visual/CCLabelTTF.h"

#include <memory>

#include "platform/cocos/core/CCDirector.h"
#include "platform/cocos/support/CCFileUtils.h"
#include "platform/cocos/visual/CCCreate.h"
#include "platform/cocos/visual/TextRasterizer.h"

NS_CC_BEGIN

namespace {
// Font files are read through the shared file utilities (the resource archive first).
void useFileUtilsForFonts() {
  // The static initialiser runs once per process, on the first updateTexture call, so the font
  // source is in place before the first text is rasterised.
  static const bool installed = [] {
    visual::TextRasterizer::shared().setFontSource(
        [](const std::string &name, std::vector<uint8_t> &bytes) {
          unsigned long size = 0;
          std::unique_ptr<unsigned char[]> data(
              CCFileUtils::sharedFileUtils()->getFileData(name.c_str(), "rb", &size));
          // A missing or empty file reports false and leaves bytes untouched.
          if (!data || size == 0) return false;
          bytes.assign(data.get(), data.get() + size);
          return true;
        });
    return true;
  }();
  (void)installed;
}
}  // namespace

CCLabelTTF::CCLabelTTF() = default;
CCLabelTTF::~CCLabelTTF() = default;

CCLabelTTF *CCLabelTTF::create() {
  return ccCreate<CCLabelTTF>([&](CCLabelTTF *l) { return l->init(); });
}

CCLabelTTF *CCLabelTTF::create(const char *string, const char *fontName, float fontSize) {
  return create(string, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentCenter,
                kCCVerticalTextAlignmentTop);
}

CCLabelTTF *CCLabelTTF::create(const char *string, const char *fontName, float fontSize,
                               const CCSize &dimensions, CCTextAlignment hAlignment) {
  return create(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

// The shorter overloads that take a text end here, with a 0 x 0 box, centred and top-aligned
// unless given. Null comes back only when the sprite's own init fails; a text that can't be
// rasterised still yields a label.
CCLabelTTF *CCLabelTTF::create(const char *string, const char *fontName, float fontSize,
                               const CCSize &dimensions, CCTextAlignment hAlignment,
                               CCVerticalTextAlignment vAlignment) {
  return ccCreate<CCLabelTTF>([&](CCLabelTTF *l) { return l->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment); });
}

// The empty text means a plain create() gives a label without a texture until setString is called.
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
  // The result is ignored on purpose of the contract above: an empty text is a valid label, and a
  // later setter can still give it a texture.
  updateTexture();
  return true;
}

void CCLabelTTF::setString(const char *label) {
  // Null counts as the empty text, which clears the texture. The comparison is by characters, so
  // setting an equal text from another buffer costs no rasterising.
  if (!label) label = "";
  if (m_string == label) return;
  m_string = label;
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
  // Compared in points, before scaling. A changed content scale alone passes unnoticed here and
  // takes effect at the next real change.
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
  const float directorScale = CC_CONTENT_SCALE_FACTOR();
  // A zero or negative factor falls back to 1, as the scale is also the divisor for the content
  // size below.
  const float scale = directorScale > 0.0f ? directorScale : 1.0f;
  auto *texture = new CCTexture2D();
  // An empty text stops here and never reaches the rasteriser; it takes the same path as a
  // failure, leaving no texture and an empty rect.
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
  // Drops the reference from new. The sprite now holds its own, which keeps the texture alive for
  // the size read below, so this must stay after setTexture.
  texture->release();
  // Rasterised at the content scale, shown at the font size: the content size is in points.
  const CCSize px = texture->getContentSizeInPixels();
  // With font size 12 and scale 2 the text is rasterised at 24; a 100 x 48 pixel result is shown
  // as 50 x 24 points.
  const CCSize pt(px.width / scale, px.height / scale);
  CCSprite::setTextureRect(CCRect(0, 0, pt.width, pt.height));
  return true;
}

NS_CC_END
