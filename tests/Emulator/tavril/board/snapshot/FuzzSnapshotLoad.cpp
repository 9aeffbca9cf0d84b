// Snapshot loads of outside bytes: a valid image of the demo set with
// fuzzer-chosen bytes patched in, and raw bytes as a compressed stream.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/FrameDriver.h"

namespace {

std::vector<uint8_t> &baseImage() {
  static std::vector<uint8_t> image = [] {
    const std::string demo = std::string(TAVRIL_BINARY_DIR) + "/demo";
    if (chdir(demo.c_str()) != 0) return std::vector<uint8_t>();
    tavril_machine_init("brkvey", 44100);
    tavril_run_frame(false, false);
    tavril_run_frames(30);
    std::vector<uint8_t> b(TAVRIL_STATE_BUFFER_BYTES);
    int size = static_cast<int>(b.size());
    if (!tavril_save_state(b.data(), &size, false)) return std::vector<uint8_t>();
    b.resize(static_cast<size_t>(size));
    return b;
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> &base = baseImage();
  if (base.empty() || size < 1) return 0;
  if (data[0] & 1) {
    tavril_load_state(data + 1, static_cast<int>(size - 1), true);
  } else {
    // Patches of {offset (3 bytes), value (1 byte)}.
    std::vector<uint8_t> image = base;
    for (size_t at = 1; at + 4 <= size; at += 4) {
      const size_t offset = (static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8 |
                             static_cast<size_t>(data[at + 2]) << 16) % image.size();
      image[offset] = data[at + 3];
    }
    if (tavril_load_state(image.data(), static_cast<int>(image.size()), false)) tavril_run_frames(2);
  }
  return 0;
}
