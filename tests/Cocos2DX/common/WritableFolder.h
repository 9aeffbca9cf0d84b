#pragma once

// A temporary writable folder reported to the runtime and to the engine.

#include <string>

#include "cocos2d.h"
#include "platform/cocos/EngineSeam.h"
#include "platform/cocos/support/CocosEngineServices.h"
#include "tests/platform/cocos/FileTestSupport.h"
#include "tests/platform/cocos/FolderUtils.h"

namespace kestest {

// Installs the engine services over file utilities whose writable folder is a
// fresh temporary folder, with an empty settings store.
class WritableFolder {
 public:
  WritableFolder() {
    cocos2d::CCUserDefault::purgeSharedUserDefault();
    cocos2d::CCFileUtils::setSharedFileUtils(new filetest::FolderUtils(dir.path()));
    engine::installCocosServices();
  }
  ~WritableFolder() {
    engine::installServices(nullptr);
    cocos2d::CCUserDefault::purgeSharedUserDefault();
    cocos2d::CCFileUtils::purgeFileUtils();
  }
  std::string operator/(const std::string &name) const { return dir / name; }

  filetest::TempFolder dir;
};

}  // namespace kestest
