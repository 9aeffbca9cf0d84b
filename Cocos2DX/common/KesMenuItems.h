#pragma once

#include "cocos2d.h"

// Label items that zoom while highlighted.
class KesCCMenuItemLabel : public cocos2d::CCMenuItemLabel {
 public:
  static KesCCMenuItemLabel *create(cocos2d::CCNode *label, cocos2d::CCObject *target,
                                    cocos2d::SEL_MenuHandler selector);
  // When enabled: highlighted, then zooms to 1.2 (a running zoom is stopped first; without
  // one the current scale becomes the resting scale).
  void selected() override;
  // When enabled: unhighlighted, then zooms back to 1.0.
  void unselected() override;
};

// A label item whose repeated highlighting does not restart the zoom.
class BKMenuItemLabel : public cocos2d::CCMenuItemLabel {
 public:
  static BKMenuItemLabel *create(cocos2d::CCNode *label, cocos2d::CCObject *target,
                                 cocos2d::SEL_MenuHandler selector);
  void selected() override;
};

// A label button whose background item (held by the layer's menu, not by the button)
// follows its tag, scale and visibility; the background stays disabled.
class BKMenuItemLabelButton : public BKMenuItemLabel {
 public:
  static BKMenuItemLabelButton *create(cocos2d::CCNode *label, cocos2d::CCObject *target,
                                       cocos2d::SEL_MenuHandler selector);
  void setBackgroundItem(cocos2d::CCMenuItemSprite *background) { m_background = background; }
  cocos2d::CCMenuItemSprite *getBackgroundItem() { return m_background; }

  void setTag(int tag) override;
  using cocos2d::CCMenuItemLabel::setScale;
  void setScale(float scale) override;
  void setVisible(bool visible) override;

 private:
  cocos2d::CCMenuItemSprite *m_background = nullptr;
};

// The normal, highlighted and activated colours of an item (all white at first).
class ThreeColours {
 public:
  virtual ~ThreeColours() = default;
  virtual const cocos2d::ccColor3B &getNormalColor() { return m_colours.normal; }
  virtual void setNormalColor(const cocos2d::ccColor3B &c) { m_colours.normal = c; }
  virtual const cocos2d::ccColor3B &getSelectedColor() { return m_colours.selected; }
  virtual void setSelectedColor(const cocos2d::ccColor3B &c) { m_colours.selected = c; }
  virtual const cocos2d::ccColor3B &getActivatedColor() { return m_colours.activated; }
  virtual void setActivatedColor(const cocos2d::ccColor3B &c) { m_colours.activated = c; }

 protected:
  struct {
    cocos2d::ccColor3B normal = {255, 255, 255};
    cocos2d::ccColor3B selected = {255, 255, 255};
    cocos2d::ccColor3B activated = {255, 255, 255};
  } m_colours;
};

// A zooming label item with a normal, a highlighted and an activated colour.
class BKCCMenuItemLabel2 : public KesCCMenuItemLabel, public ThreeColours {
 public:
  static BKCCMenuItemLabel2 *create(cocos2d::CCNode *label, cocos2d::CCObject *target,
                                    cocos2d::SEL_MenuHandler selector);

  void activate() override;
  void selected() override;
  void unselected() override;
};

// An image-backed item with one label: the selected image replaces the normal one while
// highlighted, and the label changes colour and zooms.
class BKCCMenuItemLabelSprite2 : public cocos2d::CCMenuItem, public ThreeColours {
 public:
  BKCCMenuItemLabelSprite2() = default;
  bool initWithLabel(cocos2d::CCNode *label, cocos2d::CCNode *normalImage,
                     cocos2d::CCNode *selectedImage, cocos2d::CCObject *target,
                     cocos2d::SEL_MenuHandler selector);

  virtual cocos2d::CCNode *getLabel() { return m_label; }
  virtual void setLabel(cocos2d::CCNode *label);
  virtual cocos2d::CCNode *getNormalImage() { return m_normalImage; }
  virtual void setNormalImage(cocos2d::CCNode *image);
  virtual cocos2d::CCNode *getSelectedImage() { return m_selectedImage; }
  virtual void setSelectedImage(cocos2d::CCNode *image);

  void activate() override;
  void selected() override;
  void unselected() override;

 private:
  float m_restingLabelScale = 1.0f;
  cocos2d::CCNode *m_label = nullptr;
  cocos2d::CCNode *m_normalImage = nullptr;
  cocos2d::CCNode *m_selectedImage = nullptr;
};

