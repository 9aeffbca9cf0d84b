#pragma once

#include "platform/cocos/core/CCKeypadDispatcher.h"
#include "platform/cocos/core/CCNode.h"
#include "platform/cocos/core/CCTouchDispatcher.h"

NS_CC_BEGIN

enum ccTouchesMode { kCCTouchesAllAtOnce, kCCTouchesOneByOne };

// A node of the window's size that can receive touches and the back key. Input
// registers with the director's dispatchers only while the layer is running; the
// enabling flags may be set at any time.
class CCLayer : public CCNode, public CCTouchDelegate, public CCKeypadDelegate {
 public:
  CCLayer();
  ~CCLayer() override;

  static CCLayer *create();
  bool init() override;

  void onEnter() override;
  void onExit() override;
  void onEnterTransitionDidFinish() override;

  // Registers the layer: one by one, a targeted delegate at the touch priority that
  // swallows its touches; all at once, a standard delegate.
  virtual void registerWithTouchDispatcher();
  virtual bool isTouchEnabled() const { return m_bTouchEnabled; }
  virtual void setTouchEnabled(bool enabled);
  virtual void setTouchMode(ccTouchesMode mode);
  virtual int getTouchMode() const { return m_eTouchMode; }
  virtual void setTouchPriority(int priority);
  virtual int getTouchPriority() const { return m_nTouchPriority; }
  virtual bool isKeypadEnabled() const { return m_bKeypadEnabled; }
  virtual void setKeypadEnabled(bool enabled);

 protected:
  bool m_bTouchEnabled = false;
  bool m_bKeypadEnabled = false;
  bool m_bKeypadRegistered = false;
  ccTouchesMode m_eTouchMode = kCCTouchesAllAtOnce;
  int m_nTouchPriority = 0;
};

NS_CC_END
