// Any archive: the zip reader gives an entry's bytes or nothing, never reads
// or writes outside its buffers, and never answers more than its cap.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cocos/support/CCFileUtils.h"

namespace {
class Utils : public cocos2d::CCFileUtils {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = "/tmp/zip_reader_fuzz_" + std::to_string(getpid());
  FILE *fp = std::fopen(path.c_str(), "wb");
  if (!fp) return 0;
  std::fwrite(data, 1, size, fp);
  std::fclose(fp);
  Utils utils;
  for (const char *name : {"a", "resources/a.png", "translations/bk_strings_en.xml"}) {
    unsigned long length = 0;
    unsigned char *bytes = utils.getFileDataFromZip(path.c_str(), name, &length);
    if (bytes && (length == 0 || length > cocos2d::CCFileUtils::kMaxZipEntrySize)) std::abort();
    if (!bytes && length != 0) std::abort();
    delete[] bytes;
  }
  return 0;
}
