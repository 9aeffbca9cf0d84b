#pragma once

#include "platform/cocos/EngineSeam.h"

namespace engine {

// The engine's services for the runtime: settings from CCUserDefault and the
// writable folder of the shared CCFileUtils. The clock and the director's
// draw figures stay the stand-in's until the director provides them.
class CocosEngineServices : public DefaultEngineServices {
 public:
  int getIntegerForKey(const char *key, int defaultValue) override;
  bool getBoolForKey(const char *key, bool defaultValue) override;
  std::string writablePath() override;
};

// Installs one process-wide CocosEngineServices with installServices.
void installCocosServices();

}  // namespace engine
