#pragma once

#include "platform/cocos/core/CCLayer.h"
#include "platform/cocos/visual/CCNodeRGBA.h"

NS_CC_BEGIN

// A layer with a colour and an opacity; it passes both on to its children (cascading is on).
class CCLayerRGBA : public CCLayer, public CCRGBAProtocol {
 public:
  CCLayerRGBA() = default;
  ~CCLayerRGBA() override = default;
  static CCLayerRGBA *create();
  bool init() override;
  CC_RGBA_PROTOCOL_DECLS

 protected:
  RGBAState m_rgba;
};

// A layer that fills its content rectangle with a colour (blended by its opacity).
class CCLayerColor : public CCLayerRGBA, public CCBlendProtocol {
 public:
  static CCLayerColor *create();
  static CCLayerColor *create(const ccColor4B &color);
  static CCLayerColor *create(const ccColor4B &color, GLfloat width, GLfloat height);

  bool init() override;
  virtual bool initWithColor(const ccColor4B &color);
  virtual bool initWithColor(const ccColor4B &color, GLfloat width, GLfloat height);

  void changeWidth(GLfloat w);
  void changeHeight(GLfloat h);
  void changeWidthAndHeight(GLfloat w, GLfloat h);

  void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
  ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }

  void draw() override;

 protected:
  ccBlendFunc m_tBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
};

NS_CC_END
