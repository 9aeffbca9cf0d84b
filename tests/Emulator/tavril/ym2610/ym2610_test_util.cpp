/*
 * Drives the chip through its register ports and measures the samples it returns. A test calls
 * chip_start, programs registers with reg, renders interleaved stereo with generate, then picks
 * one side with channel_of for measuring. Chip, timers and ROM regions are shared globals, and
 * chip_start leaves the ROM regions alone.
 */
#include "ym2610_test_util.h"

#include <cstdlib>

#include "Emulator/tavril/board/EventTimers.h"
#include "Emulator/tavril/ym2610/ym2610.h"

void chip_start(int rate) {
  if (!tavril_event_timers.initialised) tavril_timers_advance();  // as the audio start does
  tavril_timers_stop_all();
  ym2610_forget_timers();
  z80_state.irq_state = 0;
  fake_irq_asserts = 0;
  ym2610_init(rate);
}

// Bit 8 picks the port pair: 0x128 writes address 0x28 to port 2, then the value to port 3.
void reg(int address, uint8_t value) {
  const int bank = (address & 0x100) ? 2 : 0;
  ym2610_write(bank, uint8_t(address));
  ym2610_write(bank + 1, value);
}

std::vector<int16_t> generate(int n) {
  std::vector<int16_t> out(size_t(2 * n));
  ym2610_generate(n, out.data());
  return out;
}

std::vector<int16_t> channel_of(const std::vector<int16_t> &stereo, int channel) {
  std::vector<int16_t> mono;
  for (size_t i = size_t(channel); i < stereo.size(); i += 2) mono.push_back(stereo[i]);
  return mono;
}

double measure_frequency(const std::vector<int16_t> &mono, int rate) {
  // Zero crossings around the mean, first to last, with hysteresis.
  double mean = 0;
  for (int16_t s : mono) mean += s;
  mean /= double(mono.size());
  const double band = 0.05 * (peak(mono) + 1);
  int first = -1, last = -1, count = 0;
  bool high = false;
  for (size_t i = 0; i < mono.size(); ++i) {
    const double v = mono[i] - mean;
    if (!high && v > band) {
      high = true;
      // The first rise only opens the span, so 441 rises count as 440 periods.
      if (first < 0) first = int(i);
      else ++count;
      last = int(i);
    } else if (high && v < -band) {
      high = false;
    }
  }
  if (count == 0) return 0;
  return double(count) * rate / double(last - first);
}

int peak(const std::vector<int16_t> &mono, size_t from) {
  int p = 0;
  // Widening first lets -32768 give 32768.
  for (size_t i = from; i < mono.size(); ++i) p = std::max(p, std::abs(int(mono[i])));
  return p;
}

// Keeps a bare pointer: bytes must outlive playback and not reallocate before clear_adpcm_rom.
void set_adpcm_rom(std::vector<uint8_t> &bytes) {
  tavril_roms.adpcm.data = bytes.data();
  tavril_roms.adpcm.size = int32_t(bytes.size());
  tavril_roms.adpcmB = tavril_roms.adpcm;
}

void clear_adpcm_rom() {
  tavril_roms.adpcm = RomRegion{};
  tavril_roms.adpcmB = RomRegion{};
}
