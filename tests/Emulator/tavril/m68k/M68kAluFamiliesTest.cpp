// Arithmetic, BCD, multiply/divide, logical, shift and bit instructions run
// one at a time from a flat memory: results, flags, side effects, cycles.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Emulator/tavril/m68k/m68k.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

using namespace m68k_test;

constexpr uint32_t kCode = 0x1000;
// Condition code bits as they lie in the low byte of the status register, ready to be ORed
// together in the tables.
constexpr uint32_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

// Holds a copy of the registers in r: run() puts it into the core, executes and reads it back.
// Changes to r therefore take effect at the next run(), and registers and memory carry over from
// one run() to the next. The core and its memory are shared, so constructing another Cpu clears
// the memory the first one used.
class Cpu {
public:
    Cpu() {
        ensure_tables();
        clear_memory();
        r.ssp = 0x8000;
        r.usp = 0x6000;
        // Supervisor mode with interrupt mask 7, so A7 is r.ssp in these tests unless one changes
        // the mode. The user stack gets a different address so that a mix-up of the two shows.
        r.sr = 0x2700;
    }
    // Loads the instruction words at kCode and runs one instruction.
    int32_t run(std::initializer_list<uint16_t> words) {
        load_words(kCode, words);
        // PC goes back to kCode on each run, so a second run() replaces the first instruction
        // rather than following it.
        r.pc = kCode;
        set_registers(r);
        const int32_t used = m68k_execute(0);
        r = get_registers();
        return used;
    }
    uint32_t ccr() const { return r.sr & 0x1F; }
    Registers r;
};

// Instructions on D0 (and D1): D0 and the condition codes before and after.
struct RegCase {
    const char* what;
    std::vector<uint16_t> code;
    uint32_t d0, d1, ccr_in;
    uint32_t d0_out, ccr_out;
    int cycles;
};

// Gives each case a fresh Cpu, so no flag or register leaks from one row to the next.
void run_reg_cases(const std::vector<RegCase>& cases) {
    for (const RegCase& c : cases) {
        Cpu cpu;
        cpu.r.d[0] = c.d0;
        cpu.r.d[1] = c.d1;
        cpu.r.sr = 0x2700 | c.ccr_in;
        int32_t used = 0;
        // run() takes an initializer_list, which cannot be made from a vector, so each length is
        // spelled out. A row must have one to three words.
        switch (c.code.size()) {
            case 1: used = cpu.run({c.code[0]}); break;
            case 2: used = cpu.run({c.code[0], c.code[1]}); break;
            default: used = cpu.run({c.code[0], c.code[1], c.code[2]}); break;
        }
        EXPECT_EQ(cpu.r.d[0], c.d0_out) << c.what;
        EXPECT_EQ(cpu.ccr(), c.ccr_out) << c.what;
        EXPECT_EQ(cpu.r.d[1], c.d1) << c.what << " (D1 is never written)";
        EXPECT_EQ(used, c.cycles) << c.what;
        // PC must have moved by exactly the length of the instruction, which also shows that no
        // exception was taken.
        EXPECT_EQ(cpu.r.pc, kCode + 2 * c.code.size()) << c.what;
    }
}

