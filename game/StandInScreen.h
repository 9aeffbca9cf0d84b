#pragma once

#include <string>

#include "Cocos2DX/common/KesCCLayer.h"

// The screen shown for a scene id whose screen is not built yet: a plain
// coloured layer naming the screen. Back does nothing.
class StandInScreen : public KesCCLayer {
 public:
  static StandInScreen *create(const char *screenName);
  bool initWithName(const char *screenName);
  const std::string &screenName() const { return name_; }
  void keyBackClicked() override {}

 private:
  std::string name_;
};
