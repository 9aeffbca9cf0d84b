#pragma once

// Helpers of the board tests: a scratch resource folder for ROM files, the
// recorded calls of the fakes, and a clean board between tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Calls the fakes of the other components record.
struct FakeRenderCall {
  int from;
  int to;
  int withFix;
  bool operator==(const FakeRenderCall &) const = default;
};
extern std::vector<std::pair<int, int>> fake_z80_irq_calls;  // (line, state)
extern std::vector<int32_t> fake_z80_execute_calls;          // budgets
extern std::vector<FakeRenderCall> fake_render_calls;
extern const uint8_t *fake_z80_rom;  // what the board last pointed the sound CPU at
extern size_t fake_z80_rom_size;
extern uint32_t fake_program_counter;
void clearFakeCalls();

// A temporary folder holding "resources/game/", made the current directory
// for the test's lifetime (the board reads its ROM files relative to it).
class ScratchGameFolder {
 public:
  ScratchGameFolder();
  ~ScratchGameFolder();
  ScratchGameFolder(const ScratchGameFolder &) = delete;
  ScratchGameFolder &operator=(const ScratchGameFolder &) = delete;

  // Writes "brkvey_<region>" (or "<set>_<region>").
  void write(const std::string &region, const std::vector<uint8_t> &bytes, const std::string &set = "brkvey");
  void remove(const std::string &region, const std::string &set = "brkvey");
  // Writes all ten regions of a small valid set.
  void writeSmallSet();

 private:
  std::string root_;
  std::string previous_;
};

// Every region name of the set, in the loader's order.
extern const char *const kRegionNames[10];

// Returns the board's records to their program-start state (regions freed).
void resetBoard();

// A 68000 image of n bytes whose word at byte offset a is (a >> 1) ^ tag, as
// host-order words.
std::vector<uint8_t> patternImage(size_t bytes, uint16_t tag);