TEST(M68kAddSub, RegisterResultsAndFlags) {
    // Two rules explain the less obvious rows. A quick field of 0 stands for 8. ADDX, SUBX and
    // NEGX can clear Z but not set it, so a multi-word zero test works: 0xFF + 0 + X gives 0 in
    // both ADDX.B rows, and Z stays as it was on entry.
    run_reg_cases({
        {"ADD.B D1,D0: 0xFF + 1 carries out, upper bits kept", {0xD001}, 0x123456FF, 1, 0, 0x12345600, X | Z | C, 4},
        {"ADD.B D1,D0: 0x7F + 1 overflows", {0xD001}, 0x7F, 1, 0, 0x80, N | V, 4},
        {"ADD.W D1,D0: 0x8000 + 0x8000", {0xD041}, 0x8000, 0x8000, 0, 0, X | Z | V | C, 4},
        {"SUB.B D1,D0: 0 - 1 borrows", {0x9001}, 0, 1, 0, 0xFF, X | N | C, 4},
        {"SUB.L D1,D0: 0x80000000 - 1 overflows", {0x9081}, 0x80000000, 1, X, 0x7FFFFFFF, V, 6},
        {"ADD.L #imm,D0", {0xD0BC, 0x7FFF, 0xFFFF}, 1, 0, 0, 0x80000000, N | V, 16},
        {"ADDQ.B with field 0 adds 8", {0x5000}, 0x01, 0, 0, 0x09, 0, 4},
        {"SUBQ.L with field 0 subtracts 8", {0x5180}, 0x08, 0, 0, 0, Z, 8},
        {"ADDI.B uses only the low byte of its word", {0x0600, 0xAB12}, 0x01, 0, 0, 0x13, 0, 8},
        {"ADDX.B: a zero result leaves Z set", {0xD101}, 0xFF, 0, X | Z, 0, X | Z | C, 4},
        {"ADDX.B: a zero result leaves Z clear", {0xD101}, 0xFF, 0, X, 0, X | C, 4},
        {"SUBX.L: 0 - 0 - X borrows through all 32 bits", {0x9181}, 0, 0, X | Z, 0xFFFFFFFF, X | N | C, 8},
        {"NEGX.B of 0 with X set", {0x4000}, 0, 0, X | Z, 0xFF, X | N | C, 4},
        {"NEG.B of 0x80 overflows", {0x4400}, 0x80, 0, 0, 0x80, X | N | V | C, 4},
        {"NEG.L of 0 clears C and X", {0x4480}, 0, 0, X | C, 0, Z, 6},
        {"NOT.W keeps X, clears V and C", {0x4640}, 0xFFFF00FF, 0, X | V | C, 0xFFFFFF00, X | N, 4},
        {"CMP.B D1,D0 leaves X and D0", {0xB001}, 0x10, 0x20, X, 0x10, X | N | C, 4},
        {"CMPI.W #imm,D0 equal", {0x0C40, 0x1234}, 0xFFFF1234, 0, 0, 0xFFFF1234, Z, 8},
        {"CMP.L D1,D0 with borrow", {0xB081}, 0x7FFFFFFF, 0x80000000, 0, 0x7FFFFFFF, N | V | C, 6},
    });
}

TEST(M68kAddSub, AddressRegisterFormsChangeNoFlag) {
    Cpu cpu;
    cpu.r.a[0] = 0;
    cpu.r.sr = 0x2700 | X | N | Z | V | C;
    // The word size does not limit the change to the low word: 0 - 1 fills all 32 bits of A0.
    EXPECT_EQ(cpu.run({0x5348}), 8);  // SUBQ.W #1,A0
    EXPECT_EQ(cpu.r.a[0], 0xFFFFFFFFu);
    EXPECT_EQ(cpu.ccr(), X | N | Z | V | C);

    cpu.r.a[1] = 0x1000;
    // The word 0xFFFF is sign-extended to -1 before the addition, so 0x1000 becomes 0x0FFF.
    cpu.r.d[1] = 0x0000FFFF;
    EXPECT_EQ(cpu.run({0xD2C1}), 8);  // ADDA.W D1,A1
    EXPECT_EQ(cpu.r.a[1], 0x0FFFu);

    cpu.r.a[2] = 0x0000FFFF;
    EXPECT_EQ(cpu.run({0x5E8A}), 8);  // ADDQ.L #7,A2
    EXPECT_EQ(cpu.r.a[2], 0x00010006u);
    EXPECT_EQ(cpu.ccr(), X | N | Z | V | C);

    // CMPA.W compares with the sign-extended word.
    cpu.r.a[0] = 0xFFFF8000;
    // The flags were all set until now; clearing them shows that Z comes from the compare. The
    // immediate 0x8000 extends to 0xFFFF8000, equal to A0.
    cpu.r.sr = 0x2700;
    EXPECT_EQ(cpu.run({0xB0FC, 0x8000}), 10);
    EXPECT_EQ(cpu.ccr(), Z);
}

