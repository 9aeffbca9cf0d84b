// State record, status register, register accessors, the execution loop,
// reset, exceptions and interrupts.
#include <ostream>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Emulator/tavril/m68k/m68k.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

using namespace m68k_test;

constexpr uint32_t kCode = 0x1000;
// Initial supervisor stack. It grows downward, so the 6-byte exception frame starts at 0x7FFA.
constexpr uint32_t kStack = 0x8000;

// The CPU state, memory and access log are global, so SetUp puts the memory, log and registers
// into a known state before each test. Tests that write the vector base directly set it back to 0
// themselves.
class M68kCore : public testing::Test {
protected:
    void SetUp() override {
        clear_memory();
        clear_log();
        enable_log(false);
        Registers r;
        r.ssp = kStack;
        r.usp = 0x6000;
        r.pc = kCode;
        set_registers(r);
    }
    void TearDown() override { enable_log(false); }
    // A reference, not a copy, so the tests see changes made by the m68k functions and can plant
    // values directly.
    Cpu68kState& s = m68k_state;
};

// --- Status register and stack pointers -----------------------------------

TEST_F(M68kCore, StatusRegisterKeepsOnlyThe68000Bits) {
    // 0xA71F is the trace bit 0x8000, the supervisor bit 0x2000, the interrupt mask 0x0700 and the
    // five flags 0x001F. The other bits must read back as zero.
    m68k_set_sr(0xFFFF);
    EXPECT_EQ(m68k_get_sr(), 0xA71Fu);
    m68k_set_sr(0x2700);
    EXPECT_EQ(m68k_get_sr(), 0x2700u);
}

TEST_F(M68kCore, ModeChangeSwapsStackPointers) {
    // Supervisor mode has to be active before A7 is written, otherwise 0x8000 would be the user
    // stack pointer. Slot 0 holds the inactive user pointer and slot 4 the inactive supervisor
    // pointer.
    m68k_set_sr(0x2000);
    s.regs[15] = 0x8000;
    s.stack_slots[0] = 0x7000;
    m68k_set_sr(0x0000);
    EXPECT_EQ(s.regs[15], 0x7000u);
    EXPECT_EQ(s.stack_slots[4], 0x8000u);
    m68k_set_sr(0x2000);
    EXPECT_EQ(s.regs[15], 0x8000u);
    EXPECT_EQ(s.stack_slots[0], 0x7000u);
    m68k_set_sr(0x2700);  // same mode: A7 stored and reloaded unchanged
    EXPECT_EQ(s.regs[15], 0x8000u);
}

TEST_F(M68kCore, ZeroFlagDependsOnTheWholeWord) {
    // The low byte of 0x100 is zero, so a check of that byte alone would wrongly report Z.
    s.flag_nz = 0x100;
    EXPECT_EQ(m68k_get_sr() & 4, 0u);
    s.flag_nz = 0;
    EXPECT_EQ(m68k_get_sr() & 4, 4u);
}

TEST_F(M68kCore, FlagWordsPackIntoTheirBits) {
    s.flag_x = 0x100;
    s.flag_n = 0x80;
    s.flag_nz = 1;
    s.flag_v = 0x80;
    s.flag_c = 0x100;
    // X, N, V and C give 0x10 + 8 + 2 + 1 = 0x1B. Z stays out because flag_nz is nonzero.
    EXPECT_EQ(m68k_get_sr() & 0x1F, 0x1Bu);
    s.flag_x = 0xFF;  // only the carrying bit counts
    s.flag_n = 0x7F;
    s.flag_v = 0x7F;
    s.flag_c = 0xFF;
    // flag_nz is still 1 from above, which keeps Z clear and makes the expected value 0.
    EXPECT_EQ(m68k_get_sr() & 0x1F, 0u);
}

// --- Register accessors -----------------------------------------------------

