/*
 * Drives the board's bus through the tavril_read_* and tavril_write_* calls in byte, word and long
 * sizes, and compares the results, or the global state behind them, with values worked out by
 * hand. The fixture installs pattern images as program ROM and BIOS; the word at any offset of
 * them can be computed, so expected reads come from patternWord. Board state lives in globals such
 * as tavril_bus, tavril_roms and tavril_video, which is why resetBoard runs before and after a
 * test. SoundCommandTest adds a title hook and inspects what the fake Z80 recorded. The last tests
 * shorten or remove the images to probe the bounds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Emulator/tavril/board/TitleHooks.h"
#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"

namespace {

constexpr uint32_t kMB = 0x100000;

// Installs an image without going through the loader, so values the loader derives from a region
// are not refreshed here. The old buffer is released first, and an empty vector leaves the region
// in that released state.
void setRegion(RomRegion &region, const std::vector<uint8_t> &bytes) {
  tavril_free_rom_region(region);
  if (bytes.empty()) return;
  region.data = static_cast<uint8_t *>(std::malloc(bytes.size()));
  std::memcpy(region.data, bytes.data(), bytes.size());
  // words and data are two views of one buffer, so there is a single allocation to free. Words are
  // read in host order, which puts the byte of an even address at the odd host index.
  region.words = reinterpret_cast<uint16_t *>(region.data);
  region.size = static_cast<int32_t>(bytes.size());
}

// Word of a pattern image (see patternImage) at byte offset o.
uint32_t patternWord(uint32_t o, uint16_t tag) { return static_cast<uint16_t>((o >> 1) ^ tag); }

constexpr uint16_t kRomTag = 0x0000;
// The tag is XORed into each pattern word, so BIOS and program ROM differ at equal offsets: at
// 0x7E the word is 0x3F in the ROM and 0xB03F in the BIOS. The vector tests rely on this to tell
// which image is showing.
constexpr uint16_t kBiosTag = 0xB000;

class MemoryMapTest : public ::testing::Test {
 protected:
  // Three megabytes give the fixed first megabyte plus two that the window at 0x200000 can show.
  // The images are put in place directly, so the bank offset is also set by hand to the second
  // megabyte.
  void SetUp() override {
    resetBoard();
    tavril_set_config("brkvey", 44100);
    setRegion(tavril_roms.gameM68k, patternImage(3 * kMB, kRomTag));
    setRegion(tavril_roms.biosM68k, patternImage(0x20000, kBiosTag));
    tavril_bus.bankOffset = kMB;
  }
  void TearDown() override { resetBoard(); }

  // Returns 32 bits so that the shifts in the expected longs stay unsigned. A uint16_t would be
  // promoted to int, where 0xB080 << 16 does not fit.
  static uint32_t rom(uint32_t o) { return patternWord(o, kRomTag); }
  static uint32_t bios(uint32_t o) { return patternWord(o, kBiosTag); }
};

// ---------------------------------------------------------------------------
// Every row of the map, read with every access size.

struct ReadRow {
  const char *what;
  uint32_t address;
  // Expected result of reading the same address in the three sizes. For an odd address the word
  // and long columns hold the value of the aligned address below it.
  uint32_t byte, word, longword;
};

// Puts a distinct value behind each device first, then walks a table with one row per address. To
// add a row, give its backing state a value here that its neighbours do not share, or a wrong
// decode could still match.
TEST_F(MemoryMapTest, ReadsOfEveryRow) {
  tavril_work_ram[0x1234 / 2] = 0xBEEF;
  tavril_work_ram[0x1236 / 2] = 0xCAFE;
  tavril_work_ram[0] = 0x0102;
  tavril_work_ram[0x7FFF] = 0x0304;
  // By index: 0 shows up at 0x300000, 1 at 0x340000, 2 in the low bits of 0x320001 and 3 at
  // 0x380000. With dataOut set, 0x320001 reads 0x07 with bit 7 added, which is 0x87.
  tavril_input_ports = {0x12, 0x34, 0x07, 0xFE};
  tavril_bus.replyLatch = 0x9C;
  rtc_state.dataOut = 1;
  rtc_state.pulseOut = 0;
  tavril_video.vramReadLatch = 0x1111;
  tavril_video.vramModulo = 0x0001;
  tavril_video.animCounter = 0x0D;
  tavril_machine.scanline = 3;
  tavril_current_palette_raw[0] = 0x1234;
  tavril_current_palette_raw[1] = 0x5678;
  tavril_current_palette_raw[0xFFF] = 0x4321;
  // Byte RAM has one cell per word address, so cell 1 answers at 0x800002, and again 0x1000 higher
  // at 0x801002.
  tavril_bus.byteRam[1] = 0x5A;
  const uint8_t backup[] = {0x01, 0x02, 0x03, 0x04};
  std::memcpy(tavril_backup_ram + 0x10, backup, 4);
  tavril_backup_ram[0xFFFE] = 0xAA;
  tavril_backup_ram[0xFFFF] = 0xBB;
  fake_program_counter = 0x0ABCDC;  // the word after it is at 0x0ABCDE

  // What an unmapped row returns for a byte, a word and a long. The long is a value of its own,
  // not two unmapped words, which would give 0xF0F0F0F0; that second form appears when a long runs
  // off the end of an image.
  const uint32_t U8 = 0xFF, U16 = 0xF0F0, U32 = 0xFF00FF00;
  // The scanline plus 248 sits above bit 6 and the low three bits of animCounter fill the bottom.
  // With scanline 3 and counter 0x0D this is 251 << 7 | 5, or 0x7D85, so a byte read at the even
  // address gives 0x7D.
  const uint32_t lineCounter = ((3 + 248) << 7) | 5;
  // Longs at the end of a row show how the second half is found. At 0x0FFFFE it comes from the
  // next row, work RAM word 0 (0x0102); at 0x10FFFE it wraps to that same word; past the banked
  // window and the palette it is 0; past BIOS and backup RAM it is the unmapped word 0xF0F0.
  const ReadRow rows[] = {
      {"program ROM", 0x0ABCDE, rom(0xABCDE) >> 8, rom(0xABCDE), rom(0xABCDE) << 16 | rom(0xABCE0)},
      {"program ROM, odd", 0x0ABCDF, rom(0xABCDE) & 0xFF, rom(0xABCDE), rom(0xABCDE) << 16 | rom(0xABCE0)},
      {"program ROM, last word", 0x0FFFFE, rom(0xFFFFE) >> 8, rom(0xFFFFE), rom(0xFFFFE) << 16 | 0x0102},
      {"work RAM", 0x101234, 0xBE, 0xBEEF, 0xBEEFCAFE},
      {"work RAM, odd", 0x101235, 0xEF, 0xBEEF, 0xBEEFCAFE},
      {"work RAM mirror", 0x1F1234, 0xBE, 0xBEEF, 0xBEEFCAFE},
      {"work RAM, last word", 0x10FFFE, 0x03, 0x0304, 0x03040102},
      {"banked ROM", 0x2ABCDE, rom(kMB + 0xABCDE) >> 8, rom(kMB + 0xABCDE),
       rom(kMB + 0xABCDE) << 16 | rom(kMB + 0xABCE0)},
      {"banked ROM, last word", 0x2FFFFE, rom(2 * kMB - 2) >> 8, rom(2 * kMB - 2), rom(2 * kMB - 2) << 16 | 0},
      {"player 1 port", 0x300000, 0x12, 0, 0},
      {"port flag byte", 0x300001, 0xFF, 0, 0},
      {"0x300081", 0x300081, 0x80, 0, 0},
      {"0x300002", 0x300002, 0, 0, 0},
      {"reply latch", 0x320000, 0x9C, 0, 0},
      {"status A with clock bits", 0x320001, 0x87, 0, 0},
      {"0x320002", 0x320002, 0, 0, 0},
      {"player 2 port", 0x340000, 0x34, 0, 0},
      {"0x340001", 0x340001, 0xFF, 0, 0},
      {"0x340002", 0x340002, 0, 0, 0},
      {"status B", 0x380000, 0xFE, 0, 0},
      {"0x380001", 0x380001, 0, 0, 0},
      {"0x36xxxx", 0x360000, U8, U16, U32},
      {"system latches", 0x3A0003, U8, U16, U32},
      {"video read latch", 0x3C0000, 0x11, 0x1111, 0x11111111},
      {"video modulo", 0x3C0004, 0x00, 0x0001, 0x0001 << 16 | lineCounter},
      {"line counter", 0x3C0006, lineCounter >> 8, lineCounter, lineCounter << 16 | 0x1111},
      {"video 0x3C000E", 0x3C000E, lineCounter >> 8, lineCounter, lineCounter << 16 | 0x1111},
      {"video odd byte", 0x3C0001, rom(0xABCDE) & 0xFF, 0, 0},
      {"palette", 0x400000, 0x12, 0x1234, 0x12345678},
      {"palette, odd", 0x400001, 0x34, 0x1234, 0x12345678},
      {"palette, last word", 0x401FFE, 0x43, 0x4321, 0x43210000},
      {"palette, beyond", 0x402000, 0, 0, 0},
      {"palette, sub-region 1", 0x410000, U8, U16, U32},
      {"byte RAM", 0x800002, 0x5A, 0xFF5A, 0},
      {"byte RAM, odd", 0x800003, 0xFF, 0xFF5A, 0},
      {"byte RAM mirror", 0x801002, 0x5A, 0xFF5A, 0},
      {"byte RAM, sub-region 1", 0x810002, U8, U16, U32},
      {"BIOS", 0xC00100, bios(0x100) >> 8, bios(0x100), bios(0x100) << 16 | bios(0x102)},
      {"BIOS, sub-region 1", 0xC1FFFE, bios(0x1FFFE) >> 8, bios(0x1FFFE), bios(0x1FFFE) << 16 | U16},
      {"BIOS, sub-region 2", 0xC20000, U8, U16, U32},
      {"backup RAM", 0xD00010, 0x01, 0x0102, 0x01020304},
      {"backup RAM, odd", 0xD00011, 0x02, 0x0102, 0x01020304},
      {"backup RAM, last word", 0xD0FFFE, 0xAA, 0xAABB, 0xAABB0000 | U16},
      {"backup RAM, sub-region 1", 0xD10000, U8, U16, U32},
      {"0x500000", 0x500000, U8, U16, U32},
      {"0x600000", 0x600000, U8, U16, U32},
      {"0x700000", 0x700000, U8, U16, U32},
      {"0x900000", 0x900000, U8, U16, U32},
      {"0xA00000", 0xA00000, U8, U16, U32},
      {"0xB00000", 0xB00000, U8, U16, U32},
      {"0xE00000", 0xE00000, U8, U16, U32},
      {"0xF00000", 0xF00000, U8, U16, U32},
      {"address bits above 23", 0xFF101234, 0xBE, 0xBEEF, 0xBEEFCAFE},
  };
  for (const ReadRow &r : rows) {
    EXPECT_EQ(tavril_read_byte(r.address), r.byte) << r.what << std::hex << " byte at " << r.address;
    EXPECT_EQ(tavril_read_word(r.address), r.word) << r.what << std::hex << " word at " << r.address;
    EXPECT_EQ(tavril_read_long(r.address), r.longword) << r.what << std::hex << " long at " << r.address;
  }
  // The flag clears bit 6 of the byte, turning the 0xFF seen in the table into 0xBF.
  tavril_config.portFlag = 1;
  EXPECT_EQ(tavril_read_byte(0x300001), 0xBFu);
}

TEST_F(MemoryMapTest, ReadOnlyRowsIgnoreWrites) {
  // The long at 0x0FFFFE has its second half in work RAM, so an unchanged result there also shows
  // that a long write starting in ROM does not spill into the RAM behind it.
  for (uint32_t a : {0x000100u, 0x0FFFFEu, 0xC00100u, 0x3A0100u, 0x500000u, 0xE00000u, 0x340000u}) {
    const uint32_t before = tavril_read_long(a);
    tavril_write_byte(a, 0x55);
    tavril_write_word(a, 0x5555);
    tavril_write_long(a, 0x55555555);
    EXPECT_EQ(tavril_read_long(a), before) << std::hex << a;
  }
}

TEST_F(MemoryMapTest, WorkRamWritesOfEverySize) {
  // Work RAM repeats every 64 KB, so this lands in the cell of 0x100000. An even address is the
  // high half of the word, hence 0xA500 before the odd byte is written and 0xA53C after.
  tavril_write_byte(0x110000, 0xA5);  // a mirror
  EXPECT_EQ(tavril_read_byte(0x100000), 0xA5u);
  EXPECT_EQ(tavril_read_word(0x100000), 0xA500u);
  tavril_write_byte(0x100001, 0x3C);
  EXPECT_EQ(tavril_read_word(0x100000), 0xA53Cu);
  EXPECT_EQ(tavril_work_ram[0], 0xA53C);  // host-order word
  tavril_write_word(0x100010, 0x12345678);  // only the low 16 bits
  EXPECT_EQ(tavril_read_word(0x100010), 0x5678u);
  tavril_write_long(0x100020, 0xDEADBEEF);
  EXPECT_EQ(tavril_read_word(0x100020), 0xDEADu);
  EXPECT_EQ(tavril_read_word(0x100022), 0xBEEFu);
  tavril_write_long(0x10FFFE, 0x11223344);  // the second word wraps to the start
  EXPECT_EQ(tavril_read_word(0x10FFFE), 0x1122u);
  EXPECT_EQ(tavril_read_word(0x100000), 0x3344u);
  tavril_write_word(0x100031, 0xABCD);  // odd: the aligned word
  EXPECT_EQ(tavril_read_word(0x100030), 0xABCDu);
}

// Inverts the value, so a hooked write is easy to tell from a plain one: 0x1234 is stored as
// 0xEDCB.
uint16_t flipWord(uint32_t, uint16_t v) { return static_cast<uint16_t>(v ^ 0xFFFF); }
std::vector<uint32_t> hookAddresses;
// Passes the value through unchanged and logs the address the bus handed to the hook. The log is a
// global, so a test has to clear it before use.
uint16_t recordWord(uint32_t a, uint16_t v) {
  hookAddresses.push_back(a);
  return v;
}

// The hook belongs to word writes alone. A long write is not treated as two hooked words, and
// bytes bypass it as well.
TEST_F(MemoryMapTest, WordWritesGoThroughTheTitleHook) {
  TitleHooks hooks{};
  hooks.wordWrite = flipWord;
  tavril_title_hooks = &hooks;
  tavril_write_word(0x100000, 0x1234);
  EXPECT_EQ(tavril_read_word(0x100000), 0xEDCBu);
  tavril_write_long(0x100010, 0x12345678);  // no hook
  EXPECT_EQ(tavril_read_long(0x100010), 0x12345678u);
  tavril_write_byte(0x100020, 0x12);  // no hook
  EXPECT_EQ(tavril_read_byte(0x100020), 0x12u);
  tavril_write_word(0x400002, 0x0F00);  // every word write, not only RAM
  EXPECT_EQ(tavril_read_word(0x400002), 0xF0FFu);

  hooks.wordWrite = recordWord;
  hookAddresses.clear();
  // The hook must see the 24-bit address. Comparing with a one-element vector also checks that a
  // single write calls it once.
  tavril_write_word(0xFF3C0000, 0x0000);
  EXPECT_EQ(hookAddresses, std::vector<uint32_t>{0x3C0000});
}

// One word of work RAM is altered on its way in according to the configuration. In these cases
// modeFlag 1 clears bit 15 and regionCode 0 clears the low byte, so 0x8012 becomes 0x0012, 0x8000
// or, with both, 0x0000. A value without bit 15, such as 0x7F12, is kept under modeFlag 1 and
// regionCode 2.
TEST_F(MemoryMapTest, SpecialWorkRamWord) {
  const struct {
    int32_t modeFlag, regionCode;
    uint16_t written, stored;
  } cases[] = {
      {0, 2, 0x8012, 0x8012}, {1, 2, 0x8012, 0x0012}, {1, 0, 0x8012, 0x0000},
      {0, 0, 0x8012, 0x8000}, {1, 2, 0x7F12, 0x7F12}, {0, 0, 0x8000, 0x8000},
  };
  for (const auto &c : cases) {
    tavril_config.modeFlag = c.modeFlag;
    tavril_config.regionCode = c.regionCode;
    tavril_write_word(0x10FD82, c.written);
    EXPECT_EQ(tavril_read_word(0x10FD82), c.stored) << c.modeFlag << c.regionCode << std::hex << c.written;
    // The neighbouring word gets the same value under the same settings, which pins the filter to
    // one address.
    tavril_write_word(0x10FD84, c.written);  // any other word is stored as written
    EXPECT_EQ(tavril_read_word(0x10FD84), c.written);
  }
}

// The counter is cleared by a byte write to 0x300001. The even address, word and long sizes, and
// the same odd offset in 0x31xxxx must leave it at 5, or stray writes would keep feeding the
// watchdog.
TEST_F(MemoryMapTest, Watchdog) {
  tavril_machine.watchdogCounter = 5;
  tavril_write_word(0x300000, 0);
  tavril_write_long(0x300000, 0);
  tavril_write_byte(0x300000, 0);
  tavril_write_byte(0x310001, 0);
  EXPECT_EQ(tavril_machine.watchdogCounter, 5u);
  tavril_write_byte(0x300001, 0);
  EXPECT_EQ(tavril_machine.watchdogCounter, 0u);
}

uint32_t hookCommands;
int hookCalls;
uint8_t hookAnswer;
// Records the command and returns hookAnswer, which decides whether the bus goes on to signal the
// Z80: 1 lets the command through and 0 holds it back.
uint8_t soundHook(int32_t command) {
  ++hookCalls;
  hookCommands = static_cast<uint32_t>(command);
  return hookAnswer;
}

// Runs on the base fixture's board with a sound hook installed. The counters and the answer are
// globals, so SetUp resets them, and the default answer lets commands through.
class SoundCommandTest : public MemoryMapTest {
 protected:
  void SetUp() override {
    MemoryMapTest::SetUp();
    hooks.soundCommand = soundHook;
    tavril_title_hooks = &hooks;
    hookCalls = 0;
    hookCommands = 0;
    hookAnswer = 1;
  }
  bool z80Signalled() const {
    return fake_z80_irq_calls == std::vector<std::pair<int, int>>{{127, 1}, {127, 0}} &&
           fake_z80_execute_calls == std::vector<int32_t>{300};
  }
  bool z80Untouched() const { return fake_z80_irq_calls.empty() && fake_z80_execute_calls.empty(); }
  // As a member the table outlives TearDown, so the global pointer set in SetUp stays valid until
  // the board has been reset.
  TitleHooks hooks{};
};

TEST_F(SoundCommandTest, ByteWriteLatchesAndSignalsTheZ80) {
  // The value is wider than a byte on purpose: 0x1A5 must be cut to 0xA5 both in the latch and in
  // what the hook receives.
  tavril_write_byte(0x320000, 0x1A5);
  EXPECT_EQ(tavril_bus.soundLatch, 0xA5);
  EXPECT_EQ(tavril_bus.soundPending, 1);
  EXPECT_EQ(hookCalls, 1);
  EXPECT_EQ(hookCommands, 0xA5u);
  EXPECT_TRUE(z80Signalled());
  tavril_bus.replyLatch = 0xC3;
  // The bit is masked during the read and the latch itself is left alone: 0xC3 reads as 0x43 now
  // and as 0xC3 again once the pending flag drops.
  EXPECT_EQ(tavril_read_byte(0x320000), 0x43u);  // bit 7 clear while pending
  tavril_bus.soundPending = 0;                     // the Z80 took it
  EXPECT_EQ(tavril_read_byte(0x320000), 0xC3u);
}

TEST_F(SoundCommandTest, WordWriteLatchesTheHighByteWithoutTheHook) {
  // The port sits on the even, high byte of the word, so 0x1234 sends 0x12.
  tavril_write_word(0x320000, 0x1234);
  EXPECT_EQ(tavril_bus.soundLatch, 0x12);
  EXPECT_EQ(tavril_bus.soundPending, 1);
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(z80Signalled());
}

TEST_F(SoundCommandTest, OtherAddressesAndSizesSendNothing) {
  tavril_write_byte(0x320001, 0x55);
  tavril_write_byte(0x320002, 0x55);
  tavril_write_word(0x320002, 0x5555);
  // Unlike a word, a long write covering the port is dropped entirely.
  tavril_write_long(0x320000, 0x55555555);
  tavril_write_byte(0x330000, 0x55);
  EXPECT_EQ(tavril_bus.soundPending, 0);
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(z80Untouched());
}

TEST_F(SoundCommandTest, HookCanHoldTheCommandBack) {
  // Holding back stops the interrupt and the run, but the latch and the pending flag have already
  // been set, so a reader of the status still sees a waiting command.
  hookAnswer = 0;
  tavril_write_byte(0x320000, 0x33);
  EXPECT_EQ(tavril_bus.soundLatch, 0x33);
  EXPECT_EQ(tavril_bus.soundPending, 1);
  EXPECT_TRUE(z80Untouched());
}

TEST_F(SoundCommandTest, FastForwardSkipsTheHook) {
  // An answer of 0 would hold the command back if the hook were asked, so the Z80 being signalled
  // confirms that it was skipped.
  hookAnswer = 0;
  tavril_machine.fastForward = true;
  tavril_write_byte(0x320000, 0x44);
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(z80Signalled());
}

TEST_F(SoundCommandTest, WithoutSoundTheZ80IsNotRun) {
  // The hook still answers 1 here, which leaves the sound setting as the reason the Z80 stays
  // idle. The command is latched regardless.
  tavril_config.soundEnabled = 0;
  tavril_write_byte(0x320000, 0x44);
  EXPECT_EQ(tavril_bus.soundLatch, 0x44);
  EXPECT_TRUE(z80Untouched());
}

// ---------------------------------------------------------------------------
// System latches, vectors, banking, backup RAM, clock port, byte RAM.

TEST_F(MemoryMapTest, VectorLatches) {
  // Copies the BIOS vectors over the first 0x80 bytes and keeps the cartridge's own for switching
  // back. Offset 0x7E is the last word replaced, and 0x80 is program ROM again.
  tavril_setup_vector_area();
  EXPECT_EQ(tavril_bus.vectorSource, 0);
  EXPECT_EQ(tavril_read_word(0x000000), bios(0));
  EXPECT_EQ(tavril_read_word(0x00007E), bios(0x7E));
  EXPECT_EQ(tavril_read_word(0x000080), rom(0x80));
  // The saved copy is in host byte order, low byte first: the word at 0x7E is 0x003F, so index
  // 0x7E holds 0x3F and 0x7F holds 0.
  EXPECT_EQ(patternWord(0x7E, kRomTag),
            static_cast<uint32_t>(tavril_bus.savedCartVectors[0x7E] | tavril_bus.savedCartVectors[0x7F] << 8));
  tavril_write_byte(0x3A0013, 0);
  EXPECT_EQ(tavril_bus.vectorSource, 1);
  EXPECT_EQ(tavril_read_word(0x000000), rom(0));
  EXPECT_EQ(tavril_read_word(0x00007E), rom(0x7E));
  tavril_write_word(0x3A0003, 0);  // word writes reach the latches too
  EXPECT_EQ(tavril_bus.vectorSource, 0);
  EXPECT_EQ(tavril_read_word(0x000004), bios(4));
  // With the source at 0, a long write that reached this latch would turn it to 1.
  tavril_write_long(0x3A0013, 0);  // long writes do not
  EXPECT_EQ(tavril_bus.vectorSource, 0);
}

TEST_F(MemoryMapTest, FixBackupAndPaletteLatches) {
  // The latches come in pairs that differ in address bit 4, and the written data does not matter.
  // 0x1B picks fix source 1 and 0x0B source 0; 0x0D locks backup RAM and 0x1D unlocks it; 0x0F
  // shows palette bank 1 and 0x1F bank 0.
  tavril_write_byte(0x3A001B, 0);
  EXPECT_EQ(tavril_fix_selector, 1);
  tavril_write_byte(0x3A000B, 0);
  EXPECT_EQ(tavril_fix_selector, 0);
  EXPECT_EQ(tavril_fix_source.usage, tavril_bios_fix_usage);

  tavril_write_byte(0xD00000, 0x11);
  tavril_write_byte(0x3A000D, 0);
  EXPECT_EQ(tavril_bus.backupLock, 1);
  // All three write sizes are tried against the lock, since each has its own path through the bus.
  tavril_write_byte(0xD00000, 0x22);
  tavril_write_word(0xD00000, 0x3333);
  tavril_write_long(0xD00000, 0x44444444);
  EXPECT_EQ(tavril_read_byte(0xD00000), 0x11u);
  tavril_write_byte(0x3A001D, 0);
  EXPECT_EQ(tavril_bus.backupLock, 0);
  tavril_write_byte(0xD00000, 0x22);
  EXPECT_EQ(tavril_read_byte(0xD00000), 0x22u);

  tavril_write_word(0x400000, 0x0F00);
  tavril_write_byte(0x3A000F, 0);
  EXPECT_EQ(tavril_video.paletteBank, 1);
  // The two banks are separate storage: the 0x0F00 written to bank 0 is hidden here and must be
  // back after the switch.
  EXPECT_EQ(tavril_read_word(0x400000), 0u);
  tavril_write_word(0x400000, 0x00F0);
  tavril_write_byte(0x3A001F, 0);
  EXPECT_EQ(tavril_video.paletteBank, 0);
  EXPECT_EQ(tavril_read_word(0x400000), 0x0F00u);
  EXPECT_EQ(tavril_palette_raw[1][0], 0x00F0);

  // Even addresses, an unassigned odd one and addresses past the first 0x20 bytes must not act as
  // latches. The whole BusState is compared, so a change to any field of it shows up.
  for (uint32_t other : {0x3A0000u, 0x3A0001u, 0x3A0002u, 0x3A0005u, 0x3A0023u, 0x3A1003u}) {
    const BusState before = tavril_bus;
    tavril_write_byte(other, 0);
    EXPECT_EQ(std::memcmp(&before, &tavril_bus, sizeof(BusState)), 0) << std::hex << other;
    EXPECT_EQ(tavril_video.paletteBank, 0);
  }
}

TEST_F(MemoryMapTest, BankSelectionAboveTwoMegabytes) {
  // The register holds the bank past the fixed first megabyte.
  const struct {
    // The cases touch the register at several addresses from 0x2FFFF0 up to 0x2FFFFF and in the
    // three sizes.
    uint32_t address;
    int size;  // 1 byte, 2 word, 4 long
    uint32_t value;
    // A value v selects (v + 1) megabytes if that lies inside the image, otherwise the second
    // megabyte. With a 3 MB image, 1 gives 2 MB, while 2 would start at 3 MB, right at the end,
    // and falls back to 1 MB.
    int32_t offset;
  } cases[] = {
      {0x2FFFF0, 1, 0, 1 * kMB},  {0x2FFFF0, 1, 1, 2 * kMB}, {0x2FFFF0, 1, 2, 1 * kMB},  // beyond the image
      {0x2FFFFF, 1, 1, 2 * kMB},  {0x2FFFF8, 2, 1, 2 * kMB}, {0x2FFFF0, 2, 0x0100, 1 * kMB},
      {0x2FFFF0, 4, 0x00000001, 2 * kMB}, {0x2FFFF0, 1, 0xFF, 1 * kMB},
  };
  for (const auto &c : cases) {
    tavril_bus.bankOffset = 3 * kMB;  // a value no case leaves
    if (c.size == 1) tavril_write_byte(c.address, c.value);
    if (c.size == 2) tavril_write_word(c.address, c.value);
    if (c.size == 4) tavril_write_long(c.address, c.value);
    EXPECT_EQ(tavril_bus.bankOffset, c.offset) << std::hex << c.address << " " << c.value;
  }
  tavril_write_byte(0x2FFFF0, 1);
  EXPECT_EQ(tavril_read_word(0x200000), rom(2 * kMB));
  EXPECT_EQ(tavril_read_long(0x2ABCDE), rom(2 * kMB + 0xABCDE) << 16 | rom(2 * kMB + 0xABCE0));
  // Not a whole number of megabytes, so a write wrongly taken as a bank selection would replace it
  // with something visibly different.
  tavril_bus.bankOffset = 7;
  tavril_write_byte(0x2FFFEF, 1);  // below the register
  tavril_write_word(0x200000, 1);
  EXPECT_EQ(tavril_bus.bankOffset, 7);
}

TEST_F(MemoryMapTest, NoBankingWithOneMegabyte) {
  // The image now ends exactly where the window begins, so there is no second bank to choose.
  setRegion(tavril_roms.gameM68k, patternImage(kMB, kRomTag));
  tavril_bus.bankOffset = kMB;
  tavril_write_byte(0x2FFFF0, 0);
  tavril_write_word(0x2FFFF0, 0);
  EXPECT_EQ(tavril_bus.bankOffset, kMB);
  // The window shows what lies past the image: nothing.
  EXPECT_EQ(tavril_read_word(0x200000), 0xF0F0u);
  tavril_bus_reset();
  EXPECT_EQ(tavril_bus.bankOffset, kMB);
}

TEST_F(MemoryMapTest, BusResetClearsTheLatches) {
  tavril_bus = BusState{};
  tavril_bus.backupLock = 1;
  tavril_bus.soundLatch = 2;
  tavril_bus.soundPending = 1;
  tavril_bus.replyLatch = 4;
  tavril_bus.bankOffset = 2 * kMB;
  // Starts from non-zero latches and the third megabyte, so the reset has something to undo. ORing
  // the four latches gives 0 only if each of them is 0.
  tavril_bus_reset();
  EXPECT_EQ(tavril_bus.backupLock | tavril_bus.soundLatch | tavril_bus.soundPending | tavril_bus.replyLatch, 0);
  EXPECT_EQ(tavril_bus.bankOffset, kMB);
}

TEST_F(MemoryMapTest, BackupRamWordsHighByteFirst) {
  tavril_write_word(0xD00100, 0xA1B2);
  EXPECT_EQ(tavril_backup_ram[0x100], 0xA1);
  EXPECT_EQ(tavril_backup_ram[0x101], 0xB2);
  tavril_write_long(0xD00200, 0x01020304);
  EXPECT_EQ(tavril_read_long(0xD00200), 0x01020304u);
  EXPECT_EQ(tavril_backup_ram[0x203], 0x04);
  // Backup RAM does not wrap as work RAM does: the second word is lost and byte 0 must stay
  // untouched.
  tavril_write_long(0xD0FFFE, 0x0A0B0C0D);  // the low word lies past backup RAM
  EXPECT_EQ(tavril_backup_ram[0xFFFE], 0x0A);
  EXPECT_EQ(tavril_backup_ram[0xFFFF], 0x0B);
  EXPECT_EQ(tavril_backup_ram[0], 0);
  tavril_write_byte(0xD00301, 0x77);
  EXPECT_EQ(tavril_backup_ram[0x301], 0x77);
  tavril_write_byte(0xD10000, 0x77);  // sub-region 1 is not backup RAM
  EXPECT_EQ(tavril_backup_ram[0], 0);
}

TEST_F(MemoryMapTest, ClockPortTakesEverySize) {
  rtc_reset();
  // Value 0x06 raises the strobe (4) and the clock (2) together. The next write, 0x0004, keeps the
  // strobe and drops the clock, which counts one bit; dropping the strobe then sets the bit index
  // back to 0.
  tavril_write_byte(0x380000, 0x06);
  EXPECT_EQ(rtc_state.lastStrobe, 4u);
  EXPECT_EQ(rtc_state.lastClock, 2u);
  tavril_write_word(0x381234, 0x0004);  // falling clock edge anywhere in 0x38xxxx
  EXPECT_EQ(rtc_state.bitIndex, 1u);
  tavril_write_long(0x38FFFC, 0x00000000);  // falling strobe
  EXPECT_EQ(rtc_state.lastStrobe, 0u);
  EXPECT_EQ(rtc_state.bitIndex, 0u);
}

TEST_F(MemoryMapTest, ByteWideRam) {
  // Even and odd addresses of a pair write the same cell, but it reads back at the even one. In a
  // word the cell is the low byte under a fixed 0xFF.
  tavril_write_byte(0x800003, 0x5A);
  EXPECT_EQ(tavril_read_byte(0x800002), 0x5Au);
  EXPECT_EQ(tavril_read_byte(0x800003), 0xFFu);
  EXPECT_EQ(tavril_read_word(0x800002), 0xFF5Au);
  EXPECT_EQ(tavril_read_long(0x800002), 0u);
  tavril_write_word(0x800010, 0x1234);
  EXPECT_EQ(tavril_read_byte(0x800010), 0x34u);
  // Long accesses do not reach this RAM: the cells stay 0, so both words read 0xFF00, just as a
  // long read gives 0.
  tavril_write_long(0x800020, 0x12345678);
  EXPECT_EQ(tavril_read_word(0x800020), 0xFF00u);
  EXPECT_EQ(tavril_read_word(0x800022), 0xFF00u);
  tavril_write_byte(0x801000 + 0x10, 0x99);  // bytes repeat every 4 KB of addresses
  EXPECT_EQ(tavril_read_byte(0x800010), 0x99u);
}

TEST_F(MemoryMapTest, VideoPortsByteWritesOnlyAtEvenAddresses) {
  // An even byte write puts the byte in both halves of the word. The odd write that follows must
  // not change the address register.
  tavril_write_byte(0x3C0000, 0x12);  // address 0x1212
  EXPECT_EQ(tavril_video.vramAddress, 0x1212);
  tavril_write_byte(0x3C0001, 0x34);
  EXPECT_EQ(tavril_video.vramAddress, 0x1212);
  tavril_write_word(0x3C0004, 1);
  // The long is split into two register writes, high word first. The data goes to 0x100, and the
  // modulo of 1 set just before moves the address to 0x101.
  tavril_write_long(0x3C0000, 0x01000ABC);  // address 0x0100, then data 0x0ABC
  EXPECT_EQ(tavril_vram[0x100], 0x0ABC);
  EXPECT_EQ(tavril_video.vramAddress, 0x101);
}

// Word writes reach the video registers by one path without a title hook and
// by the decode with one; both must store the same word (the hook's word).
TEST_F(MemoryMapTest, VideoRegisterWordWritesWithAndWithoutTheHook) {
  tavril_title_hooks = nullptr;
  tavril_write_word(0x3C0004, 1);
  tavril_write_word(0x3C0000, 0x0010);
  tavril_write_word(0xFF3C0002, 0x1234);  // bits 24-31 ignored
  // The low address bits pick the register, so 0x3C1232 acts as the data port at 0x3C0002. It
  // fills 0x11, because the earlier data write had advanced the address by 1.
  tavril_write_word(0x3C1232, 0x5678);    // the registers repeat through 0x3CFFFF
  tavril_write_word(0x3C0003, 0x9999);    // odd: no register
  EXPECT_EQ(tavril_vram[0x10], 0x1234);
  EXPECT_EQ(tavril_vram[0x11], 0x5678);
  EXPECT_EQ(tavril_video.vramAddress, 0x12);

  TitleHooks hooks{};
  tavril_title_hooks = &hooks;  // a table without a word hook
  // The table exists but its word hook is null, so the value must be stored as written, without a
  // call through the null pointer.
  tavril_write_word(0x3C0002, 0x2222);
  EXPECT_EQ(tavril_vram[0x12], 0x2222);

  hooks.wordWrite = flipWord;
  // The hook inverts the value before it is stored: 0xFFDF becomes 0x0020 and 0xEDCB becomes
  // 0x1234.
  tavril_write_word(0x3C0000, 0xFFDF);  // address 0x0020
  tavril_write_word(0x3C0002, 0xEDCB);
  EXPECT_EQ(tavril_vram[0x20], 0x1234);
  // The table is a local that ends with this body, before TearDown runs, so the global pointer is
  // cleared first.
  tavril_title_hooks = nullptr;
}

TEST_F(MemoryMapTest, PaletteThroughTheBus) {
  tavril_write_word(0x400002, 0x7FFF);
  // The converted colour has 5-6-5 bits with green's lowest bit left 0, so full intensity gives
  // 0xFFDF instead of 0xFFFF.
  EXPECT_EQ(tavril_current_palette_rgb[1], 0xFFDF);
  tavril_write_byte(0x400005, 0x0F);
  tavril_write_byte(0x400004, 0x0F);
  EXPECT_EQ(tavril_read_word(0x400004), 0x0F0Fu);
  // Both halves must be converted, into entries 8 and 9. The four bits of 0x0F00 are the upper
  // bits of red, giving 30 << 11 or 0xF000; 0x4000 is red's lowest bit, giving 1 << 11 or 0x0800.
  tavril_write_long(0x400010, 0x0F004000);
  EXPECT_EQ(tavril_current_palette_rgb[8], 0xF000);
  EXPECT_EQ(tavril_current_palette_rgb[9], 0x0800);
  // Just past the 0x2000 bytes of palette, then in the next sub-region; neither may wrap round to
  // entry 0.
  tavril_write_word(0x402000, 0x1111);
  tavril_write_word(0x410000, 0x1111);
  EXPECT_EQ(tavril_current_palette_raw[0], 0);
}

// ---------------------------------------------------------------------------
// Short and missing images: nothing is read or written outside a buffer
// (these run under the address checker).

TEST_F(MemoryMapTest, ShortProgramRomReadsUnmappedPastItsEnd) {
  // An odd length leaves half a word at the end. Word reads need both bytes, so 998 is the last
  // good word, while byte reads are checked one host byte at a time.
  setRegion(tavril_roms.gameM68k, patternImage(1001, kRomTag));
  EXPECT_EQ(tavril_read_word(998), rom(998));
  EXPECT_EQ(tavril_read_byte(999), rom(998) & 0xFF);
  EXPECT_EQ(tavril_read_byte(1000), 0xFFu);  // host byte 1001 is missing
  EXPECT_EQ(tavril_read_byte(1001), tavril_roms.gameM68k.data[1000]);  // the file's last byte
  EXPECT_EQ(tavril_read_word(1000), 0xF0F0u);
  EXPECT_EQ(tavril_read_long(996), rom(996) << 16 | rom(998));
  // The halves of a long are checked separately: the first is still in the image, and the missing
  // one is filled with the unmapped word.
  EXPECT_EQ(tavril_read_long(998), rom(998) << 16 | 0xF0F0);
  EXPECT_EQ(tavril_read_long(1000), 0xF0F0F0F0u);
  // Adding the window offset 0xFFFFC gives 0x800FFFEC, which no longer fits a signed 32-bit
  // integer, so the bounds check must not depend on signed arithmetic.
  tavril_bus.bankOffset = 0x7FFFFFF0;  // a loaded offset far past the image
  EXPECT_EQ(tavril_read_long(0x2FFFFC), 0xF0F0F0F0u);
  EXPECT_EQ(tavril_read_byte(0x200000), 0xFFu);
}

// Whatever bank offset the bus holds, a banked read stays inside the image:
// offsets whose end wraps past 4 GB read as unmapped, like those past the
// image. The first case is what the bus fuzzer found (a long read there
// reached far outside the program ROM).
TEST_F(MemoryMapTest, BankedReadsWithAnyOffsetStayInsideTheImage) {
  // Sums taken in 32 bits would slip past a simple end check. For 0xFFFFFFFF at window offset 0 a
  // long would end at 3, and at offset 0xFFFFC even the start wraps to 0xFFFFB, inside the image.
  const struct {
    uint32_t bankOffset;
    uint32_t address;
  } cases[] = {
      {0xFFFFFFFF, 0x21200000}, {0xFFFFFFFF, 0x200000}, {0xFFFFFFFE, 0x200000}, {0xFFFFFFFD, 0x200000},
      {0xFFFFFFFC, 0x200000},   {0xFFF00000, 0x2FFFFC}, {0x80000000, 0x200000}, {0x7FFFFFFF, 0x2FFFFC}, {0xFFFFFFFF, 0x2FFFFC},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "bank offset " << c.bankOffset << " address " << c.address);
    tavril_bus.bankOffset = static_cast<int32_t>(c.bankOffset);
    EXPECT_EQ(tavril_read_long(c.address), 0xF0F0F0F0u);
    EXPECT_EQ(tavril_read_word(c.address), 0xF0F0u);
    EXPECT_EQ(tavril_read_byte(c.address), 0xFFu);
    // The decode takes an address already cut to 24 bits, so 0x21200000 is masked to 0x200000
    // first.
    EXPECT_EQ(tavril_read_long_decoded(c.address & 0xFFFFFF), 0xF0F0F0F0u);
  }
  // The image's last long through the window still reads whole.
  tavril_bus.bankOffset = static_cast<int32_t>(2 * kMB);
  EXPECT_EQ(tavril_read_long(0x2FFFFC), rom(3 * kMB - 4) << 16 | rom(3 * kMB - 2));
}

// The inline paths leave some program ROM reads to the decode of the whole
// map: addresses with bits above 23 set (only 24 reach the board) and an odd
// word at the image's very end. They read what the 24-bit address holds.
TEST_F(MemoryMapTest, ProgramRomReadsLeftToTheDecodeMatchIt) {
  // In the 1000-byte image the addresses 0x3E5 to 0x3E7 surround the last word, at 998. In the 3
  // MB image the ones near 0xFFFFF test the end of the fixed window, where a long runs on into
  // work RAM.
  for (const uint32_t size : {1000u, 3 * kMB}) {
    setRegion(tavril_roms.gameM68k, patternImage(size, kRomTag));
    for (const uint32_t a : {0x000000u, 0x000002u, 0x0003E5u, 0x0003E6u, 0x0003E7u, 0x0FFFFCu, 0x0FFFFDu,
                             0x0FFFFEu, 0x0FFFFFu}) {
      for (const uint32_t high : {0x00000000u, 0x01000000u, 0xFF000000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << "size " << size << " address " << (high | a));
        EXPECT_EQ(tavril_read_byte(high | a), tavril_read_byte_decoded(a));
        EXPECT_EQ(tavril_read_word(high | a), tavril_read_word_decoded(a));
        EXPECT_EQ(tavril_read_long(high | a), tavril_read_long_decoded(a));
      }
    }
  }
  setRegion(tavril_roms.gameM68k, patternImage(1000, kRomTag));
  // The loop shows that both paths agree; these fixed values also catch the case where they agree
  // on a wrong result.
  EXPECT_EQ(tavril_read_word(999), rom(998));  // the image's last word, at its odd byte
  EXPECT_EQ(tavril_read_long(0xFF0003E4), rom(996) << 16 | rom(998));
}

// Work RAM reached with bits above 23 set: the same cells, the same filter.
TEST_F(MemoryMapTest, WorkRamAccessesWithBitsAbove23ReachTheSameCells) {
  tavril_write_word(0xFF101234, 0xBEEF);
  EXPECT_EQ(tavril_work_ram[0x1234 / 2], 0xBEEF);
  tavril_write_byte(0x01101237, 0x5A);
  EXPECT_EQ(tavril_read_byte_decoded(0x101237), 0x5Au);
  tavril_write_long(0x8010FFFE, 0x11223344);  // the last word, then the mirror's first
  EXPECT_EQ(tavril_work_ram[0x7FFF], 0x1122);
  EXPECT_EQ(tavril_work_ram[0], 0x3344);
  EXPECT_EQ(tavril_read_word(0xFF101234), 0xBEEFu);
  EXPECT_EQ(tavril_read_byte(0x01101237), 0x5Au);
  EXPECT_EQ(tavril_read_long(0x0110FFFE), 0x11223344u);

  tavril_write_word(0xFF100000 | TAVRIL_WORK_RAM_SPECIAL_WORD, 0x1234);
  const uint16_t high = tavril_work_ram[TAVRIL_WORK_RAM_SPECIAL_WORD / 2];
  // Zeroed so that the second write has to store its own result. Otherwise a write that went
  // astray would leave the first one's value and the comparison would still pass.
  tavril_work_ram[TAVRIL_WORK_RAM_SPECIAL_WORD / 2] = 0;
  tavril_write_word(0x100000 | TAVRIL_WORK_RAM_SPECIAL_WORD, 0x1234);
  EXPECT_EQ(high, tavril_work_ram[TAVRIL_WORK_RAM_SPECIAL_WORD / 2]);
}

TEST_F(MemoryMapTest, MissingImagesReadUnmapped) {
  tavril_free_rom_region(tavril_roms.gameM68k);
  tavril_free_rom_region(tavril_roms.biosM68k);
  // The addresses are the first and last longs of the windows, chosen so that both halves of a
  // long read stay within the missing image.
  for (uint32_t a : {0x000000u, 0x000004u, 0x0FFFFCu, 0x200000u, 0x2FFFFCu, 0xC00000u, 0xC1FFFCu}) {
    EXPECT_EQ(tavril_read_byte(a), 0xFFu) << std::hex << a;
    EXPECT_EQ(tavril_read_word(a), 0xF0F0u) << std::hex << a;
    EXPECT_EQ(tavril_read_long(a), 0xF0F0F0F0u) << std::hex << a;
  }
  // The vector copy, both vector latches and a bank selection must all cope with having no image
  // behind them.
  tavril_setup_vector_area();
  tavril_write_byte(0x3A0013, 0);
  tavril_write_byte(0x3A0003, 0);
  tavril_write_byte(0x2FFFF0, 1);
  EXPECT_EQ(tavril_read_word(0), 0xF0F0u);
}

TEST_F(MemoryMapTest, VectorsWithShortImages) {
  // A program ROM of 100 bytes and a BIOS of 6: the vector copies stop at
  // the shorter of the two.
  setRegion(tavril_roms.gameM68k, patternImage(100, kRomTag));
  setRegion(tavril_roms.biosM68k, patternImage(6, kBiosTag));
  tavril_setup_vector_area();
  // The six BIOS bytes cover the words at 0, 2 and 4, and from 6 on the cartridge's own words
  // remain. Nothing is mapped from 100 on, although the vector area is 0x80 bytes long.
  EXPECT_EQ(tavril_read_word(0), bios(0));
  EXPECT_EQ(tavril_read_word(4), bios(4));
  EXPECT_EQ(tavril_read_word(6), rom(6));
  EXPECT_EQ(tavril_read_word(98), rom(98));
  EXPECT_EQ(tavril_read_word(100), 0xF0F0u);
  tavril_write_byte(0x3A0013, 0);
  EXPECT_EQ(tavril_read_word(0), rom(0));
  EXPECT_EQ(tavril_read_word(98), rom(98));
  // The first saved byte past the 100 that exist, so it must have kept its 0.
  EXPECT_EQ(tavril_bus.savedCartVectors[100], 0);
}

TEST_F(MemoryMapTest, ShortBiosReadsUnmappedPastItsEnd) {
  setRegion(tavril_roms.biosM68k, patternImage(0x1000, kBiosTag));
  EXPECT_EQ(tavril_read_word(0xC00FFE), bios(0xFFE));
  // A short BIOS is not repeated through its window: offset 0x1000 is unmapped, not offset 0
  // again.
  EXPECT_EQ(tavril_read_word(0xC01000), 0xF0F0u);
  EXPECT_EQ(tavril_read_long(0xC00FFE), bios(0xFFE) << 16 | 0xF0F0);
}

}  // namespace
