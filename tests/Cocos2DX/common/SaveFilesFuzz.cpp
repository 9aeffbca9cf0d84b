// Any bytes as each save file: the readers fill their buffers from whole
// records only, never read past the file's bytes and keep the progress count
// within its 40 slots.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Cocos2DX/common/FileOperation.h"
#include "platform/cocos/EngineSeam.h"

namespace {

class Folder : public engine::DefaultEngineServices {
 public:
  Folder() {
    char pattern[] = "/tmp/save_files_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    path_ = std::string(pattern) + "/";
  }
  std::string writablePath() override { return path_; }

 private:
  std::string path_;
};

void put(const std::string &path, const uint8_t *data, size_t size) {
  FILE *fp = std::fopen(path.c_str(), "wb");
  if (!fp) std::abort();
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Folder folder;
  engine::installServices(&folder);
  for (const char *name : {"achievements", "FOP_PROGRESS", "highscores"}) put(FileOperation::fullPath(name), data, size);

  FileOperation::readBitRecord("achievements");
  if (size < 16) {
    for (uint32_t w : FileOperation::bitRecord) {
      if (w) std::abort();
    }
  } else if (std::memcmp(FileOperation::bitRecord, data, 16) != 0) {
    std::abort();  // little-endian hosts: the words are the bytes
  }
  FileOperation::resetForTesting();
  FileOperation::readProgress();
  int32_t count = 0;
  if (size >= 4) std::memcpy(&count, data, 4);
  const bool whole = size >= 4 && count >= 1 && count <= 40 && size >= 4 + 4 * static_cast<size_t>(count);
  for (int i = 0; i < 40; ++i) {
    int32_t expected = 0;
    if (whole && i < count) std::memcpy(&expected, data + 4 + 4 * i, 4);
    if (FileOperation::progressValues[i] != expected) std::abort();
  }
  FileOperation::readHighScores();
  if (size < 32) {
    for (int32_t s : FileOperation::highScores) {
      if (s) std::abort();
    }
  }
  return 0;
}
