#pragma once

#include "platform/cocos/visual/CCNodeRGBA.h"
#include "platform/cocos/visual/CCTexture2D.h"

NS_CC_BEGIN

// A textured rectangle: the whole texture or a part of it, tinted by its displayed colour
// and opacity, optionally mirrored. Its anchor point starts at the centre.
class CCSprite : public CCNodeRGBA, public CCBlendProtocol {
 public:
  CCSprite();
  ~CCSprite() override;

  static CCSprite *create();
  // The picture of a PNG or JPEG file through the texture cache; null when it does not load.
  static CCSprite *create(const char *fileName);
  static CCSprite *create(const char *fileName, const CCRect &rect);
  static CCSprite *createWithTexture(CCTexture2D *texture);
  static CCSprite *createWithTexture(CCTexture2D *texture, const CCRect &rect);

  bool init() override;
  virtual bool initWithTexture(CCTexture2D *texture);
  virtual bool initWithTexture(CCTexture2D *texture, const CCRect &rect);
  virtual bool initWithFile(const char *fileName);
  virtual bool initWithFile(const char *fileName, const CCRect &rect);

  // The texture (retained); its premultiplied alpha sets the blend function.
  virtual void setTexture(CCTexture2D *texture);
  virtual CCTexture2D *getTexture() { return m_pobTexture; }
  // The part of the texture shown, in points from its top left; it becomes the content size.
  virtual void setTextureRect(const CCRect &rect);
  const CCRect &getTextureRect() const { return m_obRect; }

  void setFlipX(bool flipX);
  bool isFlipX() const { return m_bFlipX; }
  void setFlipY(bool flipY);
  bool isFlipY() const { return m_bFlipY; }

  void setBlendFunc(ccBlendFunc blendFunc) override { m_sBlendFunc = blendFunc; }
  ccBlendFunc getBlendFunc() override { return m_sBlendFunc; }

  void updateDisplayedColor(const ccColor3B &parentColor) override;
  void updateDisplayedOpacity(GLubyte parentOpacity) override;
  void setOpacityModifyRGB(bool value) override;
  bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }

  // The four corners as drawn (positions in the node's space, colours, texture coordinates).
  const ccV3F_C4B_T2F_Quad &getQuad() const { return m_sQuad; }

  void draw() override;

 protected:
  void updateQuadColor();
  void updateTexCoords();
  void updateBlendFunc();

  CCTexture2D *m_pobTexture = nullptr;
  CCRect m_obRect;
  bool m_bFlipX = false;
  bool m_bFlipY = false;
  bool m_bOpacityModifyRGB = false;
  ccBlendFunc m_sBlendFunc = {CC_BLEND_SRC, CC_BLEND_DST};
  ccV3F_C4B_T2F_Quad m_sQuad;
};

NS_CC_END