TEST(M68kAddSub, RegisterPairFormsThroughA7StepByTwo) {
    {
        // CMPM.B (A0)+,(A0)+: source at A0, destination at A0 + 1.
        Cpu cpu;
        cpu.r.a[0] = 0x2000;
        poke_byte(0x2000, 0x05);
        poke_byte(0x2001, 0x05);
        EXPECT_EQ(cpu.run({0xB108}), 12);
        EXPECT_EQ(cpu.r.a[0], 0x2002u);
        EXPECT_EQ(cpu.ccr(), Z);
    }
    {
        // CMPM.B (A7)+,(A7)+ reads at A7 and A7 + 2.
        Cpu cpu;
        // A step of 1 would take the destination from 0x8001, which is zero, and 0 - 1 would set N
        // and C.
        poke_byte(0x8000, 0x01);
        poke_byte(0x8002, 0x03);
        EXPECT_EQ(cpu.run({0xBF0F}), 12);
        EXPECT_EQ(cpu.r.ssp, 0x8004u);
        EXPECT_EQ(cpu.ccr(), 0u);  // 3 - 1
    }
    {
        // ADDX.B -(A7),-(A7): source at A7 - 2, destination at A7 - 4.
        Cpu cpu;
        poke_byte(0x7FFE, 0x11);
        poke_byte(0x7FFC, 0x22);
        // With X set the sum is 0x11 + 0x22 + 1 = 0x34. It goes to the destination at 0x7FFC, and
        // the source byte must stay 0x11.
        cpu.r.sr = 0x2700 | X;
        EXPECT_EQ(cpu.run({0xDF0F}), 18);
        EXPECT_EQ(cpu.r.ssp, 0x7FFCu);
        EXPECT_EQ(peek_byte(0x7FFC), 0x34);
        EXPECT_EQ(peek_byte(0x7FFE), 0x11);
    }
    {
        // ADD.W D0,(A7)+ steps A7 by 2; the byte form of (A3)+ by 1.
        Cpu cpu;
        cpu.r.d[0] = 1;
        cpu.r.a[3] = 0x3000;
        poke_byte(0x3000, 0x41);
        EXPECT_EQ(cpu.run({0xD11B}), 12);  // ADD.B D0,(A3)+
        EXPECT_EQ(cpu.r.a[3], 0x3001u);
        EXPECT_EQ(peek_byte(0x3000), 0x42);
    }
}

TEST(M68kAddSub, ImmediateToMemoryReadsOnceAndWritesOnce) {
    Cpu cpu;
    cpu.r.a[0] = 0x2000;
    cpu.r.d[1] = 4;
    // The operand address is 0x2000 - 2 + 4 = 0x2002, the index coming from D1.
    poke_long(0x2002, 0x00000001);
    clear_log();
    enable_log(true);
    // ADDI.L #0x10000000,(-2,A0,D1.W)
    EXPECT_EQ(cpu.run({0x06B0, 0x1000, 0x0000, 0x10FE}), 34);
    enable_log(false);
    EXPECT_EQ(peek_long(0x2002), 0x10000001u);
    int reads = 0, writes = 0;
    for (const BusAccess& a : log()) {
        // Counts long accesses at the operand address, which leaves out the opcode and extension
        // fetches.
        if (a.address == 0x2002 && a.size == 4) (a.kind == BusAccess::Read ? reads : writes)++;
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 1);
}

TEST(M68kBcd, DecimalResultsAndFlags) {
    // Each byte is two decimal digits: 99 + 01 is 100, so the byte becomes 00 with carry, and Z is
    // left as it was. NBCD subtracts from zero, so 0x10 gives 0x90 with a borrow, 100 - 10. N and
    // V are compared as well, so a change to either rule shows up here.
    run_reg_cases({
        {"ABCD 45 + 38 (V follows N)", {0xC101}, 0x45, 0x38, 0, 0x83, N | V, 6},
        {"ABCD 45 + 38 + X", {0xC101}, 0x45, 0x38, X, 0x84, N | V, 6},
        {"ABCD 99 + 01 carries and keeps Z", {0xC101}, 0xAA99, 0x01, Z, 0xAA00, X | Z | C, 6},
        {"ABCD 99 + 99 + X", {0xC101}, 0x99, 0x99, X, 0x99, X | N | V | C, 6},
        {"SBCD 00 - 01 borrows", {0x8101}, 0x00, 0x01, 0, 0x99, X | N | C, 6},
        {"SBCD 10 - 01", {0x8101}, 0x10, 0x01, 0, 0x09, 0, 6},
        {"NBCD 00 with X clear writes nothing", {0x4800}, 0x1200, 0, Z | C | V, 0x1200, N | Z, 6},
        {"NBCD 01", {0x4800}, 0x01, 0, 0, 0x99, X | N | C, 6},
        {"NBCD 10", {0x4800}, 0x10, 0, 0, 0x90, X | N | C, 6},
        {"NBCD 00 with X set", {0x4800}, 0x00, 0, X, 0x99, X | N | C, 6},
        {"NBCD 20", {0x4800}, 0x20, 0, 0, 0x80, X | N | V | C, 6},
    });
}

