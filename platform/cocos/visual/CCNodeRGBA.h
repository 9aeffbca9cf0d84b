#pragma once

#include <GLES2/gl2.h>

#include "platform/cocos/core/CCNode.h"
#include "platform/cocos/core/ccTypes.h"

NS_CC_BEGIN

// Colour and opacity of a node. The displayed values are the node's own ones multiplied
// by those of the nearest ancestors that cascade: a node with cascading enabled passes its
// displayed colour (or opacity) on to its children when it changes.
class CCRGBAProtocol {
 public:
  virtual ~CCRGBAProtocol() = default;
  virtual void setColor(const ccColor3B &color) = 0;
  virtual const ccColor3B &getColor() = 0;
  virtual const ccColor3B &getDisplayedColor() = 0;
  virtual GLubyte getDisplayedOpacity() = 0;
  virtual GLubyte getOpacity() = 0;
  virtual void setOpacity(GLubyte opacity) = 0;
  virtual void setOpacityModifyRGB(bool value) = 0;
  virtual bool isOpacityModifyRGB() = 0;
  virtual bool isCascadeColorEnabled() = 0;
  virtual void setCascadeColorEnabled(bool enabled) = 0;
  virtual void updateDisplayedColor(const ccColor3B &parentColor) = 0;
  virtual bool isCascadeOpacityEnabled() = 0;
  virtual void setCascadeOpacityEnabled(bool enabled) = 0;
  virtual void updateDisplayedOpacity(GLubyte parentOpacity) = 0;
};

class CCBlendProtocol {
 public:
  virtual ~CCBlendProtocol() = default;
  virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
  virtual ccBlendFunc getBlendFunc() = 0;
};

// The colour state shared by the colour-carrying nodes and layers.
struct RGBAState {
  GLubyte displayedOpacity = 255;
  GLubyte realOpacity = 255;
  ccColor3B displayedColor = {255, 255, 255};
  ccColor3B realColor = {255, 255, 255};
  bool cascadeColorEnabled = false;
  bool cascadeOpacityEnabled = false;

  // The cascading parent's displayed value, or white / opaque.
  static ccColor3B parentColor(CCNode *parent);
  static GLubyte parentOpacity(CCNode *parent);
  // Recomputes the displayed value and passes it on to the children when cascading.
  void updateColor(CCNode *self, const ccColor3B &parentColor);
  void updateOpacity(CCNode *self, GLubyte parentOpacity);
};

// Declares the colour operations of a class holding an RGBAState named m_rgba.
#define CC_RGBA_PROTOCOL_DECLS                                         \
  void setColor(const ccColor3B &color) override;                      \
  const ccColor3B &getColor() override { return m_rgba.realColor; }    \
  const ccColor3B &getDisplayedColor() override { return m_rgba.displayedColor; } \
  GLubyte getDisplayedOpacity() override { return m_rgba.displayedOpacity; }      \
  GLubyte getOpacity() override { return m_rgba.realOpacity; }         \
  void setOpacity(GLubyte opacity) override;                           \
  void setOpacityModifyRGB(bool value) override { CC_UNUSED_PARAM(value); } \
  bool isOpacityModifyRGB() override { return false; }                 \
  bool isCascadeColorEnabled() override { return m_rgba.cascadeColorEnabled; } \
  void setCascadeColorEnabled(bool enabled) override { m_rgba.cascadeColorEnabled = enabled; } \
  void updateDisplayedColor(const ccColor3B &parentColor) override;    \
  bool isCascadeOpacityEnabled() override { return m_rgba.cascadeOpacityEnabled; } \
  void setCascadeOpacityEnabled(bool enabled) override { m_rgba.cascadeOpacityEnabled = enabled; } \
  void updateDisplayedOpacity(GLubyte parentOpacity) override;

// Defines them for class CLS.
#define CC_RGBA_PROTOCOL_DEFS(CLS)                                                  \
  void CLS::setColor(const ccColor3B &color) {                                      \
    m_rgba.realColor = color;                                                       \
    updateDisplayedColor(RGBAState::parentColor(m_pParent));                        \
  }                                                                                 \
  void CLS::setOpacity(GLubyte opacity) {                                           \
    m_rgba.realOpacity = opacity;                                                   \
    updateDisplayedOpacity(RGBAState::parentOpacity(m_pParent));                    \
  }                                                                                 \
  void CLS::updateDisplayedColor(const ccColor3B &parentColor) {                    \
    m_rgba.updateColor(this, parentColor);                                          \
  }                                                                                 \
  void CLS::updateDisplayedOpacity(GLubyte parentOpacity) {                         \
    m_rgba.updateOpacity(this, parentOpacity);                                      \
  }

// A node with a colour and an opacity.
class CCNodeRGBA : public CCNode, public CCRGBAProtocol {
 public:
  CCNodeRGBA() = default;
  ~CCNodeRGBA() override = default;
  static CCNodeRGBA *create();
  bool init() override;
  CC_RGBA_PROTOCOL_DECLS

 protected:
  RGBAState m_rgba;
};

NS_CC_END
