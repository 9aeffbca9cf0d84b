#pragma once

#include "platform/cocos/visual/CCLabelTTF.h"
#include "platform/cocos/visual/CCNodeRGBA.h"

NS_CC_BEGIN

// The engine's tag of the zoom a label item runs while highlighted.
enum : unsigned int { kZoomActionTag = 0xc0c05002 };
enum { kCCMenuItemNormalTag = 8801, kCCMenuItemSelectedTag = 8802, kCCMenuItemDisabledTag = 8803 };

// A button in a menu: it can be highlighted (selected) and activated, which calls the
// target's selector with the item.
class CCMenuItem : public CCNodeRGBA {
 public:
  CCMenuItem() = default;
  ~CCMenuItem() override;

  static CCMenuItem *create();
  static CCMenuItem *create(CCObject *target, SEL_MenuHandler selector);
  bool initWithTarget(CCObject *target, SEL_MenuHandler selector);

  // The item's rectangle in its parent's space.
  CCRect rect();
  virtual void activate();
  virtual void selected();
  virtual void unselected();
  virtual bool isEnabled() { return m_bEnabled; }
  virtual void setEnabled(bool enabled) { m_bEnabled = enabled; }
  virtual bool isSelected() { return m_bSelected; }
  void setTarget(CCObject *target, SEL_MenuHandler selector);

 protected:
  bool m_bSelected = false;
  bool m_bEnabled = true;
  CCObject *m_pListener = nullptr;
  SEL_MenuHandler m_pfnSelector = nullptr;
};

// An item showing a label (any node that shows a text). Highlighting zooms it to 1.2 times
// its resting scale; activation restores that scale.
class CCMenuItemLabel : public CCMenuItem {
 public:
  static CCMenuItemLabel *create(CCNode *label, CCObject *target, SEL_MenuHandler selector);
  static CCMenuItemLabel *create(CCNode *label);
  bool initWithLabel(CCNode *label, CCObject *target, SEL_MenuHandler selector);

  void setString(const char *label);
  CCNode *getLabel() { return m_pLabel; }
  void setLabel(CCNode *label);
  const ccColor3B &getDisabledColor() const { return m_tDisabledColor; }
  void setDisabledColor(const ccColor3B &color) { m_tDisabledColor = color; }

  void activate() override;
  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 protected:
  ccColor3B m_tColorBackup = {255, 255, 255};
  ccColor3B m_tDisabledColor = {126, 126, 126};
  CCNode *m_pLabel = nullptr;
  // The scale the item rests at between zooms.
  float m_fOriginalScale = 1.0f;
};

// An item drawn with up to three images: normal, selected and disabled.
class CCMenuItemSprite : public CCMenuItem {
 public:
  static CCMenuItemSprite *create(CCNode *normalSprite, CCNode *selectedSprite,
                                  CCNode *disabledSprite = nullptr);
  static CCMenuItemSprite *create(CCNode *normalSprite, CCNode *selectedSprite, CCObject *target,
                                  SEL_MenuHandler selector);
  static CCMenuItemSprite *create(CCNode *normalSprite, CCNode *selectedSprite,
                                  CCNode *disabledSprite, CCObject *target, SEL_MenuHandler selector);
  bool initWithNormalSprite(CCNode *normalSprite, CCNode *selectedSprite, CCNode *disabledSprite,
                            CCObject *target, SEL_MenuHandler selector);

  CCNode *getNormalImage() { return m_pNormalImage; }
  void setNormalImage(CCNode *image);
  CCNode *getSelectedImage() { return m_pSelectedImage; }
  void setSelectedImage(CCNode *image);
  CCNode *getDisabledImage() { return m_pDisabledImage; }
  void setDisabledImage(CCNode *image);

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 protected:
  virtual void updateImagesVisibility();
  CCNode *m_pNormalImage = nullptr;
  CCNode *m_pSelectedImage = nullptr;
  CCNode *m_pDisabledImage = nullptr;
};

// A sprite item made from image files.
class CCMenuItemImage : public CCMenuItemSprite {
 public:
  static CCMenuItemImage *create();
  static CCMenuItemImage *create(const char *normalImage, const char *selectedImage);
  static CCMenuItemImage *create(const char *normalImage, const char *selectedImage,
                                 const char *disabledImage);
  static CCMenuItemImage *create(const char *normalImage, const char *selectedImage,
                                 CCObject *target, SEL_MenuHandler selector);
  static CCMenuItemImage *create(const char *normalImage, const char *selectedImage,
                                 const char *disabledImage, CCObject *target,
                                 SEL_MenuHandler selector);
  bool init() override;
  // False when the normal image does not load.
  bool initWithNormalImage(const char *normalImage, const char *selectedImage,
                           const char *disabledImage, CCObject *target, SEL_MenuHandler selector);
};

NS_CC_END
