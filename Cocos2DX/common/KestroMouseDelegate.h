#pragma once

#include "cocos2d.h"

// The mouse listener the display manager feeds from the window: the pointer
// in the view's coordinates (origin top left; receivers convert with
// CCDirector::convertToGL) and the Windows button mask (left 0x1, right 0x2,
// middle 0x10, X1 0x20, X2 0x40). Every handler does nothing by default.
class KestroMouseDelegate {
 public:
  virtual ~KestroMouseDelegate() = default;
  virtual void mouseMoved(cocos2d::CCPoint point) { (void)point; }
  virtual void mouseButtonsPressed(int mask) { (void)mask; }
  virtual void mouseButtonsReleased(int mask) { (void)mask; }
};
