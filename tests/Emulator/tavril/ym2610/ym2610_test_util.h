#pragma once

#include <cstdint>
#include <vector>

#include "Emulator/tavril/board/RomSet.h"
#include "Emulator/tavril/z80/z80.h"

// What the fake Z80 saw of the chip's interrupt output.
extern int fake_irq_asserts;

// Fresh chip at 44100 Hz, event timers stopped, fake Z80 line clear.
void chip_start(int rate = 44100);

// A register write through the address / data port pair of its bank.
void reg(int address, uint8_t value);

// n stereo frames.
std::vector<int16_t> generate(int n);

// Left (channel 0) or right (1) samples of a stereo buffer.
std::vector<int16_t> channel_of(const std::vector<int16_t> &stereo, int channel);

// Frequency from rising zero crossings (through a small hysteresis).
double measure_frequency(const std::vector<int16_t> &mono, int rate);

int peak(const std::vector<int16_t> &mono, size_t from = 0);

// Installs bytes as the "adpcm" region and its second reference.
void set_adpcm_rom(std::vector<uint8_t> &bytes);
void clear_adpcm_rom();