TEST_F(M68kCore, UspAndIspFollowTheActiveMode) {
    m68k_set_sr(0x0000);  // user
    s.regs[15] = 0x1234;
    // In user mode the live user pointer is A7 itself, so the accessor has to read regs[15] rather
    // than slot 0. After the switch to supervisor mode below, the roles are reversed.
    EXPECT_EQ(m68k_get_register(&s, M68K_REG_USP), 0x1234u);
    EXPECT_EQ(m68k_get_register(&s, M68K_REG_ISP), s.stack_slots[4]);
    m68k_set_register(M68K_REG_USP, 0x2222);
    EXPECT_EQ(s.regs[15], 0x2222u);
    m68k_set_sr(0x2000);  // supervisor
    EXPECT_EQ(m68k_get_register(&s, M68K_REG_USP), 0x2222u);
    EXPECT_EQ(m68k_get_register(&s, M68K_REG_ISP), s.regs[15]);
    m68k_set_register(M68K_REG_USP, 0x3333);
    EXPECT_EQ(s.stack_slots[0], 0x3333u);
}

TEST_F(M68kCore, AccessorTable) {
    struct Row {
        int n;
        uint32_t write;
        uint32_t read;
    };
    // Several rows read back something other than what was written: SFC and DFC keep three bits
    // (0xFF gives 7, 0x0A gives 2), the prefetch registers read 0, and IR returns its low 16 bits.
    const Row rows[] = {
        {M68K_REG_D3, 0x12345678, 0x12345678}, {M68K_REG_A5, 0x87654321, 0x87654321},
        {M68K_REG_PC, 0x00ABCDEF, 0x00ABCDEF}, {M68K_REG_SP, 0x4444, 0x4444},
        {M68K_REG_MSP, 0x5555, 0x5555},         {M68K_REG_SFC, 0xFF, 7},
        {M68K_REG_DFC, 0x0A, 2},                {M68K_REG_VBR, 0x400, 0x400},
        {M68K_REG_CACR, 9, 9},                  {M68K_REG_CAAR, 10, 10},
        {M68K_REG_PREF_ADDR, 123, 0},           {M68K_REG_PREF_DATA, 456, 0},
        {M68K_REG_PPC, 0x2000, 0x2000},         {M68K_REG_IR, 0x12345678, 0x5678},
    };
    for (const Row& r : rows) {
        m68k_set_register(r.n, r.write);
        EXPECT_EQ(m68k_get_register(&s, r.n), r.read) << "register " << r.n;
    }
    // The VBR row left 0x400 here. Exception tests place their vectors at vector * 4, which holds
    // only with a base of 0.
    s.vbr = 0;
}

TEST_F(M68kCore, RegisterNumbersOutsideTheTableAreIgnored) {
    // The snapshot is compared byte for byte after the loop, so a write through a bad register
    // number is caught wherever in the state it lands.
    const Cpu68kState before = s;
    for (int n : {-1, 32, 1000, -100000}) {
        EXPECT_EQ(m68k_get_register(&s, n), 0u);
        m68k_set_register(n, 0xFFFFFFFF);
    }
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
    EXPECT_EQ(m68k_get_register(nullptr, 0), 0u);
}

TEST_F(M68kCore, CpuTypeWriteOnlyReappliesThe68000) {
    EXPECT_EQ(m68k_get_register(&s, M68K_REG_CPU_TYPE), 1u);
    // A marker value: it survives as long as the 68000 settings are not applied again, and becomes
    // the 24-bit mask 0x00FFFFFF once they are.
    s.addr_mask = 0xFFFFFFFF;
    m68k_set_register(M68K_REG_CPU_TYPE, 7);  // no such model: nothing changes
    EXPECT_EQ(s.addr_mask, 0xFFFFFFFFu);
    m68k_set_register(M68K_REG_CPU_TYPE, 0);
    EXPECT_EQ(s.cpu_type, 1u);
    m68k_set_register(M68K_REG_CPU_TYPE, 1);
    EXPECT_EQ(s.addr_mask, 0x00FFFFFFu);
    EXPECT_EQ(s.sr_bits_mask, 0xA71Fu);
    EXPECT_EQ(s.adj_bcc_byte_not_taken, -2);
    EXPECT_EQ(s.reset_cycles, 132u);
}

