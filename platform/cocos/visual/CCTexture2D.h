#pragma once

#include <GLES2/gl2.h>

#include "platform/cocos/core/CCGeometry.h"
#include "platform/cocos/core/CCObject.h"
#include "platform/cocos/core/ccTypes.h"
#include "platform/cocos/visual/TexturePixels.h"

NS_CC_BEGIN

class CCImage;

enum CCTexture2DPixelFormat {
  kCCTexture2DPixelFormat_RGBA8888,
  kCCTexture2DPixelFormat_RGB888,
  kCCTexture2DPixelFormat_RGB565,
  kCCTexture2DPixelFormat_A8,
  kCCTexture2DPixelFormat_I8,
  kCCTexture2DPixelFormat_AI88,
  kCCTexture2DPixelFormat_RGBA4444,
  kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
};

struct ccTexParams {
  GLuint minFilter;
  GLuint magFilter;
  GLuint wrapS;
  GLuint wrapT;
};

// A picture in power-of-two storage. Its pixels stay on the CPU until the texture is first
// bound (getName), so textures, sprites and labels can be built and measured without GL;
// the GL texture is made and filled on that first use, and the CPU copy is dropped.
class CCTexture2D : public CCObject {
 public:
  CCTexture2D();
  ~CCTexture2D() override;

  // pixelsWide x pixelsHigh texels of the format; contentSize is the used part in pixels.
  bool initWithData(const void *data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                    unsigned int pixelsHigh, const CCSize &contentSize);
  // The picture in power-of-two storage (RGBA8888, alpha premultiplied).
  bool initWithImage(CCImage *image);
  // A text in white, rasterised at fontSize pixels.
  bool initWithString(const char *text, const char *fontName, float fontSize,
                      const CCSize &dimensions, CCTextAlignment hAlignment,
                      CCVerticalTextAlignment vAlignment);
  bool initWithString(const char *text, const char *fontName, float fontSize);

  // The GL texture, made and filled on the first call (needs a current GL context).
  GLuint getName();
  // The pixels still waiting for their upload, or null once uploaded.
  const visual::TexturePixels *pendingPixels() const { return m_bPending ? &m_pixels : nullptr; }

  unsigned int getPixelsWide() const { return m_uPixelsWide; }
  unsigned int getPixelsHigh() const { return m_uPixelsHigh; }
  CCTexture2DPixelFormat getPixelFormat() const { return m_ePixelFormat; }
  // The used part in points (pixels / the director's content scale factor).
  CCSize getContentSize() const;
  const CCSize &getContentSizeInPixels() const { return m_tContentSize; }
  float getMaxS() const { return m_fMaxS; }
  float getMaxT() const { return m_fMaxT; }
  void setMaxS(float s) { m_fMaxS = s; }
  void setMaxT(float t) { m_fMaxT = t; }
  bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
  unsigned int bitsPerPixelForFormat() const;

  void setTexParameters(ccTexParams *params);
  void setAntiAliasTexParameters();
  void setAliasTexParameters();
  const ccTexParams &texParameters() const { return m_params; }

  // The largest side a texture may have (the GL limit once a context has been seen).
  static int maxTextureSize();
  static void setMaxTextureSize(int size);

 protected:
  bool adopt(visual::TexturePixels pixels, CCTexture2DPixelFormat format, const CCSize &content,
             bool premultiplied);
  void applyParameters();

  GLuint m_uName = 0;
  unsigned int m_uPixelsWide = 0;
  unsigned int m_uPixelsHigh = 0;
  CCTexture2DPixelFormat m_ePixelFormat = kCCTexture2DPixelFormat_Default;
  CCSize m_tContentSize;
  float m_fMaxS = 0.0f;
  float m_fMaxT = 0.0f;
  bool m_bHasPremultipliedAlpha = false;
  bool m_bPending = false;
  ccTexParams m_params = {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
  visual::TexturePixels m_pixels;
};

NS_CC_END
