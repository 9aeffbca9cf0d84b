// The flag arithmetic of the integer instructions against plain references:
// signed and unsigned wide arithmetic for add, subtract and negate, decimal
// arithmetic for the BCD instructions (valid digits), 64-bit division.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Emulator/tavril/m68k/m68k_alu.h"

namespace {

namespace alu = m68k_alu;

struct Flags {
    bool n, z, v, c;
};

// Turns the flag words into booleans. N and V live in bit 7 and C in bit 8, so a carry word of
// 0xFF means no carry and 0x100 means carry. Z is stored inverted: it is set when the whole nz
// word is zero.
Flags flags_of(const alu::Result& r) { return {(r.n & 0x80) != 0, r.nz == 0, (r.v & 0x80) != 0, (r.c & 0x100) != 0}; }

// Reads the low size bytes as two's complement; v must have no bits above that size. For size 1,
// 0x80 becomes 128 - 256 = -128 and 0x7F stays 127. The 64-bit type is needed because size 4
// subtracts 1 << 32.
int64_t signed_of(uint32_t v, int size) {
    const int bits = size * 8;
    const int64_t x = v;
    return (x & (int64_t{1} << (bits - 1))) ? x - (int64_t{1} << bits) : x;
}

// Every byte pair exhaustively, and a grid of word and long values.
template <int Size> void check_add_sub() {
    const int bits = Size * 8;
    // Held in 64 bits because the long case needs 2^32, which does not fit a uint32_t. The mask
    // below is then 0xFFFFFFFF.
    const uint64_t modulus = uint64_t{1} << bits;
    const uint32_t mask = static_cast<uint32_t>(modulus - 1);
    std::vector<uint32_t> values;
    if (Size == 1) {
        for (uint32_t v = 0; v < 256; ++v) values.push_back(v);
    } else {
        // The grid sits around the places where flags change: zero, the sign boundary and the
        // largest value. For words that includes 0x7FFF, 0x8000, 0x8001 and 0xFFFF. Ten values
        // give 200 combinations of s, d and x, against 131072 for bytes.
        const uint32_t top = 1u << (bits - 1);
        for (uint32_t v : {0u, 1u, 2u, top - 1, top, top + 1, mask - 1, mask, 0x1234u & mask, 0x89ABCDEFu & mask})
            values.push_back(v);
    }
    for (uint32_t s : values) {
        for (uint32_t d : values) {
            for (uint32_t x = 0; x < 2; ++x) {
                // Addition.
                const uint64_t sum = uint64_t{d} + s + x;
                // The exact signed sum decides V: overflow means that the truncated result, read
                // as signed, differs from it. For bytes 0x7F + 1 the sum is 128 but 0x80 reads as
                // -128, so V is expected.
                const int64_t ssum = signed_of(d, Size) + signed_of(s, Size) + x;
                const uint32_t r = static_cast<uint32_t>(sum) & mask;
                const Flags fa = flags_of(alu::add<Size>(s, d, x));
                EXPECT_EQ(alu::add<Size>(s, d, x).value, r);
                EXPECT_EQ(fa.c, sum >= modulus) << s << "+" << d;
                EXPECT_EQ(fa.v, signed_of(r, Size) != ssum) << s << "+" << d;
                EXPECT_EQ(fa.n, signed_of(r, Size) < 0);
                EXPECT_EQ(fa.z, r == 0);
                // Subtraction.
                const int64_t diff = int64_t{d} - s - x;
                const int64_t sdiff = signed_of(d, Size) - signed_of(s, Size) - x;
                const uint32_t q = static_cast<uint32_t>(diff) & mask;
                // The source comes first and the destination second, so this is d - s - x. A
                // negative diff is a borrow: 0 - 1 gives -1, result 0xFF for a byte, with C set.
                const Flags fs = flags_of(alu::sub<Size>(s, d, x));
                EXPECT_EQ(alu::sub<Size>(s, d, x).value, q);
                EXPECT_EQ(fs.c, diff < 0) << d << "-" << s;
                EXPECT_EQ(fs.v, signed_of(q, Size) != sdiff) << d << "-" << s;
                EXPECT_EQ(fs.n, signed_of(q, Size) < 0);
                EXPECT_EQ(fs.z, q == 0);
            }
        }
        // Negation of s.
        for (uint32_t x = 0; x < 2; ++x) {
            const int64_t neg = -int64_t{s} - x;
            const uint32_t r = static_cast<uint32_t>(neg) & mask;
            const Flags fn = flags_of(alu::neg<Size>(s, x));
            EXPECT_EQ(alu::neg<Size>(s, x).value, r);
            EXPECT_EQ(fn.c, neg < 0);
            // For byte 0x80 with x = 0 the exact result is 128 but the byte reads -128, so V is
            // set. With x = 1 both are 127 and V is clear.
            EXPECT_EQ(fn.v, signed_of(r, Size) != -signed_of(s, Size) - x);
        }
    }
}

TEST(M68kAluRules, AddSubtractNegateByte) { check_add_sub<1>(); }
TEST(M68kAluRules, AddSubtractNegateWord) { check_add_sub<2>(); }
TEST(M68kAluRules, AddSubtractNegateLong) { check_add_sub<4>(); }

// Packs two decimal digits into a byte, 45 into 0x45. It holds for 0 to 99, so callers reduce
// their results modulo 100 first.
uint32_t bcd(int n) { return static_cast<uint32_t>((n / 10) * 16 + n % 10); }

TEST(M68kAluRules, DecimalArithmeticOnValidDigits) {
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 100; ++b) {
            for (uint32_t x = 0; x < 2; ++x) {
                const int sum = a + b + static_cast<int>(x);
                const alu::BcdResult add = alu::abcd(bcd(b), bcd(a), x);
                EXPECT_EQ(add.value, bcd(sum % 100)) << a << "+" << b << "+" << x;
                EXPECT_EQ(add.c != 0, sum >= 100) << a << "+" << b << "+" << x;

                const int diff = a - b - static_cast<int>(x);
                const alu::BcdResult sub = alu::sbcd(bcd(b), bcd(a), x);
                // The difference can go down to 0 - 99 - 1 = -100; adding 100 before the remainder
                // keeps it from being negative. That case gives 0x00 with a borrow.
                EXPECT_EQ(sub.value, bcd((diff + 100) % 100)) << a << "-" << b << "-" << x;
                EXPECT_EQ(sub.c != 0, diff < 0) << a << "-" << b << "-" << x;
            }
        }
        for (uint32_t x = 0; x < 2; ++x) {
            const int neg = -a - static_cast<int>(x);
            const alu::BcdResult r = alu::nbcd(bcd(a), x);
            EXPECT_EQ(r.value, bcd((neg + 100) % 100)) << "-" << a << "-" << x;
            EXPECT_EQ(r.c != 0, neg < 0) << "-" << a << "-" << x;
            // A write is expected except for 0 with X clear. With 99 and X set the result byte is
            // also 0, but neg is -100, so the write still has to happen.
            EXPECT_EQ(r.write, neg != 0);
        }
    }
}

