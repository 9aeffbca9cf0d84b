// Effective addressing: each case runs one instruction and compares the exact
// sequence of bus calls (extension fetches included) and the registers.
#include <ostream>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Emulator/tavril/m68k/m68k.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

using namespace m68k_test;

constexpr uint32_t kCode = 0x1000;
// Refers to the core's own global state, so a setup that writes through s, D() or A() changes the
// registers the next instruction uses.
Cpu68kState& s = m68k_state;

// The part of a logged bus call that the table compares; a case that also cares about PC during a
// call looks in the log from its check.
struct Access {
    BusAccess::Kind kind;
    uint8_t size;
    uint32_t address;
};
constexpr auto R = BusAccess::Read;
constexpr auto W = BusAccess::Write;

// One instruction with its surroundings. setup and check may be null, and the bus list must be
// complete and in order, because an extra or missing call fails the case.
struct EaCase {
    const char* name;
    std::vector<uint16_t> code;
    std::function<void()> setup;
    std::vector<Access> bus;  // after the opcode fetch
    std::function<void()> check;
};

// CTest lists a case by its name, not by its bytes.
void PrintTo(const EaCase& c, std::ostream* os) { *os << c.name; }

class M68kAddressing : public testing::TestWithParam<EaCase> {};

TEST_P(M68kAddressing, BusCallsAndRegisters) {
    const EaCase& c = GetParam();
    clear_memory();
    Registers r;
    r.ssp = 0x8000;
    r.pc = kCode;
    set_registers(r);
    load_words(kCode, c.code);
    // Runs after set_registers(), so a case can replace even PC or the stack pointer without being
    // overwritten.
    if (c.setup) c.setup();
    // Cleared after loading and setup, so the log holds just the calls made by the instruction.
    clear_log();
    enable_log(true);
    // A budget of 0 cycles still runs one instruction.
    m68k_execute(0);
    enable_log(false);
    // The extra call is the opcode fetch at index 0. This has to be an ASSERT, because the loop
    // indexes the log by the length of the expected list.
    ASSERT_EQ(log().size(), c.bus.size() + 1) << "bus calls";
    for (size_t i = 0; i < c.bus.size(); ++i) {
        const BusAccess& got = log()[i + 1];
        EXPECT_EQ(got.kind, c.bus[i].kind) << "call " << i;
        EXPECT_EQ(got.size, c.bus[i].size) << "call " << i;
        EXPECT_EQ(got.address, c.bus[i].address) << "call " << i << std::hex << " at " << got.address;
    }
    if (c.check) c.check();
}

uint32_t& D(int n) { return s.regs[n]; }
// Address registers follow the eight data registers, so A(7), the active stack pointer, is
// regs[15].
uint32_t& A(int n) { return s.regs[8 + n]; }