TEST_F(M68kCore, SrWriteThroughTheAccessorTakesAPendingInterrupt) {
    poke_long(26 * 4, 0x3000);  // level-2 autovector
    // The request level sits in bits 8 to 10, the same position as the mask in SR. Level 2 (0x200)
    // exceeds the new mask 0x100, so the register write itself enters the handler.
    s.irq_pending = 0x200;
    m68k_set_register(M68K_REG_SR, 0x2100);
    EXPECT_EQ(s.pc, 0x3000u);
    EXPECT_EQ(s.irq_pending, 0u);
    EXPECT_EQ(s.irq_mask, 0x200u);
    EXPECT_EQ(s.irq_cycles, 44u);

    // Starts again from the fixture's state, since the first half moved the pc and raised the
    // mask. Level 1 does not exceed mask 1, so the request must stay pending.
    SetUp();
    s.irq_pending = 0x100;
    m68k_set_register(M68K_REG_SR, 0x2100);
    EXPECT_EQ(s.pc, kCode);
    EXPECT_EQ(s.irq_pending, 0x100u);
}

// --- Execution loop -----------------------------------------------------------

TEST_F(M68kCore, StoppedCpuReturnsItsBudgetWithoutFetching) {
    s.stop_state = 1;
    s.irq_cycles = 20;
    enable_log(true);
    // The 20 interrupt cycles are dropped, not added: the result is 768 rather than 788.
    EXPECT_EQ(m68k_execute(768), 768);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(m68k_cycles_left, 0);
    EXPECT_EQ(s.irq_cycles, 0u);
}

TEST_F(M68kCore, PendingInterruptCyclesAreChargedToTheNextSlice) {
    load_words(kCode, {0x4E71, 0x4E71});
    s.irq_cycles = 50;
    // The 50 cycles already exceed the budget of 40, yet one instruction runs before the budget is
    // checked: 50 + 4 = 54.
    EXPECT_EQ(m68k_execute(40), 54);  // one NOP still runs
    EXPECT_EQ(s.pc, kCode + 2);
}

TEST_F(M68kCore, BudgetRunsWholeInstructions) {
    load_words(kCode, {0x4E71, 0x4E71, 0x4E71, 0x4E71});
    // After two NOPs 8 of 10 cycles are used, so a third one starts and is charged in full.
    EXPECT_EQ(m68k_execute(10), 12);
    EXPECT_EQ(s.pc, kCode + 6);
    EXPECT_EQ(s.prev_pc, s.pc);
}

TEST_F(M68kCore, OpcodeIndexesTheTablesWithItsLow16BitsOnly) {
    load_words(kCode, {0x4E71, 0x4E71});
    set_word_read_junk(0xFFFF0000);
    const int32_t used = m68k_execute(8);
    // The junk setting is global to the test memory, so it is switched off before the checks and
    // cannot reach later tests.
    set_word_read_junk(0);
    EXPECT_EQ(used, 8);
    EXPECT_EQ(s.ir, 0x4E71u);
    EXPECT_EQ(s.pc, kCode + 4);
}

TEST_F(M68kCore, BranchToItselfEndsTheSlice) {
    load_words(kCode, {0x60FE});
    // 0x60FE branches back to its own address. The whole budget counts as spent and the branch
    // adds its 10 cycles, giving 778; repeating the branch until the budget ran out would give
    // 770.
    EXPECT_EQ(m68k_execute(768), 778);
    EXPECT_EQ(s.pc, kCode);
    EXPECT_EQ(m68k_execute(768), 778);  // and again, one instruction per slice
}