TEST(M68kBcd, NbcdOfZeroMakesNoWrite) {
    Cpu cpu;
    cpu.r.a[0] = 0x2000;
    clear_log();
    enable_log(true);
    EXPECT_EQ(cpu.run({0x4810}), 12);  // NBCD (A0)
    enable_log(false);
    // The operand at 0x2000 is zero from the cleared memory and X is clear, the one combination
    // where NBCD leaves its operand alone.
    for (const BusAccess& a : log()) EXPECT_NE(a.kind, BusAccess::Write);
}

TEST(M68kMulDiv, ResultsFlagsAndFixedTimes) {
    // A division leaves the remainder in the upper word and the quotient in the lower: 100 / 7 is
    // 14 rest 2, hence 0x0002000E. The remainder takes the sign of the dividend, so -7 / 2 gives
    // -3 rest -1, or 0xFFFFFFFD. A quotient that does not fit 16 bits sets V and leaves Dn
    // unchanged. The cycle counts do not depend on the operands.
    run_reg_cases({
        {"MULU 0xFFFF x 0xFFFF", {0xC0C1}, 0xFFFF, 0xFFFF, X, 0xFFFE0001, X | N, 54},
        {"MULS 0xFFFF x 0xFFFF", {0xC1C1}, 0xFFFF, 0xFFFF, 0, 0x00000001, 0, 54},
        {"MULU ignores the upper word of Dn", {0xC0C1}, 0x12340002, 3, 0, 6, 0, 54},
        {"MULS #imm", {0xC1FC, 0x8000}, 0x8000, 0, 0, 0x40000000, 0, 58},
        {"DIVU 100 / 7", {0x80C1}, 100, 7, 0, 0x0002000E, 0, 140},
        {"DIVU 0x10000 / 1 overflows, Dn N Z kept", {0x80C1}, 0x00010000, 1, N | Z, 0x00010000, N | Z | V, 140},
        {"DIVS -7 / 2", {0x81C1}, 0xFFFFFFF9, 2, 0, 0xFFFFFFFD, N, 158},
        {"DIVS 7 / -2", {0x81C1}, 7, 0xFFFE, 0, 0x0001FFFD, N, 158},
        {"DIVS 0x80000000 / -1 overflows", {0x81C1}, 0x80000000, 0xFFFF, 0, 0x80000000, V, 158},
        {"DIVS 0x80000000 / 1 overflows", {0x81C1}, 0x80000000, 1, Z, 0x80000000, Z | V, 158},
        {"DIVS -32768 / 1 fits", {0x81C1}, 0xFFFF8000, 1, 0, 0x00008000, N, 158},
        {"DIVU 0 / 3", {0x80C1}, 0, 3, N, 0, Z, 140},
    });
}

TEST(M68kMulDiv, ZeroDivideTrapsAfterTheSource) {
    Cpu cpu;
    // Vector 5 is the long at 5 * 4 = 0x14. The divisor at 0x2000 is zero because the constructor
    // cleared memory.
    poke_long(0x14, 0x4000);  // vector 5
    cpu.r.a[0] = 0x2000;
    cpu.r.d[1] = 1234;
    cpu.r.sr = 0x2700 | C | N;
    EXPECT_EQ(cpu.run({0x82D8}), 144 + 38);  // DIVU (A0)+,D1
    // The postincrement takes effect although the division itself is abandoned.
    EXPECT_EQ(cpu.r.a[0], 0x2002u);
    EXPECT_EQ(cpu.r.d[1], 1234u);
    EXPECT_EQ(cpu.r.pc, 0x4000u);
    // The exception frame is 6 bytes: the status word at 0x7FFA and the return address, here the
    // next instruction, at 0x7FFC.
    EXPECT_EQ(cpu.r.ssp, 0x8000u - 6);
    EXPECT_EQ(peek_word(0x7FFA), 0x2700 | N);  // C cleared before the frame
    EXPECT_EQ(peek_long(0x7FFC), kCode + 2);
}

