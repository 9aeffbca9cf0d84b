// Any translation text: read without reading outside it; every entry comes
// from a named "string" element, so its key is somewhere in the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Cocos2DX/common/StringsLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static StringsLoader *loader = [] {
    seams::debugOutput = [](const std::string &) {};
    return new StringsLoader();
  }();
  const std::string text(reinterpret_cast<const char *>(data), size);
  const bool ok = loader->loadText(text.c_str());
  if (!ok && !loader->table().empty() && text.find("string") == std::string::npos) std::abort();
  for (const auto &entry : loader->table()) {
    if (!entry.first.empty() && text.find("name") == std::string::npos) std::abort();
    (void)loader->getString(entry.first);
  }
  (void)loader->getString("absent key");
  return 0;
}
