// The shift and rotate results for every count from 0 to 63 against a
// reference that moves the operand one position at a time, as the chip does.
#include <gtest/gtest.h>

#include <cstdint>

#include "Emulator/tavril/m68k/m68k_shift_ops.h"

namespace {

using namespace m68k_shift_ops;

// Flags are plain 0 or 1 here, unlike the bit positions used in ShiftResult, so the comparison has
// to shift those down first.
struct Reference {
    uint32_t value;
    uint32_t c;  // 0 or 1
    uint32_t x;  // 0 or 1, after the instruction
    uint32_t v;  // 0 or 1
};

// Moves one bit per pass, so the flags follow from the last bit out and no special case is needed
// for counts beyond the operand's width.
template <int K, bool Left, int Size> Reference step_by_step(uint32_t operand, uint32_t count, uint32_t x) {
    const uint32_t w = Size * 8;
    // A long needs its own branch because shifting a 32-bit value by 32 is undefined in C++.
    const uint32_t mask = Size == 4 ? 0xFFFFFFFFu : (1u << w) - 1;
    const uint32_t top = 1u << (w - 1);
    uint32_t v = operand & mask;
    uint32_t c = K == kRox ? x : 0;  // a count of 0: C = X for ROX, else 0
    uint32_t overflow = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (Left) {
            const uint32_t out = (v & top) ? 1 : 0;
            uint32_t in = 0;
            if (K == kRo) in = out;
            if (K == kRox) in = x;
            v = ((v << 1) | in) & mask;
            // Overflow is sticky: one change of sign during the shift is enough. Byte 0x40 shifted
            // left by 2 goes to 0x80 and then 0x00; the sign ends as it began, yet V is 1.
            if (K == kAs && ((v & top) ? 1u : 0u) != out) overflow = 1;
            c = out;
        } else {
            const uint32_t out = v & 1;
            uint32_t in = 0;
            // Feeding the sign bit back in keeps the sign: byte 0x80 becomes 0xC0, then 0xE0.
            if (K == kAs) in = v & top;
            if (K == kRo) in = out ? top : 0;
            if (K == kRox) in = x ? top : 0;
            v = (v >> 1) | in;
            c = out;
        }
        // X must be updated on each pass, since the next one rotates it in. Byte 0x80 rotated left
        // by 2 with X = 0 gives 0x00 with X = 1, then 0x01 with X = 0.
        if (K == kRox) x = c;
    }
    // X follows C for the shifts and ROX when the count is not 0; RO leaves it.
    if (count != 0 && K != kRo && K != kRox) x = c;
    return {v, c, x, overflow};
}

// Counts stop at 63 because the 68000 takes a register count modulo 64. Both values of X are tried
// for every count, as X feeds ROX and must survive where it is not changed.
template <int K, bool Left, int Size> void check_all_counts(const char* name) {
    // The list has the top bit of each size and its neighbours; bits above the tested size are
    // masked off.
    const uint32_t operands[] = {0x00000000, 0xFFFFFFFF, 0x80000000, 0x00000001, 0x40000000, 0xC0000003,
                                 0x12345678, 0x87654321, 0x00008000, 0x00007FFF, 0x000000FF, 0x00000080,
                                 0x7FFFFFFF, 0x55555555, 0xAAAAAAAA, 0x0000C001};
    for (uint32_t operand : operands) {
        for (uint32_t count = 0; count < 64; ++count) {
            for (uint32_t x = 0; x < 2; ++x) {
                const uint32_t mask = Size == 4 ? 0xFFFFFFFFu : (1u << (Size * 8)) - 1;
                const Reference want = step_by_step<K, Left, Size>(operand, count, x);
                const ShiftResult got = shift<K, Left, Size>(operand & mask, count, x);
                // When the operation reports X as unchanged, the incoming value stands; otherwise
                // X equals the carry in bit 8.
                const uint32_t got_x = got.x_changed ? (got.c >> 8) & 1 : x;
                // A failed ASSERT leaves only this function, so the remaining sizes are still
                // checked.
                ASSERT_EQ(got.value, want.value) << name << Size << " " << std::hex << operand << " by " << std::dec << count << " x " << x;
                ASSERT_EQ((got.c >> 8) & 1, want.c) << name << Size << " C, " << std::hex << operand << " by " << std::dec << count << " x " << x;
                ASSERT_EQ(got_x, want.x) << name << Size << " X, " << std::hex << operand << " by " << std::dec << count << " x " << x;
                ASSERT_EQ((got.v >> 7) & 1, want.v) << name << Size << " V, " << std::hex << operand << " by " << std::dec << count << " x " << x;
            }
        }
    }
}

template <int K, bool Left> void check_sizes(const char* name) {
    check_all_counts<K, Left, 1>(name);
    check_all_counts<K, Left, 2>(name);
    check_all_counts<K, Left, 4>(name);
}

TEST(M68kShiftRules, ArithmeticShifts) {
    check_sizes<kAs, true>("ASL.");
    check_sizes<kAs, false>("ASR.");
}

TEST(M68kShiftRules, LogicalShifts) {
    check_sizes<kLs, true>("LSL.");
    check_sizes<kLs, false>("LSR.");
}

// Here X must come back as it went in, for every count.
TEST(M68kShiftRules, Rotates) {
    check_sizes<kRo, true>("ROL.");
    check_sizes<kRo, false>("ROR.");
}

TEST(M68kShiftRules, RotatesThroughX) {
    check_sizes<kRox, true>("ROXL.");
    check_sizes<kRox, false>("ROXR.");
}

// Entry n has its top n bits set, so entry 3 of the byte table is 0xE0. From the operand's width
// up to 64 the entries stay full.
TEST(M68kShiftRules, MaskTables) {
    EXPECT_EQ(m68k_shift_mask8[0], 0x00);
    EXPECT_EQ(m68k_shift_mask8[3], 0xE0);
    EXPECT_EQ(m68k_shift_mask16[3], 0xE000);
    EXPECT_EQ(m68k_shift_mask32[3], 0xE0000000u);
    for (int n = 8; n <= 64; ++n) EXPECT_EQ(m68k_shift_mask8[n], 0xFF) << n;
    for (int n = 16; n <= 64; ++n) EXPECT_EQ(m68k_shift_mask16[n], 0xFFFF) << n;
    for (int n = 32; n <= 64; ++n) EXPECT_EQ(m68k_shift_mask32[n], 0xFFFFFFFFu) << n;
    EXPECT_EQ(m68k_shift_mask32[31], 0xFFFFFFFEu);
}

}  // namespace