TEST(M68kLogic, ResultsAndFlags) {
    // Logical results clear V and C and leave X alone. The forms that write CCR use just the low
    // five bits of the immediate: 0xFFE0 has none of them, and 0x1F turns X and Z into N, V and C.
    run_reg_cases({
        {"AND.B #imm uses the low byte", {0xC03C, 0xFF0F}, 0x123456F3, 0, X | V | C, 0x12345603, X, 10},
        {"EOR.L D1,D1 is on D1", {0xB381}, 0x5, 0, X | N | V | C, 0x5, X | Z, 8},
        {"OR.W D1,D0", {0x8041}, 0xFFFF0001, 0x8000, 0, 0xFFFF8001, N, 4},
        {"AND.L D1,D0", {0xC081}, 0xF0F0F0F0, 0x0FF00FF0, 0, 0x00F000F0, 0, 6},
        {"ANDI.L #imm,D0", {0x0280, 0x8000, 0x0000}, 0xFFFFFFFF, 0, 0, 0x80000000, N, 14},
        {"ORI.L #imm,D0", {0x0080, 0x0000, 0x0000}, 0, 0, 0, 0, Z, 16},
        {"EORI.B #imm,D0", {0x0A00, 0x00FF}, 0x1200, 0, 0, 0x12FF, N, 8},
        {"NOT.L", {0x4680}, 0xFFFFFFFF, 0, 0, 0, Z, 6},
        {"ORI to CCR 0x10 sets X only", {0x003C, 0x0010}, 0, 0, N | C, 0, X | N | C, 20},
        {"ORI to CCR 0xFFE0 changes nothing", {0x003C, 0xFFE0}, 0, 0, Z, 0, Z, 20},
        {"ANDI to CCR 0xFFFB clears Z", {0x023C, 0xFFFB}, 0, 0, X | N | Z | V | C, 0, X | N | V | C, 20},
        {"EORI to CCR 0x1F inverts all", {0x0A3C, 0x001F}, 0, 0, X | Z, 0, N | V | C, 20},
    });
}

TEST(M68kLogic, MemoryFormsStepOnceAndWriteBack) {
    {
        Cpu cpu;
        cpu.r.d[2] = 0x01;
        EXPECT_EQ(cpu.run({0x851F}), 12);  // OR.B D2,(A7)+
        EXPECT_EQ(cpu.r.ssp, 0x8002u);
        EXPECT_EQ(peek_byte(0x8000), 0x01);
    }
    {
        Cpu cpu;
        cpu.r.a[1] = 0x2002;
        // A1 starts at 0x2002, so the word changed is the one at 0x2000, after the decrement.
        poke_word(0x2000, 0x1234);
        EXPECT_EQ(cpu.run({0x0261, 0xFF00}), 18);  // ANDI.W #0xFF00,-(A1)
        EXPECT_EQ(cpu.r.a[1], 0x2000u);
        EXPECT_EQ(peek_word(0x2000), 0x1200);
    }
    {
        // AND.B (d16,PC),D0 with displacement 0 reads the displacement word itself.
        Cpu cpu;
        // PC-relative addresses count from the extension word at kCode + 2, whose high byte is
        // 0x00, so the AND clears the low byte of D0.
        cpu.r.d[0] = 0xFF;
        EXPECT_EQ(cpu.run({0xC03A, 0x0000}), 12);
        EXPECT_EQ(cpu.r.d[0], 0x00u);  // high byte of 0x0000
    }
}

