#pragma once

#include "platform/cocos/core/CCGeometry.h"
#include "platform/cocos/core/CCObject.h"

NS_CC_BEGIN

// One finger (or the mouse): its positions in the view's coordinates (origin at the
// top left, in design units).
class CCTouch : public CCObject {
 public:
  CCTouch() = default;

  // In the scene's coordinates (origin at the bottom left).
  CCPoint getLocation() const;
  CCPoint getPreviousLocation() const;
  CCPoint getStartLocation() const;
  CCPoint getDelta() const;
  CCPoint getLocationInView() const { return m_point; }
  CCPoint getPreviousLocationInView() const { return m_prevPoint; }
  CCPoint getStartLocationInView() const { return m_startPoint; }

  void setTouchInfo(int id, float x, float y);
  int getID() const { return m_nId; }

 private:
  int m_nId = 0;
  bool m_startPointCaptured = false;
  CCPoint m_startPoint;
  CCPoint m_point;
  CCPoint m_prevPoint;
};

class CCEvent : public CCObject {};

NS_CC_END
