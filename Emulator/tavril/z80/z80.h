#pragma once

// The board's sound processor: one Z80 with a flat 64 KB memory image.
//
// Memory is z80_image and nothing else: every instruction reads and writes
// it directly. The sound program ("game_z80" region) is copied into it at the
// machine reset, and four bank windows (0x8000, 0xC000, 0xE000, 0xF000) are
// refilled from the region by reading ports 11, 10, 9 and 8 with the bank
// number on the high byte of the port address. 0xF800-0xFFFF is work RAM.
//
// Devices are reached through the ports only: port 0 reads the sound command
// from the 68000, ports 4-7 are the sound chip, port 12 is written to reply
// (the latches live in the board's bus state, tavril_bus).
//
// Everything here runs on the emulator thread under the machine mutex.

#include <cstddef>
#include <cstdint>

class StateStream;

// The Z80 register record. Register pairs are 16-bit values whose first-named
// register is the high byte (A of AF, B of BC, ...).
struct Z80State {
  uint16_t PC, SP;
  uint16_t AF, BC, DE, HL;
  uint16_t IX, IY;
  uint16_t AF2, BC2, DE2, HL2;   // the alternate set AF', BC', DE', HL'
  uint8_t R;                     // refresh counter, all 8 bits count
  uint8_t r2;                    // bit 7 of the last value written by LD R,A
  uint8_t IFF1, IFF2;            // 0 or 1
  uint8_t halt;                  // 1 while sitting on a HALT (PC at the HALT)
  uint8_t IM;                    // interrupt mode 0, 1 or 2
  uint8_t I;                     // interrupt vector page
  uint8_t nmi_state;             // last state given to the NMI line
  uint8_t irq_state;             // maskable line: 0 clear, nonzero asserted
  int32_t (*irq_callback)(int line);  // interrupt acknowledge: the bus value
  int32_t irq_cycles;            // accepted interrupt time not yet charged
};

extern Z80State z80_state;

// The Z80's whole address space.
constexpr int Z80_IMAGE_SIZE = 0x10000;
extern uint8_t z80_image[Z80_IMAGE_SIZE];

// Cycles left in the running slice.
extern int32_t z80_icount;

// 1 while EI's single step runs with an interrupt pending: the idle-loop
// fast-forwards stand still then, and the core executes every instruction.
// (Held at 1 from outside, it makes a run plain instruction-by-instruction
// execution, which the fast-forwards must equal.)
extern uint8_t z80_fast_forward_off;

// The port address of the last bank select of each window (bank number in
// the high byte). Saved by the board's machine section, not by the Z80's.
extern uint16_t z80_bank_regs[4];

// Line numbers for z80_set_irq_line.
constexpr int Z80_NMI_LINE = 127;
constexpr int Z80_IRQ_LINE = 0;

// Bytes of the Z80 snapshot section.
constexpr int Z80_STATE_SIZE = 2120;

// --- The sound program region ---------------------------------------------
// The core reads the "game_z80" region of the ROM set (tavril_roms.gameZ80) in
// place, at every reset, bank select and snapshot load; announcing that region
// here changes nothing. Bytes from elsewhere (a sound side run without a ROM
// set, in tools and tests) can be announced instead: they are read while the
// ROM set's region is empty, and the caller keeps them alive until it
// announces null.
void z80_set_rom(const uint8_t *data, size_t size);

// --- Machine reset ---------------------------------------------------------
// Builds the flag tables (the first call allocates the two large ones).
void z80_reset();
// The Z80 side of the machine reset: tables, bank registers, the image
// 0x0000-0xF7FF from the region (0xFF where the region is shorter), registers
// cleared (AF = 0x0040, IX = IY = 0xFFFF). The work RAM is left alone.
void z80_machine_reset();

// --- Execution and interrupts ----------------------------------------------
// Runs at least one instruction and until the budget is spent; returns the
// cycles used, counting the last instruction's overshoot and the interrupts
// accepted since the previous run.
int32_t z80_execute(int32_t cycles);
// Line 127 is the NMI (taken on a 0 -> nonzero edge); every other line is the
// maskable interrupt, tried at once on every nonzero state.
void z80_set_irq_line(int line, int state);
// Accepts a maskable interrupt when IFF1 is set.
void z80_take_interrupt();
// The acknowledge the board installs: the bus value is 0.
int32_t z80_default_irq_ack(int line);

// --- Ports and bank windows --------------------------------------------------
// IN decode: the low byte selects the device; port is the full 16-bit address.
uint8_t z80_port_read(uint16_t port);
// OUT decode (every OUT form): the low byte selects the device.
void z80_port_write(uint16_t port, uint8_t value);
// Stores the bank register of a window (0-3) and copies that bank of the
// region into it: a bank that starts beyond the region leaves the window as
// it was, one that runs past the region's end fills the rest with 0xFF.
// Windows above 3 are ignored.
void z80_set_bank_window(int window, uint16_t port);

// --- Snapshot section --------------------------------------------------------
// Writes / reads Z80_STATE_SIZE bytes at the cursor and advances it. The
// machine section (with z80_bank_regs) must have been read before a load.
// A load accepts no interrupt: the maskable line's state is restored as it
// was saved. What the section does not carry is set by the load alone: R,
// r2, the NMI line and pending interrupt time become 0, and the image below
// the work RAM is rebuilt as the reset leaves it with the saved banks mapped.
void z80_stream_state(StateStream &s);
void z80_save_state(uint8_t *&cursor);
void z80_load_state(const uint8_t *&cursor);