TEST(M68kLogic, StatusRegisterForms) {
    {
        // User mode: privilege violation, the extension word is not consumed.
        Cpu cpu;
        poke_long(0x20, 0x5000);  // vector 8
        cpu.r.sr = 0x0000 | C;
        cpu.r.usp = 0x6000;
        cpu.run({0x027C, 0x0000});  // ANDI #0,SR
        EXPECT_EQ(cpu.r.pc, 0x5000u);
        // The saved PC is the refused instruction itself, so a handler can look at it; the frame
        // goes to the supervisor stack while the user pointer keeps its value.
        EXPECT_EQ(peek_long(0x7FFC), kCode);
        EXPECT_EQ(peek_word(0x7FFA), C);
        EXPECT_EQ(cpu.r.usp, 0x6000u);
    }
    {
        // EORI #0x2000,SR switches to user mode and the user stack.
        Cpu cpu;
        EXPECT_EQ(cpu.run({0x0A7C, 0x2000}), 20);
        // 0x2700 with bit 0x2000 flipped is 0x0700: the mask stays, and register 15 now holds the
        // user stack pointer.
        EXPECT_EQ(cpu.r.sr, 0x0700u);
        EXPECT_EQ(m68k_state.regs[15], 0x6000u);
    }
    {
        // ORI #0x8000,SR sets T1; T0 and M do not exist.
        Cpu cpu;
        // 0xD000 has bits 15, 14 and 12 set, but of these just bit 15 arrives: 0x2700 becomes
        // 0xA700.
        cpu.run({0x007C, 0xD000});
        EXPECT_EQ(cpu.r.sr, 0xA700u);
    }
    {
        // ANDI lowering the mask takes a pending level-1 interrupt at once.
        Cpu cpu;
        poke_long(0x64, 0x5000);  // autovector 1
        cpu.r.sr = 0x2700 | Z;
        cpu.r.pc = kCode;
        poke_word(kCode, 0x027C);
        poke_word(kCode + 2, 0xF8FF);
        // The steps of run() are written out so that the pending interrupt can be set between
        // loading the registers and executing.
        set_registers(cpu.r);
        m68k_state.irq_pending = 0x100;
        m68k_execute(0);
        cpu.r = get_registers();
        EXPECT_EQ(cpu.r.pc, 0x5000u);
        // The interrupt comes after the ANDI is complete, so the return address is the next
        // instruction and the saved status is 0x2704 & 0xF8FF = 0x2004, with the mask already
        // lowered. The handler then runs with the mask at level 1.
        EXPECT_EQ(peek_long(0x7FFC), kCode + 4);
        EXPECT_EQ(peek_word(0x7FFA), 0x2000 | Z);
        EXPECT_EQ(m68k_state.irq_mask, 0x100u);
    }
}

