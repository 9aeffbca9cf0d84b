/*
 * Drives the video registers and palette RAM through the board's memory calls, then checks what
 * lands in the shared video, machine, VRAM and palette globals. The fixture resets that state
 * before and after each test. Frame tests run the raster check 264 times and then end the frame; a
 * match comes when the scanline reaches dueLine, and the draws it causes are read from
 * fake_render_calls. A due line comes from a reload write, from the end of a frame or straight
 * from the test, so the order of these steps decides which line matches.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Emulator/tavril/board/Machine.h"
#include "Emulator/tavril/board/MemoryMap.h"
#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/board/Rtc.h"
#include "Emulator/tavril/video/tavril_video.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"

namespace {

// Reads differ from writes: kAddress reads back the VRAM word under the address, as kData does,
// and kMode reads the line counter. The two reload halves are neighbours, so one long write at
// kReloadHigh fills both.
constexpr uint32_t kAddress = 0x3C0000, kData = 0x3C0002, kModulo = 0x3C0004, kMode = 0x3C0006,
                   kReloadHigh = 0x3C0008, kReloadLow = 0x3C000A;

// Releases what the region held, then gives it its own malloc copy of the bytes. words is the same
// block seen as 16-bit units, while size stays in bytes.
void setRegion(RomRegion &region, const std::vector<uint8_t> &bytes) {
  tavril_free_rom_region(region);
  region.data = static_cast<uint8_t *>(std::malloc(bytes.size()));
  std::memcpy(region.data, bytes.data(), bytes.size());
  region.words = reinterpret_cast<uint16_t *>(region.data);
  region.size = static_cast<int32_t>(bytes.size());
}

class VideoControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetBoard();
    tavril_set_config("brkvey", 44100);
    tavril_video.vramModulo = 1;
    tavril_video.animPeriod = 8;
  }
  void TearDown() override { resetBoard(); }

  // Runs the raster checks of one frame and its end; returns the lines whose
  // check raised the interrupt.
  static std::vector<int> runFrame() {
    std::vector<int> lines;
    tavril_machine.scanline = 0;
    // tavril_raster_check advances the scanline itself, so line only runs alongside it; both have
    // to start at 0 for the returned numbers to be scanlines.
    for (int line = 0; line < 264; ++line) {
      if (tavril_raster_check()) lines.push_back(line);
    }
    tavril_end_of_frame();
    return lines;
  }
};

TEST_F(VideoControllerTest, DataWritesStepTheAddress) {
  tavril_write_word(kAddress, 0x1000);
  tavril_vram[0x1002] = 0xABCD;
  tavril_write_word(kData, 0x1111);
  tavril_write_word(kData, 0x2222);
  EXPECT_EQ(tavril_vram[0x1000], 0x1111);
  EXPECT_EQ(tavril_vram[0x1001], 0x2222);
  EXPECT_EQ(tavril_read_word(kData), 0xABCDu);
  EXPECT_EQ(tavril_read_word(kAddress), 0xABCDu);
  EXPECT_EQ(tavril_video.vramAddress, 0x1002);
  // Reading does not move the address.
  tavril_read_word(kData);
  tavril_read_long(kAddress);
  EXPECT_EQ(tavril_video.vramAddress, 0x1002);
}

// The step changes the low 15 bits and keeps bit 15, so writes do not cross between the two halves
// of VRAM. For 0x7FF0 with modulo 0x0020 the sum 0x8010 becomes 0x0010; for 0x8000 with 0xFFFF, a
// step of minus one, the result is 0xFFFF.
TEST_F(VideoControllerTest, AddressStepStaysInItsHalf) {
  const struct {
    uint16_t start, modulo, next;
  } cases[] = {
      {0x7FFF, 1, 0x0000}, {0xFFFF, 1, 0x8000}, {0x0000, 0xFFFF, 0x7FFF},
      {0x8000, 0xFFFF, 0xFFFF}, {0x1234, 0x0020, 0x1254}, {0x7FF0, 0x0020, 0x0010},
  };
  for (const auto &c : cases) {
    tavril_write_word(kModulo, c.modulo);
    tavril_write_word(kAddress, c.start);
    tavril_write_word(kData, 0x5A5A);
    EXPECT_EQ(tavril_vram[c.start], 0x5A5A) << std::hex << c.start;
    EXPECT_EQ(tavril_video.vramAddress, c.next) << std::hex << c.start << " + " << c.modulo;
  }
}

// Bit 14 is the sign and reads back copied into bit 15, whatever was written there: 0x4000 gives
// 0xC000, and 0xBFFF, with bit 14 clear, gives 0x3FFF.
TEST_F(VideoControllerTest, ModuloIsASignedStep) {
  const struct {
    uint16_t written, read;
  } cases[] = {{0x4000, 0xC000}, {0xBFFF, 0x3FFF}, {0x0001, 0x0001}, {0x7FFF, 0xFFFF}, {0x8000, 0x0000}};
  for (const auto &c : cases) {
    tavril_write_word(kModulo, c.written);
    EXPECT_EQ(tavril_read_word(kModulo), c.read) << std::hex << c.written;
  }
}

TEST_F(VideoControllerTest, ModeRegister) {
  // The high byte holds the period less one and the low byte the control bits, so 0x0710 gives 7 +
  // 1 = 8 frames and control 0x10.
  tavril_write_word(kMode, 0x0710);
  EXPECT_EQ(tavril_video.animPeriod, 8);
  EXPECT_EQ(tavril_video.videoControl, 0x10);
  EXPECT_EQ(tavril_video.dueLine, 0);  // no reload-driven due line
  tavril_write_word(kMode, 0xFF00);
  EXPECT_EQ(tavril_video.animPeriod, 256);
  EXPECT_EQ(tavril_video.videoControl, 0);
}

TEST_F(VideoControllerTest, LineCounter) {
  tavril_video.animCounter = 0x1F;
  const struct {
    int32_t scanline;
    uint32_t word;
  } cases[] = {{0, 248u << 7 | 7}, {1, 249u << 7 | 7}, {263, 511u << 7 | 7}};
  for (const auto &c : cases) {
    tavril_machine.scanline = c.scanline;
    EXPECT_EQ(tavril_read_word(kMode), c.word) << c.scanline;
    EXPECT_EQ(tavril_read_word(0x3C000E), c.word);
    EXPECT_EQ(tavril_read_byte(kMode), c.word >> 8);
  }
  tavril_machine.scanline = 0x7FFFFFFF;  // a loaded value: wraps, defined
  EXPECT_LE(tavril_read_word(kMode), 0xFFFFu);
}

// With control bit 0x20 set, a reload write puts the due line a number of lines past the current
// scanline. The expected values fit (reload + 59) / 384: 325 + 59 = 384 is one line, so scanline
// 10 gives 11.
TEST_F(VideoControllerTest, ReloadWriteSetsTheDueLine) {
  tavril_write_word(kMode, 0x0030);
  tavril_machine.scanline = 10;
  tavril_write_word(kReloadHigh, 0);
  tavril_write_word(kReloadLow, 325);
  EXPECT_EQ(tavril_video.timerReload, 325u);
  EXPECT_EQ(tavril_video.dueLine, 11);
  tavril_write_word(kReloadHigh, 0x0001);  // high half kept with the low half
  EXPECT_EQ(tavril_video.timerReload, 0x10145u);
  tavril_write_long(kReloadHigh, 0xFFFFFFFF);  // the largest reload: no overflow
  EXPECT_EQ(tavril_video.timerReload, 0xFFFFFFFFu);
  tavril_write_word(kMode, 0x0010);  // without 0x20 the due line stays
  const int32_t due = tavril_video.dueLine;
  tavril_write_word(kReloadLow, 0);
  EXPECT_EQ(tavril_video.dueLine, due);
}

TEST_F(VideoControllerTest, DueLineAtEveryFrameStartAndRepeat) {
  tavril_write_word(kMode, 0x0050);
  tavril_write_long(kReloadHigh, 383);
  runFrame();  // the first frame ends by setting the line
  EXPECT_EQ(tavril_video.dueLine, 1);
  EXPECT_EQ(runFrame(), std::vector<int>{1});

  tavril_write_word(kMode, 0x00D0);  // repeat on
  std::vector<int> expected;
  for (int line = 1; line < 264; ++line) expected.push_back(line);
  EXPECT_EQ(runFrame(), expected);
}

// Without bit 0x40 the end of the frame replaces the old due line with TAVRIL_NO_DUE_LINE, so
// later frames stay quiet until a reload write under bit 0x20 sets a new one.
TEST_F(VideoControllerTest, WithoutFrameStartNoInterruptUntilAReload) {
  tavril_write_word(kMode, 0x0010);
  tavril_video.dueLine = 5;
  runFrame();
  EXPECT_EQ(tavril_video.dueLine, TAVRIL_NO_DUE_LINE);
  EXPECT_TRUE(runFrame().empty());
  tavril_write_word(kMode, 0x0030);
  tavril_machine.scanline = 0;
  tavril_write_long(kReloadHigh, 384 * 40);
  std::vector<int> lines;
  for (int line = 0; line < 264; ++line) {
    if (tavril_raster_check()) lines.push_back(line);
  }
  tavril_end_of_frame();
  EXPECT_EQ(lines, std::vector<int>{40});
}

TEST_F(VideoControllerTest, RasterMatchDrawsThePendingLines) {
  tavril_write_word(kMode, 0x0030);
  tavril_machine.scanline = 0;
  tavril_write_long(kReloadHigh, 384 * 100 - 59);  // line 100
  std::vector<int> lines;
  for (int line = 0; line < 264; ++line) {
    if (tavril_raster_check()) lines.push_back(line);
  }
  tavril_end_of_frame();
  EXPECT_EQ(lines, std::vector<int>{100});
  EXPECT_EQ(fake_render_calls, (std::vector<FakeRenderCall>{{0, 80, 0}, {80, 255, 1}}));
  EXPECT_EQ(tavril_video.rasterFlag, 0);
  EXPECT_EQ(tavril_video.nextRenderLine, 20);
  EXPECT_EQ(tavril_video.lastRasterLine, 0);
}

TEST_F(VideoControllerTest, EachFrameDrawsFromLineTwenty) {
  // Frame 1 matches on line 200 (repeat by 0 lines: once); frame 2 on line 30.
  tavril_write_word(kMode, 0x0010);
  tavril_video.dueLine = 200;
  runFrame();
  fake_render_calls.clear();
  tavril_video.dueLine = 30;
  EXPECT_EQ(runFrame(), std::vector<int>{30});
  EXPECT_EQ(fake_render_calls, (std::vector<FakeRenderCall>{{0, 10, 0}, {10, 255, 1}}));
  // A match below line 243 draws up to 243 only, and the end of the frame
  // goes on from row 224 so that no visible row is left undrawn; a frame
  // without a match draws everything at its end.
  fake_render_calls.clear();
  tavril_video.dueLine = 250;
  runFrame();
  EXPECT_EQ(fake_render_calls, (std::vector<FakeRenderCall>{{0, 223, 0}, {224, 255, 1}}));
  fake_render_calls.clear();
  runFrame();
  EXPECT_EQ(fake_render_calls, (std::vector<FakeRenderCall>{{0, 255, 1}}));
}

// The comparison uses the scanline before it is advanced, and the flag lasts for one check: the
// match on 3 leaves the scanline at 4, and the next check clears the flag.
TEST_F(VideoControllerTest, RasterFlagOnTheMatchingLine) {
  tavril_write_word(kMode, 0x0010);
  tavril_video.dueLine = 3;
  tavril_machine.scanline = 3;
  EXPECT_TRUE(tavril_raster_check());
  EXPECT_EQ(tavril_video.rasterFlag, 1);
  EXPECT_EQ(tavril_machine.scanline, 4);
  EXPECT_FALSE(tavril_raster_check());
  EXPECT_EQ(tavril_video.rasterFlag, 0);
  EXPECT_EQ(tavril_machine.scanline, 5);
}

TEST_F(VideoControllerTest, EndOfFrameAnimatesAndTicksTheClock) {
  rtc_reset();
  tavril_write_word(kMode, 0x0300);  // a step every 4 frames
  std::vector<uint32_t> counters;
  // Steps fall on the 5th, 9th and 13th call, so 13 frames are just enough to see the third.
  for (int frame = 0; frame < 13; ++frame) {
    tavril_end_of_frame();
    counters.push_back(tavril_video.animCounter);
  }
  EXPECT_EQ(counters, (std::vector<uint32_t>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
  EXPECT_EQ(rtc_state.frameCounter, 13u);
}

// The four high bits of red, green and blue sit in one nibble each and their lowest bits in 14, 13
// and 12; bit 15 has no effect. Green's sixth RGB565 bit stays clear: 0x2000 becomes 0x0040, and
// white is 0xFFDF.
TEST_F(VideoControllerTest, ColourConversion) {
  const struct {
    uint16_t colour, rgb;
  } cases[] = {{0x7FFF, 0xFFDF}, {0x0F00, 0xF000}, {0x4000, 0x0800}, {0x8000, 0x0000},
               {0x00F0, 0x0780}, {0x2000, 0x0040}, {0x000F, 0x001E}, {0x1000, 0x0001},
               {0xFFFF, 0xFFDF}, {0x0000, 0x0000}};
  for (const auto &c : cases) EXPECT_EQ(tavril_convert_color(c.colour), c.rgb) << std::hex << c.colour;
}

TEST_F(VideoControllerTest, PaletteWritesConvertAtOnce) {
  tavril_write_word(0x400000, 0x1234);
  EXPECT_EQ(tavril_current_palette_rgb[0], TAVRIL_TRANSPARENT_RGB);  // entry 0 of every palette
  EXPECT_EQ(tavril_read_byte(0x400000), 0x12u);
  EXPECT_EQ(tavril_read_byte(0x400001), 0x34u);
  tavril_write_word(0x400000 + 16 * 2, 0x7FFF);  // entry 0 of palette 1
  EXPECT_EQ(tavril_current_palette_rgb[16], TAVRIL_TRANSPARENT_RGB);
  // A byte write merges with the other half of the stored word, and the merged word is converted
  // again.
  tavril_write_byte(0x400002, 0x0F);  // high byte only
  EXPECT_EQ(tavril_read_word(0x400002), 0x0F00u);
  EXPECT_EQ(tavril_current_palette_rgb[1], 0xF000);
  tavril_write_byte(0x400003, 0xFF);  // low byte only
  EXPECT_EQ(tavril_read_word(0x400002), 0x0FFFu);
  EXPECT_EQ(tavril_current_palette_rgb[1], tavril_convert_color(0x0FFF));
  // 0x1FFE / 2 is entry 4095, the last one. The other half must be dropped rather than wrap to
  // entry 0, which the final check on 0x1234 confirms.
  tavril_write_long(0x401FFE, 0x7FFF7FFF);  // the second half lies beyond palette RAM
  EXPECT_EQ(tavril_current_palette_rgb[4095], 0xFFDF);
  EXPECT_EQ(tavril_read_word(0x402000), 0u);
  tavril_write_word(0x402000, 0x7FFF);
  EXPECT_EQ(tavril_read_word(0x402000), 0u);
  EXPECT_EQ(tavril_current_palette_raw[0], 0x1234);
}

TEST_F(VideoControllerTest, BanksAreSeparate) {
  tavril_write_word(0x400002, 0x0F00);
  tavril_select_palette_bank(1);
  EXPECT_EQ(tavril_read_word(0x400002), 0u);
  tavril_write_word(0x400002, 0x000F);
  EXPECT_EQ(tavril_palette_rgb[1][1], 0x001E);
  EXPECT_EQ(tavril_palette_rgb[0][1], 0xF000);
  EXPECT_EQ(tavril_current_palette_rgb, tavril_palette_rgb[1]);
  tavril_select_palette_bank(0);
  EXPECT_EQ(tavril_read_word(0x400002), 0x0F00u);
}

// A byte read at an odd controller address gives the low byte of the
// instruction word after the current one, wherever the program runs.
TEST_F(VideoControllerTest, OddByteReadGivesTheNextInstructionByte) {
  setRegion(tavril_roms.gameM68k, patternImage(0x300000, 0x0000));
  setRegion(tavril_roms.biosM68k, patternImage(0x20000, 0xB000));
  // Points the window at 0x200000 to the same ROM offset, so for pc 0x200100 the next word is at
  // 0x200102; half of that is 0x100081, and its low byte 0x81 is expected.
  tavril_bus.bankOffset = 0x200000;
  const struct {
    uint32_t pc, byte;
  } cases[] = {
      {0x001000, (0x1002 >> 1) & 0xFF},
      {0x200100, ((0x200000 + 0x102) >> 1) & 0xFF},
      {0xC00010, ((0x12 >> 1) ^ 0xB000) & 0xFF},
      {0x100000, 0xFF},  // work RAM is not an instruction stream here
      {0x0FFFFE, 0xFF},  // the next word is in work RAM
      {0xC1FFFE, 0xFF},
  };
  for (const auto &c : cases) {
    fake_program_counter = c.pc;
    EXPECT_EQ(tavril_read_byte(0x3C0001), c.byte) << std::hex << c.pc;
    EXPECT_EQ(tavril_read_byte(0x3C0007), c.byte);
  }
  EXPECT_EQ(tavril_read_word(0x3C0001), 0u);
}

}  // namespace
