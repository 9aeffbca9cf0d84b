/*
 * Holds the shared state and helpers of the board tests. The fakes of the sound CPU, renderer and
 * program counter append to or read the globals defined here, and resetBoard clears those records
 * together with the board's own. ScratchGameFolder gives a test its own ROM files by changing the
 * process's current directory, so two of them must be destroyed in the reverse order of their
 * creation.
 */
#include "tests/Emulator/tavril/board/BoardTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/video/tavril_video.h"

const char *const kRegionNames[10] = {"bios_m68k", "bios_sfix", "zoom_table", "game_m68k", "game_z80",
                                      "game_sfix", "tiles",     "adpcm",      "spr_usage", "gfix_usage"};

std::vector<std::pair<int, int>> fake_z80_irq_calls;
std::vector<int32_t> fake_z80_execute_calls;
std::vector<FakeRenderCall> fake_render_calls;
uint32_t fake_program_counter;

void clearFakeCalls() {
  fake_z80_irq_calls.clear();
  fake_z80_execute_calls.clear();
  fake_render_calls.clear();
  fake_program_counter = 0;
}

ScratchGameFolder::ScratchGameFolder() {
  // A writable array is needed, because mkdtemp replaces the X characters in place.
  char templ[] = "/tmp/tavril-board-XXXXXX";
  const char *made = mkdtemp(templ);
  if (!made) {
    // root_ stays empty here, which tells the destructor that there is no directory to restore or
    // delete.
    ADD_FAILURE() << "cannot make a scratch folder";
    return;
  }
  root_ = made;
  std::filesystem::create_directories(root_ + "/resources/game");
  // Saved before the change below, as the destructor returns to it.
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(root_);
}

ScratchGameFolder::~ScratchGameFolder() {
  if (root_.empty()) return;
  // Leaves the folder before deleting it, so the process is not left in a directory that no longer
  // exists.
  std::filesystem::current_path(previous_);
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void ScratchGameFolder::write(const std::string &region, const std::vector<uint8_t> &bytes, const std::string &set) {
  const std::string path = root_ + "/resources/game/" + set + "_" + region;
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  // An empty vector still creates the file, with length zero.
  if (!bytes.empty()) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

void ScratchGameFolder::remove(const std::string &region, const std::string &set) {
  std::filesystem::remove(root_ + "/resources/game/" + set + "_" + region);
}

void ScratchGameFolder::writeSmallSet() {
  for (const char *name : kRegionNames) write(name, std::vector<uint8_t>(4096, 0x11));
}

// Every word differs from its neighbours, so a read from a wrong offset shows up. With tag 0x1200,
// offset 4 holds 2 ^ 0x1200 = 0x1202, stored as 0x02, 0x12. An odd size leaves the last byte zero.
std::vector<uint8_t> patternImage(size_t bytes, uint16_t tag) {
  std::vector<uint8_t> image(bytes, 0);
  for (size_t a = 0; a + 1 < bytes; a += 2) {
    const uint16_t w = static_cast<uint16_t>((a >> 1) ^ tag);
    image[a] = static_cast<uint8_t>(w);  // host order: low byte first
    image[a + 1] = static_cast<uint8_t>(w >> 8);
  }
  return image;
}

void resetBoard() {
  // Frees the ROM regions first, then clears the records one by one; a test that changes further
  // board state needs it added here, or the change leaks into the next test.
  tavril_free_machine();
  std::memset(&tavril_config, 0, sizeof(tavril_config));
  std::memset(&tavril_machine, 0, sizeof(tavril_machine));
  std::memset(&tavril_player_inputs, 0, sizeof(tavril_player_inputs));
  std::memset(&tavril_input_ports, 0, sizeof(tavril_input_ports));
  std::memset(tavril_work_ram, 0, sizeof(tavril_work_ram));
  std::memset(tavril_backup_ram, 0, sizeof(tavril_backup_ram));
  std::memset(&tavril_bus, 0, sizeof(tavril_bus));
  std::memset(&rtc_state, 0, sizeof(rtc_state));
  std::memset(tavril_vram, 0, sizeof(tavril_vram));
  std::memset(tavril_palette_raw, 0, sizeof(tavril_palette_raw));
  std::memset(tavril_palette_rgb, 0, sizeof(tavril_palette_rgb));
  // Assigned rather than zeroed with memset, so default member values, if the type has them, are
  // kept.
  tavril_video = VideoState{};
  tavril_video.nextRenderLine = 20;
  tavril_select_palette_bank(0);
  tavril_fix_source = FixSource{};
  tavril_fix_selector = 0;
  tavril_title_hooks = nullptr;
  clearFakeCalls();
}