TEST(M68kShift, RegisterCountsAndFlags) {
    // A count from D1 is taken modulo 64, not modulo the operand size: 64 acts as 0, while 40
    // shifts 40 times and costs 8 + 2 * 40 = 88 cycles. Byte and word forms cost 6 + 2 per step.
    // ROXL and ROXR rotate through X as one more bit, so 9, 17 or 33 steps bring a byte, word or
    // long back. ASL sets V if the sign changes at any step. The mask 0xFF3F clears the size bits,
    // turning the long opcode into its byte form.
    run_reg_cases({
        {"ASL.B #1: 0x40 changes sign", {0xE300}, 0xAB40, 0, 0, 0xAB80, N | V, 8},
        {"ASL.W D1,D0 by 64 is a count of 0", {0xE360}, 0x8001, 64, X | C, 0x8001, X | N, 6},
        {"ASR.L D1,D0 by 40 on a negative value", {0xE2A0}, 0x80000000, 40, 0, 0xFFFFFFFF, X | N | C, 88},
        {"ASR.B #8 on 0x80", {0xE000}, 0x80, 0, 0, 0xFF, X | N | C, 22},
        {"ASR.B #8 on 0x7F", {0xE000}, 0x7F, 0, X, 0x00, Z, 22},
        {"LSR.L D1,D0 by 32", {0xE2A8}, 0x80000000, 32, 0, 0, X | Z | C, 72},
        {"LSR.L D1,D0 by 33", {0xE2A8}, 0x80000000, 33, X | C, 0, Z, 74},
        {"LSL.B D1,D0 by 8 takes bit 0", {0xE3A8 & 0xFF3F}, 0x12345601, 8, 0, 0x12345600, X | Z | C, 22},
        {"LSL.B D1,D0 by 9", {0xE3A8 & 0xFF3F}, 0x12345601, 9, X | C, 0x12345600, Z, 24},
        {"LSL.L D1,D0 by 31", {0xE3A8}, 0x00000003, 31, 0, 0x80000000, X | N | C, 70},
        {"LSL.L D1,D0 by 63", {0xE3A8}, 0xFFFFFFFF, 63, X | C, 0, Z, 134},
        {"ROR.W D1,D0 by 16", {0xE278}, 0x8001, 16, X, 0x8001, X | N | C, 38},
        {"ROL.L D1,D0 by 32", {0xE3B8}, 0x00000001, 32, 0, 0x00000001, C, 72},
        {"ROL.B D1,D0 by 0 clears C, keeps X", {0xE338}, 0x81, 0, X | C, 0x81, X | N, 6},
        {"ROL.L D1,D0 by 33 is by 1", {0xE3B8}, 0x80000000, 33, 0, 0x00000001, C, 74},
        {"ROXR.B D1,D0 by 9 keeps the operand, C = X", {0xE230}, 0x5A, 9, X, 0x5A, X | C, 24},
        {"ROXL.L D1,D0 by 33 keeps the operand", {0xE3B0}, 0x12345678, 33, 0, 0x12345678, 0, 74},
        {"ROXL.L #1 of 0x80000000 with X clear", {0xE390}, 0x80000000, 0, 0, 0, X | Z | C, 10},
        {"ROXR.L D1,D0 by 32", {0xE2B0}, 0x80000001, 32, X, 0x00000003, X | C, 72},
        {"ROXL.W D1,D0 by 17 keeps the operand", {0xE370}, 0x00018000, 17, X, 0x00018000, X | N | C, 40},
        {"ROXR.W #1 through X", {0xE250}, 0xFFFF0001, 0, X, 0xFFFF8000, X | N | C, 8},
        {"ASL.B #8 of 0xFF sets V", {0xE100}, 0xFF, 0, 0, 0x00, X | Z | V | C, 22},
        {"ASL.L D1,D0 by 33 of a non-zero value", {0xE3A0}, 0x1, 33, X, 0, Z | V, 74},
        {"ASL.W #2: top three bits 001", {0xE540}, 0x2000, 0, 0, 0x8000, N | V, 10},
        {"ASR.W D1,D0 by 0 leaves C clear", {0xE260}, 0x8000, 0, C, 0x8000, N, 6},
        {"LSL.W #8 costs 22", {0xE148}, 0x00FF, 0, 0, 0xFF00, N, 22},
        {"LSL.L #8 costs 24", {0xE188}, 0x01000000, 0, 0, 0, X | Z | C, 24},
    });
}

TEST(M68kShift, MemoryFormsShiftOneWord) {
    {
        Cpu cpu;
        cpu.r.a[0] = 0x2000;
        poke_word(0x2000, 0x0001);
        // The old X enters at bit 15 while bit 0 leaves into C and X, so 0x0001 becomes 0x8000.
        cpu.r.sr = 0x2700 | X;
        EXPECT_EQ(cpu.run({0xE4D0}), 12);  // ROXR.W (A0)
        EXPECT_EQ(peek_word(0x2000), 0x8000);
        EXPECT_EQ(cpu.ccr(), X | N | C);
    }
    {
        Cpu cpu;
        cpu.r.a[0] = 0x2000;
        // Shifting 0x4000 moves a one into the sign bit, which sets V as well as N.
        poke_word(0x2000, 0x4000);
        EXPECT_EQ(cpu.run({0xE1D8}), 12);  // ASL.W (A0)+
        EXPECT_EQ(peek_word(0x2000), 0x8000);
        EXPECT_EQ(cpu.ccr(), N | V);
        EXPECT_EQ(cpu.r.a[0], 0x2002u);
    }
    {
        Cpu cpu;
        // Bit 0 wraps round to bit 15 and is copied to C, giving 0xC000. X stays clear, as a plain
        // rotate does not touch it.
        poke_word(0x7FFE, 0x8001);
        EXPECT_EQ(cpu.run({0xE6E7}), 14);  // ROR.W -(A7)
        EXPECT_EQ(cpu.r.ssp, 0x7FFEu);
        EXPECT_EQ(peek_word(0x7FFE), 0xC000);
        EXPECT_EQ(cpu.ccr(), N | C);
    }
}

