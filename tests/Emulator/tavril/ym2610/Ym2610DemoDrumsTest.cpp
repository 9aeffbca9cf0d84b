#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "Emulator/tavril/ym2610/ym2610.h"
#include "ym2610_test_util.h"

namespace {

double rms(const std::vector<int16_t> &m, size_t from, size_t to) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += double(m[i]) * m[i];
  return std::sqrt(s / double(to - from));
}

// The demo set's generated drums play on ADPCM-A: loud at the hit, fading,
// and ending with the channel's flag at the end of their 16 blocks.
TEST(Ym2610DemoDrums, KickAndSnarePlayAndEnd) {
  std::ifstream in(TAVRIL_BINARY_DIR "/demo/adpcm/demo_drums.adpcm", std::ios::binary);
  ASSERT_TRUE(in) << "the demo drums are built with the tests";
  std::vector<uint8_t> rom((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(rom.size(), 2u * 16 * 256);
  set_adpcm_rom(rom);
  struct Drum {
    int start, end, channel;
  };
  for (const Drum d : {Drum{0x00, 0x0F, 0}, Drum{0x10, 0x1F, 3}}) {
    chip_start();
    reg(0x101, 0x3F);
    reg(0x108 + d.channel, 0xDF);
    reg(0x110 + d.channel, uint8_t(d.start));
    reg(0x118 + d.channel, 0);
    reg(0x120 + d.channel, uint8_t(d.end));
    reg(0x128 + d.channel, 0);
    reg(0x100, uint8_t(1 << d.channel));
    // 8190 nibbles at 27520 / 65536 per sample: 19504 samples.
    const auto left = channel_of(generate(19400), 0);
    EXPECT_EQ(ym2610_read(2), 0);
    const double hit = rms(left, 0, 2000), tail = rms(left, 16000, 19000);
    EXPECT_GT(hit, 3000.0);
    EXPECT_GT(hit, 8 * tail);
    generate(200);
    EXPECT_EQ(ym2610_read(2), 1 << d.channel);
  }
  clear_adpcm_rom();
}

}  // namespace
