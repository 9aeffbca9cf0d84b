#pragma once

// The board's sound chip: four sounding FM channels (six in the register
// map), a three-channel SSG, six ADPCM-A channels and one ADPCM-B channel,
// mixed into 16-bit stereo frames at the host output rate.
//
// The Z80 reaches the chip through four ports (0 address A, 1 data A,
// 2 address B, 3 data B). Timers A and B run on the board's event timers
// (tavril_timers.h); the chip's interrupt output drives the Z80's maskable
// interrupt line. Everything here runs on the emulator thread under the
// machine mutex.

#include <cstddef>
#include <cstdint>

class StateStream;

// Bytes of the chip's snapshot section.
constexpr int YM2610_STATE_SIZE = 1096;

// The chip's fixed master clock in Hz.
constexpr int YM2610_CLOCK = 8000000;

// Clears the whole chip, builds its tables for the given output rate and
// resets it. Called by the machine reset with the configured sample rate.
void ym2610_init(int sampleRate);

// Resets the chip's registers and units (the tables stay).
void ym2610_reset();

// Register interface. The port is taken modulo 4: 0 address A, 1 data A,
// 2 address B, 3 data B. Returns the interrupt output (callers ignore it).
uint8_t ym2610_write(int port, uint8_t value);

// Port modulo 4: 0 status 0 (timer flags, busy), 1 data of the latched SSG
// register, 2 status 1 (ADPCM end flags), 3 always 0.
uint8_t ym2610_read(int port);

// Timer handler: timer 0 = A, 1 = B; count 0 stops the timer, a non-zero
// count starts it for count x tick seconds when it is not already running.
void ym2610_set_timer(int timer, int count, double tick);

// Event-timer callback: the timer's slot has fired.
void ym2610_timer_expired(int timer);

// Timer A (0) or B (non-zero) has expired; returns the interrupt output.
uint8_t ym2610_timer_over(int timer);

// Interrupt output handler: non-zero asserts the Z80's maskable interrupt
// line, zero clears it.
void ym2610_irq_handler(int state);

// The machine reset's "forget your timers": drops both timer handles without
// touching the event-timer slots (the board stops those itself).
void ym2610_forget_timers();

// Points each running timer's handle at the event-timer slot that carries its
// number. Called after the event timers' snapshot section has been read.
void ym2610_sync_timer_handles();

// The sample ROMs are read in place from the ROM set: ADPCM-A plays from the
// "adpcm" region (tavril_roms.adpcm), ADPCM-B from the board's second
// reference to it (tavril_roms.adpcmB). Reads never leave the region.

// Produces n stereo frames (2n samples, left then right) into out.
void ym2610_generate(int n, int16_t *out);

// The snapshot section: writes / reads YM2610_STATE_SIZE bytes at the cursor
// and advances it. A load clamps every value that indexes a table and
// rebuilds the derived state from the loaded registers.
void ym2610_stream_state(StateStream &s);
void ym2610_save_state(uint8_t *&cursor);
void ym2610_load_state(const uint8_t *&cursor);

// Read-only views for the board's tools and tests.
uint8_t ym2610_register(int address);   // register image byte, address 0x000-0x1FF
uint8_t ym2610_irq_output();            // the interrupt output, 0 or 1