TEST(M68kBits, RegisterAndMemoryOperands) {
    // Bit numbers for a data register are taken modulo 32, so 33 and 0x21 both mean bit 1. Z
    // reports the bit as it was before any change, and the other flags are kept: BCHG on a zero
    // bit sets Z although the bit ends up as 1.
    run_reg_cases({
        {"BTST D1,D0 by 33 tests bit 1", {0x0300}, 0x2, 33, X | N | V | C, 0x2, X | N | V | C, 6},
        {"BCLR #31,D0 on a negative value", {0x0880, 0x001F}, 0x80000001, 0, N, 0x00000001, N, 14},
        {"BCHG #0x21,D0 inverts bit 1", {0x0840, 0x0021}, 0, 0, 0, 0x2, Z, 12},
        {"BCLR D1,D0 costs 10 for any bit", {0x0380}, 0xFFFFFFFF, 3, 0, 0xFFFFFFF7, 0, 10},
        {"BSET D1,D0", {0x03C0}, 0, 20, 0, 0x00100000, Z, 8},
        {"BTST D1,#imm tests the low byte", {0x033C, 0x0008}, 0, 3, Z, 0, 0, 8},
    });
}

TEST(M68kBits, MemoryBitsAreTakenModulo8) {
    {
        Cpu cpu;
        cpu.r.a[0] = 0x2000;
        // For a byte in memory 10 means bit 10 % 8 = 2, so the byte becomes 0x04.
        cpu.r.d[1] = 10;
        clear_log();
        enable_log(true);
        EXPECT_EQ(cpu.run({0x03D0}), 12);  // BSET D1,(A0)
        enable_log(false);
        EXPECT_EQ(peek_byte(0x2000), 0x04);
        EXPECT_EQ(cpu.ccr(), Z);
        // An ASSERT, because the checks below index the third entry of the log.
        ASSERT_EQ(log().size(), 3u);  // opcode fetch, byte read, byte write
        EXPECT_EQ(log()[2].kind, BusAccess::Write);
        EXPECT_EQ(log()[2].address, 0x2000u);
    }
    {
        Cpu cpu;
        cpu.r.a[1] = 0x2000;
        poke_byte(0x2000, 0x02);
        // Bit 9 % 8 = 1 is set in 0x02, so Z ends clear and the byte becomes 0.
        EXPECT_EQ(cpu.run({0x0851, 0x0009}), 16);  // BCHG #9,(A1)
        EXPECT_EQ(peek_byte(0x2000), 0x00);
        EXPECT_EQ(cpu.ccr(), 0u);
    }
    {
        // BTST #3,(d16,PC) with displacement 0 tests the byte at the instruction
        // + 4, the displacement word's own high byte (0x00); the bytes around it
        // have bit 3 set. Only the low 3 bits of the bit-number word count.
        Cpu cpu;
        poke_byte(kCode + 6, 0xFF);
        EXPECT_EQ(cpu.run({0x083A, 0x0F03, 0x0000}), 16);
        EXPECT_EQ(cpu.ccr(), Z);
        EXPECT_EQ(cpu.r.pc, kCode + 6);
    }
    {
        Cpu cpu;
        cpu.r.a[6] = 0x2000;
        // D0 is 0, so bit 0 is set. The two runs differ only in the register: a byte step is 2 for
        // A7, which keeps the stack even, and 1 for A6.
        EXPECT_EQ(cpu.run({0x01DF}), 12);  // BSET D0,(A7)+
        EXPECT_EQ(cpu.r.ssp, 0x8002u);
        EXPECT_EQ(cpu.run({0x01DE}), 12);  // BSET D0,(A6)+
        EXPECT_EQ(cpu.r.a[6], 0x2001u);
    }
}

}  // namespace
