// make_stage_files <folder>: boots the ROM set "brkvey" found under
// <folder>/resources/game/ and writes the prepared stage snapshots the stage
// start loads ("brkvey_stage_1".."_5", "brkvey_multi_stage_1".."_5") and the
// how-to-play snapshot ("brkvey_howtoplay" in <folder>): compressed board
// snapshots with this title's section, each taken a few frames further on.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Emulator/BrakkaVeyHooks.h"
#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Snapshot.h"
#include "Emulator/tavril/board/FrameDriver.h"

namespace {

bool writeSnapshot(const std::string &path) {
  std::vector<uint8_t> buffer(TAVRIL_STATE_BUFFER_BYTES);
  int size = static_cast<int>(buffer.size());
  if (!tavril_save_state(buffer.data(), &size, true) || size <= 0) {
    std::fprintf(stderr, "make_stage_files: cannot save the state for %s\n", path.c_str());
    return false;
  }
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "make_stage_files: cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(buffer.data(), 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_stage_files <folder holding resources/game/>\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::current_path(argv[1], error);
  if (error) {
    std::fprintf(stderr, "make_stage_files: cannot enter %s\n", argv[1]);
    return 1;
  }
  tavril_title_hooks = &brkvey_title_hooks;  // the snapshots carry the title section
  tavril_machine_init("brkvey", 44100);
  tavril_run_frame(false, false);  // starts the audio stream; runs nothing
  tavril_run_frames(50);           // past the start-up, into the cartridge's main loop

  for (int stage = 1; stage <= 5; ++stage) {
    if (!writeSnapshot("resources/game/brkvey_stage_" + std::to_string(stage))) return 1;
    tavril_run_frames(1);
    if (!writeSnapshot("resources/game/brkvey_multi_stage_" + std::to_string(stage))) return 1;
    tavril_run_frames(1);
  }
  if (!writeSnapshot("brkvey_howtoplay")) return 1;
  return 0;
}
