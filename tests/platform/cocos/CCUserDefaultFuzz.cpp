// Any settings file: read without reading outside it, and what the store
// writes back always reads again with no key that was not in the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/cocos/support/CCUserDefault.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  cocos2d::CCUserDefault::Store store;
  if (!cocos2d::CCUserDefault::parseStore(reinterpret_cast<const char *>(data), size, store)) {
    if (!store.empty()) std::abort();
    return 0;
  }
  const std::string text = cocos2d::CCUserDefault::serialiseStore(store);
  cocos2d::CCUserDefault::Store again;
  if (!cocos2d::CCUserDefault::parseStore(text.data(), text.size(), again)) std::abort();
  for (const auto &entry : again) {
    if (!store.count(entry.first)) std::abort();
  }
  return 0;
}