TEST_F(M68kCore, InterruptTakenInsideASliceAddsItsCyclesWithoutEndingIt) {
    // MOVE #$2000,SR lowers the mask under a pending level 2; the handler runs NOPs.
    load_words(kCode, {0x46FC, 0x2000});
    poke_long(26 * 4, 0x3000);
    load_words(0x3000, {0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71});
    s.irq_pending = 0x200;
    // MOVE to SR (16) + 4 NOPs reaches the budget of 30; then the 44 interrupt cycles.
    EXPECT_EQ(m68k_execute(30), 16 + 4 * 4 + 44);
    EXPECT_EQ(s.pc, 0x3008u);
    // The 44 cycles were returned by this slice, so they must be cleared or the next slice would
    // charge them again.
    EXPECT_EQ(s.irq_cycles, 0u);
}

TEST_F(M68kCore, ZeroAutovectorFallsBackToVector15) {
    poke_long(25 * 4, 0);
    poke_long(15 * 4, 0x5000);
    m68k_set_sr(0x2004);  // Z set, mask 0
    s.pc = 0x1234;
    m68k_take_interrupt(1);
    EXPECT_EQ(s.pc, 0x5000u);
    // The frame is 6 bytes: the old SR at the lowest address, then the old pc as a long.
    EXPECT_EQ(s.regs[15], kStack - 6);
    EXPECT_EQ(peek_word(kStack - 6), 0x2004);
    EXPECT_EQ(peek_long(kStack - 4), 0x1234u);
    EXPECT_EQ(s.irq_cycles, 44u);
    EXPECT_EQ(s.irq_mask, 0x100u);
}

TEST_F(M68kCore, InterruptEndsAStopAndStacksTheNextInstruction) {
    poke_long(27 * 4, 0x5000);
    load_words(kCode, {0x4E72, 0x2000});  // STOP #$2000
    m68k_execute(100);
    EXPECT_EQ(s.stop_state, 1u);
    m68k_take_interrupt(3);
    EXPECT_EQ(s.stop_state, 0u);
    // STOP and its operand take 4 bytes. Returning from the handler therefore continues after the
    // STOP instead of stopping again.
    EXPECT_EQ(peek_long(kStack - 4), kCode + 4);
    EXPECT_EQ(s.pc, 0x5000u);
}

TEST_F(M68kCore, Level7IsMaskedLikeEveryOtherLevel) {
    m68k_set_sr(0x2700);
    s.irq_pending = 0x700;
    // A request has to exceed the mask, and 7 does not exceed 7, so it stays pending until the
    // mask is lowered.
    m68k_check_interrupt();
    EXPECT_EQ(s.pc, kCode);
    EXPECT_EQ(s.irq_pending, 0x700u);
}

// --- Exceptions -------------------------------------------------------------

struct ExceptionCase {
    const char* name;
    uint16_t opcode;
    uint16_t sr;       // before
    uint32_t vector;
    uint32_t stacked;  // offset from the instruction's address
    int32_t cycles;
};
// CTest lists a case by its name, not by its bytes.
void PrintTo(const ExceptionCase& c, std::ostream* os) { *os << c.name; }


class M68kExceptions : public M68kCore, public testing::WithParamInterface<ExceptionCase> {};

TEST_P(M68kExceptions, FrameVectorAndCycles) {
    const ExceptionCase& c = GetParam();
    poke_long(c.vector * 4, 0x4000);
    load_words(kCode, {c.opcode, 0x0000});
    m68k_set_sr(c.sr);
    // Written after the mode is set, so it lands in the pointer of the mode under test. For user
    // cases the supervisor pointer is the one SetUp gave.
    s.regs[15] = (c.sr & 0x2000) ? kStack : 0x6000;
    // A budget of 0 still runs one instruction, so the result is the time of the exception case
    // alone.
    EXPECT_EQ(m68k_execute(0), c.cycles);
    EXPECT_EQ(s.pc, 0x4000u);
    EXPECT_EQ(s.flag_s, 4u);
    EXPECT_EQ(s.regs[15], kStack - 6);
    EXPECT_EQ(peek_word(kStack - 6), c.sr);
    EXPECT_EQ(peek_long(kStack - 4), kCode + c.stacked);
    if (!(c.sr & 0x2000)) {
        EXPECT_EQ(s.stack_slots[0], 0x6000u);
    }
}

