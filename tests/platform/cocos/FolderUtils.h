#pragma once

// File utilities whose resource root and writable folder are one test folder.

#include <string>

#include "platform/cocos/support/CCFileUtils.h"

namespace filetest {

class FolderUtils : public cocos2d::CCFileUtils {
 public:
  explicit FolderUtils(std::string folder) : folder_(std::move(folder)) {
    setDefaultResourceRootPath(folder_);
    init();
  }
  std::string getWritablePath() override { return folder_; }

 private:
  std::string folder_;
};

}  // namespace filetest