// An image-backed item with two labels (the key configuration rows).
class BKCCMenuItemDoubleLabelSprite2 : public cocos2d::CCMenuItem, public ThreeColours {
 public:
  static BKCCMenuItemDoubleLabelSprite2 *create(cocos2d::CCNode *firstLabel,
                                                cocos2d::CCNode *secondLabel,
                                                cocos2d::CCNode *normalImage,
                                                cocos2d::CCNode *selectedImage,
                                                cocos2d::CCObject *target,
                                                cocos2d::SEL_MenuHandler selector);
  bool initWithLabels(cocos2d::CCNode *firstLabel, cocos2d::CCNode *secondLabel,
                      cocos2d::CCNode *normalImage, cocos2d::CCNode *selectedImage,
                      cocos2d::CCObject *target, cocos2d::SEL_MenuHandler selector);

  virtual cocos2d::CCNode *getFirstLabel() { return m_labels[0]; }
  virtual void setFirstLabel(cocos2d::CCNode *label);
  virtual cocos2d::CCNode *getSecondLabel() { return m_labels[1]; }
  virtual void setSecondLabel(cocos2d::CCNode *label);
  virtual cocos2d::CCNode *getNormalImage() { return m_normalImage; }
  virtual void setNormalImage(cocos2d::CCNode *image);
  virtual cocos2d::CCNode *getSelectedImage() { return m_selectedImage; }
  virtual void setSelectedImage(cocos2d::CCNode *image);

  void activate() override;
  void selected() override;
  void unselected() override;

 private:
  float m_restingScales[2] = {1.0f, 1.0f};
  cocos2d::CCNode *m_labels[2] = {nullptr, nullptr};
  cocos2d::CCNode *m_normalImage = nullptr;
  cocos2d::CCNode *m_selectedImage = nullptr;
};

// A checkable row with a main label and further labels (the lobby list's rows). It stays
// checked until the screen clears the flag and unhighlights it.
class BKCCMenuItemArrayLabelSprite2 : public cocos2d::CCMenuItem {
 public:
  BKCCMenuItemArrayLabelSprite2() = default;
  // The activation selector is the caller's.
  bool initWithImages(cocos2d::CCNode *normalImage, cocos2d::CCNode *selectedImage,
                      cocos2d::CCNode *checkedImage, cocos2d::CCObject *target,
                      cocos2d::SEL_MenuHandler selector);

  bool checked = false;

  virtual void setZoomEnabled(bool on) { m_zoomEnabled = on; }
  virtual void setOtherNormalColor(const cocos2d::ccColor3B &c) { m_otherNormal = c; }
  virtual void setOtherSelectedColor(const cocos2d::ccColor3B &c) { m_otherSelected = c; }
  virtual void setOtherCheckedColor(const cocos2d::ccColor3B &c) { m_otherChecked = c; }
  virtual void setNormalColor(const cocos2d::ccColor3B &c) { m_labelNormal = c; }
  virtual void setSelectedColor(const cocos2d::ccColor3B &c) { m_labelSelected = c; }
  virtual void setCheckedColor(const cocos2d::ccColor3B &c) { m_labelChecked = c; }
  virtual void setLabel(cocos2d::CCNode *label);
  virtual void setNormalImage(cocos2d::CCNode *image);
  virtual void setSelectedImage(cocos2d::CCNode *image);
  virtual void setCheckedImage(cocos2d::CCNode *image);

  void activate() override;
  void selected() override;
  void unselected() override;

 private:
  template <class F>
  void forEachOtherLabel(F f);

  bool m_zoomEnabled = true;
  cocos2d::ccColor3B m_otherNormal = {255, 255, 255};
  cocos2d::ccColor3B m_otherSelected = {255, 255, 255};
  cocos2d::ccColor3B m_otherChecked = {255, 255, 255};
  cocos2d::ccColor3B m_labelNormal = {255, 255, 255};
  cocos2d::ccColor3B m_labelSelected = {255, 255, 255};
  cocos2d::ccColor3B m_labelChecked = {255, 255, 255};
  cocos2d::CCNode *m_label = nullptr;
  cocos2d::CCNode *m_normalImage = nullptr;
  cocos2d::CCNode *m_selectedImage = nullptr;
  cocos2d::CCNode *m_checkedImage = nullptr;
};