// Faulting instructions stack their own address (offset 0), while TRAP and TRAPV stack the next
// one (offset 2). TRAP #3 uses vector 32 + 3 = 35, and TRAPV needs V set in the starting SR to
// trap. GoogleTest needs the row names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, M68kExceptions,
    testing::Values(ExceptionCase{"Illegal", 0x4AFC, 0x2000, 4, 0, 34},
                    ExceptionCase{"BranchDisplacementFF", 0x67FF, 0x2004, 4, 0, 34},
                    ExceptionCase{"PrivilegeViolation", 0x4E70, 0x0000, 8, 0, 34},  // RESET in user mode
                    ExceptionCase{"MoveToSrInUserMode", 0x46FC, 0x0000, 8, 0, 34},
                    ExceptionCase{"LineA", 0xA123, 0x0000, 10, 0, 4},
                    ExceptionCase{"LineF", 0xF123, 0x2000, 11, 0, 4},
                    ExceptionCase{"LineFOverrideRow", 0xF040, 0x2000, 11, 0, 4},
                    ExceptionCase{"Trap3", 0x4E43, 0x2000, 35, 2, 38},
                    ExceptionCase{"TrapvWithV", 0x4E76, 0x2002, 7, 2, 38}),
    [](const testing::TestParamInfo<ExceptionCase>& i) { return std::string(i.param.name); });

TEST_F(M68kCore, ChkOutOfBoundsStacksTheAddressAfterItsExtensionWords) {
    poke_long(6 * 4, 0x4000);
    load_words(kCode, {0x41B9, 0x0000, 0x2000});  // CHK.W ($2000).L,D0
    poke_word(0x2000, 4);
    s.regs[0] = 5;
    EXPECT_EQ(m68k_execute(0), 22 + 40);
    // The opcode and the two address words take 6 bytes. D0 is 5 and the bound 4, so the check
    // fails after the operand has been read.
    EXPECT_EQ(peek_long(kStack - 4), kCode + 6);
    EXPECT_EQ(s.pc, 0x4000u);
}

TEST_F(M68kCore, VectorBaseIsAddedToEveryVectorAddress) {
    s.vbr = 0x10000;
    poke_long(0x10000 + 4 * 4, 0x4400);
    load_words(kCode, {0x4AFC});
    m68k_execute(0);
    EXPECT_EQ(s.pc, 0x4400u);
    s.vbr = 0;
}

// --- Reset --------------------------------------------------------------------

TEST_F(M68kCore, ResetKeepsDataAddressRegistersFlagsAndPendingRequest) {
    poke_long(0, 0x00FF0000);
    poke_long(4, 0x00000400);
    // Stops at A6, because A7 is reloaded from address 0 by the reset.
    for (int i = 0; i < 15; ++i) s.regs[i] = 0x1000u * (i + 1);
    m68k_set_sr(0x001F);  // user mode, all flags
    s.irq_pending = 0x300;
    s.stop_state = 1;
    s.irq_cycles = 88;
    s.vbr = 0x123;
    m68k_reset();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(s.regs[i], 0x1000u * (i + 1));
    // The flags 0x1F survive, while reset forces supervisor mode and mask 7, turning 0x001F into
    // 0x271F.
    EXPECT_EQ(m68k_get_sr(), 0x271Fu);
    EXPECT_EQ(s.regs[15], 0x00FF0000u);
    EXPECT_EQ(s.pc, 0x400u);
    EXPECT_EQ(s.irq_pending, 0x300u);
    EXPECT_EQ(s.stop_state, 0u);
    EXPECT_EQ(s.irq_cycles, 0u);
    EXPECT_EQ(s.vbr, 0u);
    EXPECT_TRUE(m68k_tables_built);
}

}  // namespace
