// The 68000 state record, status register, register accessors, the execution
// loop, reset, exceptions and interrupts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Emulator/tavril/m68k/m68k.h"
#include "Emulator/tavril/m68k/m68k_ea.h"
#include "Emulator/tavril/m68k/m68k_table.h"

// Holds the processor state and drives it: m68k_execute fetches an opcode, calls its handler from
// the table and charges its cycles until the budget is spent. m68k_reset has to run first, since
// it builds the table and selects the model. The active stack pointer lives in regs[15] and the
// inactive ones in stack_slots, so a change of mode swaps them. Exceptions and interrupts save the
// status register, enter supervisor mode, push a frame and load pc from a vector.
Cpu68kState m68k_state;
// Falls below zero when the last instruction of a slice overshoots the budget.
int32_t m68k_cycles_left = 0;
int32_t m68k_slice_budget = 0;
bool m68k_tables_built = false;

namespace {

// Gives 0 in user mode, where M is ignored, and 4 or 6 in supervisor mode with M clear or set.
inline uint32_t stack_slot_index() {
    const Cpu68kState& s = m68k_state;
    return s.flag_s | ((s.flag_s >> 1) & s.flag_m);
}

// Counter arithmetic is done wide and clamped so that absurd budgets never
// overflow a signed 32-bit value.
constexpr int64_t kCounterFloor = -(int64_t{1} << 30);

inline int32_t clamp_counter(int64_t v) {
    // The floor lies far above INT32_MIN, leaving room to subtract an instruction's cycles after
    // clamping.
    if (v < kCounterFloor) return static_cast<int32_t>(kCounterFloor);
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// The status register packed from the flag words of a record.
uint32_t read_sr(const Cpu68kState& s) {
    // flag_s is 0 or 4 and flag_m 0 or 2, so the shift by 11 puts them at bits 13 and 12.
    // Supervisor mode with mask 0x700, nz = 0 and the rest clear packs to 0x2704.
    return s.flag_t1 | s.flag_t0 | ((s.flag_s | s.flag_m) << 11) | s.irq_mask |
           ((s.flag_x & 0x100) >> 4) | ((s.flag_n & 0x80) >> 4) | (s.flag_nz == 0 ? 4u : 0u) |
           ((s.flag_v & 0x80) >> 6) | ((s.flag_c & 0x100) >> 8);
}

}  // namespace

// ---------------------------------------------------------------------------
// Status register

void m68k_set_sr(uint32_t value) {
    Cpu68kState& s = m68k_state;
    const uint32_t v = value & s.sr_bits_mask;
    s.flag_t1 = v & 0x8000;
    s.flag_t0 = v & 0x4000;
    s.irq_mask = v & 0x700;
    m68k_set_ccr(v);
    // The slot index depends on flag_s and flag_m, so regs[15] is saved before they change and
    // reloaded afterwards. In another order a stack pointer would land in the wrong slot. With the
    // mode unchanged, the same value is saved and reloaded.
    s.stack_slots[stack_slot_index()] = s.regs[15];
    s.flag_s = (v >> 11) & 4;
    s.flag_m = (v >> 11) & 2;
    s.regs[15] = s.stack_slots[stack_slot_index()];
}

uint32_t m68k_get_sr() { return read_sr(m68k_state); }

// ---------------------------------------------------------------------------
// Model settings and register accessors

void m68k_select_model(int index) {
    if (index != 0) return;  // the 68000 is the only model
    Cpu68kState& s = m68k_state;
    s.cpu_type = 1;
    s.addr_mask = 0x00FFFFFF;
    // Leaves out T0 and M, so m68k_set_sr keeps both at 0.
    s.sr_bits_mask = 0xA71F;
    s.cycle_table = m68k_cycle_table_68000;
    s.exception_cycle_table = m68k_exception_cycles_68000;
    s.adj_bcc_byte_not_taken = -2;
    s.adj_bcc_word_not_taken = 2;
    s.adj_dbcc_branch = -2;
    s.adj_dbcc_expired = 2;
    s.adj_scc_reg_true = 2;
    s.movem_word_cycle_shift = 2;
    s.movem_long_cycle_shift = 3;
    s.shift_cycle_shift = 1;
    s.reset_cycles = 132;
}

namespace {

using RegRead = uint32_t (*)(const Cpu68kState&);
using RegWrite = void (*)(uint32_t);

template <int N>
uint32_t read_reg(const Cpu68kState& s) {
    // Reads from the record passed in, which may be a saved one. 19 and 20 check the mode because
    // a stack pointer is in regs[15] while active and in its slot otherwise.
    if constexpr (N < 16) return s.regs[N];
    else if constexpr (N == 16) return s.pc;
    else if constexpr (N == 18) return s.regs[15];
    else if constexpr (N == 19) return s.flag_s ? s.stack_slots[0] : s.regs[15];
    else if constexpr (N == 20) return (s.flag_s && !s.flag_m) ? s.regs[15] : s.stack_slots[4];
    else if constexpr (N == 21) return s.stack_slots[6];
    else if constexpr (N == 22) return s.sfc;
    else if constexpr (N == 23) return s.dfc;
    else if constexpr (N == 24) return s.vbr;
    else if constexpr (N == 25) return s.cacr;
    else if constexpr (N == 26) return s.caar;
    else if constexpr (N == 29) return s.prev_pc;
    else if constexpr (N == 30) return s.ir;
    else if constexpr (N == 31) return s.cpu_type;
    else return 0;  // 27, 28: no prefetch
}

template <int N>
void write_reg(uint32_t v) {
    Cpu68kState& s = m68k_state;
    if constexpr (N < 16) s.regs[N] = v;
    else if constexpr (N == 16) s.pc = v;
    else if constexpr (N == 17) {
        m68k_set_sr(v);
        // The new mask may admit a waiting interrupt, so this write can also push a frame and move
        // pc.
        m68k_check_interrupt();
    } else if constexpr (N == 18) s.regs[15] = v;
    else if constexpr (N == 19) (s.flag_s ? s.stack_slots[0] : s.regs[15]) = v;
    else if constexpr (N == 20) ((s.flag_s && !s.flag_m) ? s.regs[15] : s.stack_slots[4]) = v;
    else if constexpr (N == 21) s.stack_slots[6] = v;
    else if constexpr (N == 22) s.sfc = v & 7;
    else if constexpr (N == 23) s.dfc = v & 7;
    else if constexpr (N == 24) s.vbr = v;
    else if constexpr (N == 25) s.cacr = v;
    else if constexpr (N == 26) s.caar = v;
    else if constexpr (N == 29) s.prev_pc = v;
    else if constexpr (N == 30) s.ir = v & 0xFFFF;
    else if constexpr (N == 31) {
        if (v == 1) m68k_select_model(0);  // any other value changes nothing
    }
    // 27, 28: ignored
}

template <int... I>
constexpr auto make_readers(std::integer_sequence<int, I...>) {
    // The status register is packed from several flag words, so entry 17 points to read_sr;
    // read_reg<17> would return 0.
    return std::array<RegRead, sizeof...(I)>{{(I == 17 ? read_sr : read_reg<I>)...}};
}
template <int... I>
constexpr auto make_writers(std::integer_sequence<int, I...>) {
    return std::array<RegWrite, sizeof...(I)>{{write_reg<I>...}};
}

constexpr auto kReaders = make_readers(std::make_integer_sequence<int, 32>{});
constexpr auto kWriters = make_writers(std::make_integer_sequence<int, 32>{});

}  // namespace

uint32_t m68k_get_register(const Cpu68kState* state, int n) {
    if (state == nullptr || n < 0 || n > 31) return 0;
    return kReaders[static_cast<std::size_t>(n)](*state);
}

void m68k_set_register(int n, uint32_t value) {
    if (n < 0 || n > 31) return;
    kWriters[static_cast<std::size_t>(n)](value);
}

// ---------------------------------------------------------------------------
// Execution loop

int32_t m68k_execute(int32_t cycles) {
    Cpu68kState& s = m68k_state;
    // A stopped processor reports the whole slice as used and runs nothing.
    if (s.stop_state) {
        m68k_cycles_left = 0;
        s.irq_cycles = 0;
        return cycles;
    }
    m68k_slice_budget = cycles;
    // Interrupts taken between slices left their cost in irq_cycles, which is charged up front.
    m68k_cycles_left = clamp_counter(int64_t{cycles} - int64_t{s.irq_cycles});
    s.irq_cycles = 0;
    const uint8_t* const cycle_table = s.cycle_table;
    // The test comes last, so at least one instruction runs even if the budget is already used up.
    do {
        // prev_pc keeps the opcode's address for exceptions that must stack it, while pc already
        // points past the opcode when the handler runs.
        s.prev_pc = s.pc;
        s.pc += 2;
        const uint32_t op = tavril_read_word(m68k_bus_address(s.prev_pc)) & 0xFFFF;
        s.ir = op;
        m68k_handler_table[op]();
        m68k_cycles_left -= cycle_table[op];
    } while (m68k_cycles_left > 0);
    // Charges interrupts taken by handlers during the loop. A budget of 100 that ends at -6
    // returns 106.
    m68k_cycles_left = clamp_counter(int64_t{m68k_cycles_left} - int64_t{s.irq_cycles});
    s.prev_pc = s.pc;
    s.irq_cycles = 0;
    return static_cast<int32_t>(static_cast<uint32_t>(
        int64_t{m68k_slice_budget} - int64_t{m68k_cycles_left}));
}

// ---------------------------------------------------------------------------
// Reset

void m68k_reset() {
    Cpu68kState& s = m68k_state;
    if (!m68k_tables_built) {
        m68k_build_opcode_table();
        m68k_tables_built = true;
    }
    if (s.cpu_type == 0) m68k_select_model(0);
    // Saves the old stack pointer under the old mode, so a user stack pointer survives the reset.
    s.stack_slots[stack_slot_index()] = s.regs[15];
    s.stop_state = 0;
    s.irq_cycles = 0;
    s.flag_t1 = 0;
    s.flag_t0 = 0;
    s.irq_mask = 0x700;
    s.vbr = 0;
    m68k_cycles_left = 0;
    s.flag_s = 4;
    s.flag_m = 0;
    s.regs[15] = tavril_read_long(0);
    s.pc = tavril_read_long(4);
}

// ---------------------------------------------------------------------------
// Exceptions

uint32_t m68k_begin_exception() {
    Cpu68kState& s = m68k_state;
    // Packed before anything changes, so the frame records the interrupted mode and trace bits.
    // The caller has to pass this value on to the push.
    const uint32_t sr = m68k_get_sr();
    s.flag_t1 = 0;
    s.flag_t0 = 0;
    s.stack_slots[stack_slot_index()] = s.regs[15];
    s.flag_s = 4;
    s.regs[15] = s.stack_slots[4];
    return sr;
}

void m68k_push_exception_frame(uint32_t pc, uint32_t sr) {
    Cpu68kState& s = m68k_state;
    // pc goes first and ends up above the status register: from 0x2000, pc lands at 0x1FFC and the
    // status register at 0x1FFA.
    s.regs[15] -= 4;
    tavril_write_long(m68k_bus_address(s.regs[15]), pc);
    s.regs[15] -= 2;
    tavril_write_word(m68k_bus_address(s.regs[15]), sr);
}

namespace {

inline uint32_t read_vector(uint32_t vector) {
    const Cpu68kState& s = m68k_state;
    return tavril_read_long(m68k_bus_address(s.vbr + 4 * vector));
}

// An exception that replaces the instruction: it costs exactly the
// exception's cycles.
inline void raise_replacing(uint32_t vector) {
    Cpu68kState& s = m68k_state;
    const uint32_t sr = m68k_begin_exception();
    // Stacks the address of the offending instruction itself, where m68k_raise_trap stacks the
    // address after it.
    m68k_push_exception_frame(s.prev_pc, sr);
    s.pc = read_vector(vector);
    // m68k_execute still subtracts the opcode's table cycles after the handler returns, so they
    // are added back in advance. With 4 in that table and 34 for the exception, the net charge is
    // 34. This relies on ir still holding the current opcode.
    m68k_cycles_left += static_cast<int32_t>(s.cycle_table[s.ir & 0xFFFF]) -
                        static_cast<int32_t>(s.exception_cycle_table[vector]);
}

}  // namespace

void m68k_raise_illegal() { raise_replacing(4); }
void m68k_raise_privilege_violation() { raise_replacing(8); }
void m68k_raise_line_a() { raise_replacing(10); }
void m68k_raise_line_f() { raise_replacing(11); }

void m68k_raise_trap(uint32_t vector) {
    Cpu68kState& s = m68k_state;
    vector &= 0xFF;
    const uint32_t sr = m68k_begin_exception();
    m68k_push_exception_frame(s.pc, sr);
    s.pc = read_vector(vector);
    // Comes on top of the instruction's own cycles, which the loop charges as usual.
    m68k_cycles_left -= s.exception_cycle_table[vector];
}

void m68k_take_interrupt(uint32_t level) {
    Cpu68kState& s = m68k_state;
    level &= 7;  // the request word holds a level of 1-7 in bits 8-10
    s.stop_state = 0;
    const uint32_t vector = 24 + level;
    const uint32_t sr = m68k_begin_exception();
    // Set after the status register was packed, so returning from the interrupt restores the old
    // mask. Level 3 uses vector 27 and mask 0x300.
    s.irq_mask = level << 8;
    uint32_t new_pc = read_vector(vector);
    // An empty vector falls back to vector 15, the uninitialized interrupt.
    if (new_pc == 0) new_pc = read_vector(15);
    m68k_push_exception_frame(s.pc, sr);
    s.pc = new_pc;
    // Collected in irq_cycles because this may run outside a slice; m68k_execute settles it.
    s.irq_cycles += s.exception_cycle_table[vector];
    s.irq_pending = 0;
}

void m68k_check_interrupt() {
    Cpu68kState& s = m68k_state;
    // Both words hold the level in bits 8-10, so they compare directly. A request equal to the
    // mask waits, and that includes level 7 under mask 0x700.
    if (s.irq_pending > s.irq_mask) m68k_take_interrupt(s.irq_pending >> 8);
}

void m68k_op_illegal() { m68k_raise_illegal(); }
void m68k_op_line_a() { m68k_raise_line_a(); }
void m68k_op_line_f() { m68k_raise_line_f(); }

uint32_t m68k_read_word_indexed() {
    const uint32_t address = m68k_index_address(m68k_state.regs[8 + (m68k_state.ir & 7)]);
    return tavril_read_word(m68k_bus_address(address));
}

void m68k_rows_exceptions(M68kRowSink& sink) {
    sink.add(m68k_op_line_a, 0xF000, 0xA000, 4);
    sink.add(m68k_op_line_f, 0xF000, 0xF000, 4);
    // These rows cover part of the range above. Their cycle figure does not affect the total,
    // since raise_replacing cancels the table entry.
    sink.add(m68k_op_line_f, 0xF1C0, 0xF000, 0);
    sink.add(m68k_op_line_f, 0xF1C0, 0xF040, 0);
}