const EaCase kCases[] = {
    // Brief extension words.
    {"IndexWholeAddressRegister", {0x3033, 0x8FFE},  // MOVE.W (-2,A3,A0.L),D0
     [] {
         // The low byte 0xFE is a displacement of -2, so the operand is at 0x2000 + 0x10 - 2 =
         // 0x200E.
         A(3) = 0x2000;
         A(0) = 0x10;
     },
     {{R, 2, 0x1002}, {R, 2, 0x200E}}, nullptr},
    {"IndexBits10To8Ignored", {0x3033, 0x8FFE ^ 0x0700},
     [] {
         // The XOR turns 0x8FFE into 0x88FE, clearing bits 10 to 8; the address must come out the
         // same as in the case before.
         A(3) = 0x2000;
         A(0) = 0x10;
     },
     {{R, 2, 0x1002}, {R, 2, 0x200E}}, nullptr},
    {"IndexWordSignExtended", {0x3033, 0x0080},  // (-128,A3,D0.W), D0 = 0x18000
     [] {
         A(3) = 0x20000;
         // Only the low word 0x8000 is used as index, and it counts as -32768. With the
         // displacement of -128 that makes -32896, so the read is at 0x17F80; using all 32 bits
         // would land elsewhere.
         D(0) = 0x00018000;
     },
     {{R, 2, 0x1002}, {R, 2, 0x20000 - 32896}}, nullptr},
    // Steps of (An)+ and -(An).
    {"ByteFromPostincA7StepsBy2", {0x101F}, [] { A(7) = 0x3000; }, {{R, 1, 0x3000}},
     [] { EXPECT_EQ(A(7), 0x3002u); }},
    {"ByteFromPostincA3StepsBy1", {0x101B}, [] { A(3) = 0x3000; }, {{R, 1, 0x3000}},
     [] { EXPECT_EQ(A(3), 0x3001u); }},
    {"WordFromPostincA7StepsBy2", {0x301F}, [] { A(7) = 0x3000; }, {{R, 2, 0x3000}},
     [] { EXPECT_EQ(A(7), 0x3002u); }},
    {"LongFromPostincA3StepsBy4", {0x201B}, [] { A(3) = 0x3000; }, {{R, 4, 0x3000}},
     [] { EXPECT_EQ(A(3), 0x3004u); }},
    {"ByteFromPredecA7StepsBy2", {0x1027}, [] { A(7) = 0x3000; }, {{R, 1, 0x2FFE}},
     [] { EXPECT_EQ(A(7), 0x2FFEu); }},
    {"ByteFromPredecA2StepsBy1", {0x1022}, [] { A(2) = 0x3000; }, {{R, 1, 0x2FFF}},
     [] { EXPECT_EQ(A(2), 0x2FFFu); }},
    {"LongFromPredecA7StepsBy4", {0x2027}, [] { A(7) = 0x3000; }, {{R, 4, 0x2FFC}}, nullptr},
    // PC-relative forms count from the extension word.
    {"PcDisplacement", {0x303A, 0x0010}, nullptr, {{R, 2, 0x1002}, {R, 2, 0x1012}}, nullptr},
    {"PcIndex", {0x303B, 0x1004}, [] { D(1) = 0x100; }, {{R, 2, 0x1002}, {R, 2, 0x1106}}, nullptr},
    // Masking: registers keep 32 bits, the bus sees 24.
    {"AddressRegisterMaskedOnTheBusOnly", {0x3010}, [] { A(0) = 0x12345678; },
     {{R, 2, 0x345678}}, [] { EXPECT_EQ(A(0), 0x12345678u); }},
    {"LeaKeepsTheUnmaskedSum", {0x43E8, 0x0010}, [] { A(0) = 0x12345678; }, {{R, 2, 0x1002}},
     [] { EXPECT_EQ(A(1), 0x12345688u); }},
    {"AbsoluteWordSignExtends", {0x3038, 0x8000}, nullptr, {{R, 2, 0x1002}, {R, 2, 0xFF8000}}, nullptr},
    {"AbsoluteLongIsOneLongFetch", {0x3039, 0x0012, 0x3456}, nullptr, {{R, 4, 0x1002}, {R, 2, 0x123456}},
     nullptr},
    {"PostincrementWrapsAt32Bits", {0x2018}, [] { A(0) = 0xFFFFFFFE; }, {{R, 4, 0xFFFFFE}},
     [] { EXPECT_EQ(A(0), 2u); }},
    {"ExtensionFetchesAreMasked", {0x303A, 0x0010}, [] { s.pc = 0xAB001000; },
     {{R, 2, 0x001002}, {R, 2, 0x001012}}, [] { EXPECT_EQ(s.pc, 0xAB001004u); }},
    // Immediates.
    {"ByteImmediateUsesTheLowByte", {0x103C, 0xAB12}, nullptr, {{R, 2, 0x1002}},
     [] { EXPECT_EQ(D(0) & 0xFF, 0x12u); }},
    {"LongImmediateIsOneLongFetch", {0x203C, 0x1234, 0x5678}, nullptr, {{R, 4, 0x1002}},
     [] { EXPECT_EQ(D(0), 0x12345678u); }},
    // Order of work.
    {"MoveSourceThenDestinationExtensions", {0x33E8, 0x0004, 0x0000, 0x3000},  // MOVE.W (4,A0),($3000).L
     [] { A(0) = 0x2000; }, {{R, 2, 0x1002}, {R, 2, 0x2004}, {R, 4, 0x1004}, {W, 2, 0x3000}},
     [] {
         // During the source read PC points at the destination's first extension word.
         EXPECT_EQ(log()[2].pc, kCode + 4);
     }},
    {"MoveIndexRegisterReadAfterTheSourceIncrement", {0x1398, 0x8800},  // MOVE.B (A0)+,(0,A1,A0.L)
     [] {
         // The source read steps A0 to 0x2001 before the destination uses it as index, giving
         // 0x3000 + 0x2001 = 0x5001. An address worked out too early would be 0x5000.
         A(0) = 0x2000;
         A(1) = 0x3000;
     },
     {{R, 1, 0x2000}, {R, 2, 0x1002}, {W, 1, 0x5001}}, nullptr},
    {"MovemListWordBeforeTheEaExtension", {0x4CA8, 0x0003, 0x0010},  // MOVEM.W (16,A0),D0-D1
     [] { A(0) = 0x2000; }, {{R, 2, 0x1002}, {R, 2, 0x1004}, {R, 2, 0x2010}, {R, 2, 0x2012}}, nullptr},
    {"MoveToMemoryWritesWithoutReading", {0x3080}, [] { A(0) = 0x2000; }, {{W, 2, 0x2000}}, nullptr},
    {"TasReadsThenWritesTheSameAddressOnce", {0x4AE8, 0x0002}, [] { A(0) = 0x2000; },
     {{R, 2, 0x1002}, {R, 1, 0x2002}, {W, 1, 0x2002}}, nullptr},
    {"OddWordAddressRaisesNothing", {0x3010}, [] { A(0) = 0x2001; }, {{R, 2, 0x2001}},
     [] { EXPECT_EQ(s.pc, kCode + 2); }},
};

// GoogleTest builds test names from these strings, so a new case needs a unique name made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Forms, M68kAddressing, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EaCase>& i) { return std::string(i.param.name); });

}  // namespace
