#pragma once

#include <string>

#include "platform/cocos/visual/CCSprite.h"

NS_CC_BEGIN

// Nodes that show a text.
class CCLabelProtocol {
 public:
  virtual ~CCLabelProtocol() = default;
  virtual void setString(const char *label) = 0;
  virtual const char *getString() = 0;
};

// A text drawn with a TrueType face: a name ending in ".ttf" is a font file read through the
// file utilities, any other name a system font; a name that leads nowhere takes the packaged
// fallback face. The text is rasterised at font size x the director's content scale factor
// as soon as it is set,
// so its content size is known at once (no GL needed).
class CCLabelTTF : public CCSprite, public CCLabelProtocol {
 public:
  CCLabelTTF();
  ~CCLabelTTF() override;

  static CCLabelTTF *create();
  static CCLabelTTF *create(const char *string, const char *fontName, float fontSize);
  static CCLabelTTF *create(const char *string, const char *fontName, float fontSize,
                            const CCSize &dimensions, CCTextAlignment hAlignment);
  static CCLabelTTF *create(const char *string, const char *fontName, float fontSize,
                            const CCSize &dimensions, CCTextAlignment hAlignment,
                            CCVerticalTextAlignment vAlignment);

  bool init() override;
  bool initWithString(const char *string, const char *fontName, float fontSize);
  bool initWithString(const char *string, const char *fontName, float fontSize,
                      const CCSize &dimensions, CCTextAlignment hAlignment,
                      CCVerticalTextAlignment vAlignment);

  void setString(const char *label) override;
  const char *getString() override { return m_string.c_str(); }

  CCTextAlignment getHorizontalAlignment() const { return m_hAlignment; }
  void setHorizontalAlignment(CCTextAlignment alignment);
  CCVerticalTextAlignment getVerticalAlignment() const { return m_vAlignment; }
  void setVerticalAlignment(CCVerticalTextAlignment alignment);
  CCSize getDimensions() const { return m_tDimensions; }
  void setDimensions(const CCSize &dim);
  float getFontSize() const { return m_fFontSize; }
  void setFontSize(float fontSize);
  const char *getFontName() const { return m_fontName.c_str(); }
  void setFontName(const char *fontName);

 protected:
  bool updateTexture();

  std::string m_string;
  std::string m_fontName;
  float m_fFontSize = 0.0f;
  CCSize m_tDimensions;
  CCTextAlignment m_hAlignment = kCCTextAlignmentCenter;
  CCVerticalTextAlignment m_vAlignment = kCCVerticalTextAlignmentTop;
};

NS_CC_END