TEST(M68kAluRules, DivisionAgainstWideArithmetic) {
    const uint32_t dividends[] = {0, 1, 7, 100, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                  0xFFFFFFF9, 0x12345678, 0xFFFF8000, 0x00008000, 0xFFFE0001};
    // Zero must stay out of this list, since the reference divides by these values directly. The
    // signed half reads the same words as int16_t, so 0xFFFF is -1 and 0x8000 is -32768.
    const uint32_t divisors[] = {1, 2, 3, 7, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF, 0x1234};
    for (uint32_t dd : dividends) {
        for (uint32_t dv : divisors) {
            const uint64_t uq = dd / dv, ur = dd % dv;
            const alu::DivResult u = alu::divu(dd, dv);
            EXPECT_EQ(u.overflow, uq > 0xFFFF) << dd << "/" << dv;
            if (!u.overflow) {
                EXPECT_EQ(u.value, static_cast<uint32_t>((ur << 16) | uq));
            }

            // Widening to 64 bits lets 0x80000000 / -1 be computed as 2147483648 instead of
            // overflowing the host's division; the test then expects the overflow flag.
            const int64_t a = static_cast<int32_t>(dd), b = static_cast<int16_t>(dv);
            const int64_t sq = a / b, sr = a % b;
            const alu::DivResult s = alu::divs(dd, dv);
            EXPECT_EQ(s.overflow, sq < -32768 || sq > 32767) << dd << "/" << dv;
            if (!s.overflow) {
                // C++ truncates toward zero and gives the remainder the dividend's sign: -7 / 2 is
                // -3 remainder -1, packed as 0xFFFFFFFD. Without the masks a negative quotient
                // would overwrite the remainder half.
                EXPECT_EQ(s.value, ((static_cast<uint32_t>(sr) & 0xFFFF) << 16) | (static_cast<uint32_t>(sq) & 0xFFFF));
                EXPECT_EQ((s.n & 0x80) != 0, sq < 0);
                EXPECT_EQ(s.nz == 0, sq == 0);
            }
        }
    }
}

}  // namespace
