// The flag tables against a direct computation of every 8-bit add and
// subtract, and the table values the core relies on.

#include <gtest/gtest.h>

#include "tests/Emulator/tavril/z80/z80_test_board.h"

namespace {

// Checks the core's lookup tables against flags worked out from the operands. The add and subtract
// tables are indexed by carry in (bit 16), the accumulator before (bits 8-15) and the result (bits
// 0-7); the operand is implied by those three. direct_add and direct_sub serve as the reference
// for them, the INC and DEC tables are then compared with the add and subtract tables, and the DAA
// test feeds flags from those same tables into z80_daa_table. SetUp resets the core before any
// table is read.
class Z80FlagTables : public ::testing::Test {
 protected:
  void SetUp() override { z80_reset(); }
};

// Textbook flags of a + x + c and a - x - c, from the operands.
uint8_t direct_add(int a, int x, int c) {
  const int sum = a + x + c;
  const int r = sum & 0xFF;
  // Overflow comes from the signed sum, kept in an int so that it cannot wrap: 0x7F + 1 gives 128,
  // above 127, so P/V is set along with S and H, 0x94 in all.
  const int sr = static_cast<int8_t>(a) + static_cast<int8_t>(x) + c;
  uint8_t f = 0;
  if (r & 0x80) f |= Z80_SF;
  if (r == 0) f |= Z80_ZF;
  if ((a & 0x0F) + (x & 0x0F) + c > 0x0F) f |= Z80_HF;
  if (sr < -128 || sr > 127) f |= Z80_PF;
  if (sum > 0xFF) f |= Z80_CF;
  return f;
}

uint8_t direct_sub(int a, int x, int c) {
  // The difference stays negative on a borrow, which is what the C test needs. Masking wraps it
  // for S and Z: 0x00 - 1 is -1, the result 0xFF and the flags 0x93.
  const int diff = a - x - c;
  const int r = diff & 0xFF;
  const int sr = static_cast<int8_t>(a) - static_cast<int8_t>(x) - c;
  uint8_t f = Z80_NF;
  if (r & 0x80) f |= Z80_SF;
  if (r == 0) f |= Z80_ZF;
  if ((a & 0x0F) - (x & 0x0F) - c < 0) f |= Z80_HF;
  if (sr < -128 || sr > 127) f |= Z80_PF;
  if (diff < 0) f |= Z80_CF;
  return f;
}

TEST_F(Z80FlagTables, EveryAddAndSubtractMatchesTheDirectComputation) {
  int mismatches = 0;
  for (int c = 0; c < 2; ++c) {
    for (int a = 0; a < 256; ++a) {
      for (int x = 0; x < 256; ++x) {
        // The tables are looked up by result, not by operand, so the result has to be formed
        // first, carry included.
        const int add_r = (a + x + c) & 0xFF, sub_r = (a - x - c) & 0xFF;
        const uint8_t add = z80_flags_add[(c << 16) | (a << 8) | add_r];
        const uint8_t sub = z80_flags_sub[(c << 16) | (a << 8) | sub_r];
        // The counter goes up on every difference, while the message is printed for the first ten,
        // so a broken table does not flood the log. Add and subtract share the count.
        if (add != direct_add(a, x, c) && ++mismatches <= 10)
          ADD_FAILURE() << "add a=" << a << " x=" << x << " c=" << c << ": " << int(add) << " vs "
                        << int(direct_add(a, x, c));
        if (sub != direct_sub(a, x, c) && ++mismatches <= 10)
          ADD_FAILURE() << "sub a=" << a << " x=" << x << " c=" << c << ": " << int(sub) << " vs "
                        << int(direct_sub(a, x, c));
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Z80FlagTables, IncrementDecrementAndParityTablesMatchTheDirectComputation) {
  for (int v = 0; v < 256; ++v) {
    int ones = 0;
    for (int b = 0; b < 8; ++b) ones += (v >> b) & 1;
    const uint8_t sz = static_cast<uint8_t>((v & 0x80) | (v == 0 ? Z80_ZF : 0));
    EXPECT_EQ(z80_flags_sz[v], sz) << v;
    // P/V is set for an even number of ones: 0x03 has two and gets it, 0x07 has three and does
    // not.
    EXPECT_EQ(z80_flags_szp[v], sz | ((ones & 1) ? 0 : Z80_PF)) << v;
    // INC / DEC of the value before: the add and subtract tables with x = 1.
    const int before_inc = (v - 1) & 0xFF, before_dec = (v + 1) & 0xFF;
    // C is masked off because INC and DEC leave the carry as it was. Going from 0xFF to 0x00 gives
    // 0x51 in the add table and 0x50 here.
    EXPECT_EQ(z80_flags_inc[v], z80_flags_add[(before_inc << 8) | v] & ~Z80_CF) << v;
    EXPECT_EQ(z80_flags_dec[v], z80_flags_sub[(before_dec << 8) | v] & ~Z80_CF) << v;
  }
}

TEST_F(Z80FlagTables, KnownEntries) {
  EXPECT_EQ(z80_flags_add[(0x7F << 8) | 0x80], 0x94);
  // Carry in must be part of the index: 0xFF + 0xFF + 1 also ends in 0xFF, but with H and C,
  // whereas without carry in the same pair means that 0 was added.
  EXPECT_EQ(z80_flags_add[0x10000 | (0xFF << 8) | 0xFF], 0x91);
  EXPECT_EQ(z80_flags_sub[(0x00 << 8) | 0xFF], 0x93);
  EXPECT_EQ(z80_flags_sub[(0x80 << 8) | 0x7F], 0x16);
  EXPECT_EQ(z80_flags_inc[0x80], 0x94);
  EXPECT_EQ(z80_flags_inc[0x00], 0x50);
  EXPECT_EQ(z80_flags_dec[0x7F], 0x16);
  EXPECT_EQ(z80_flags_dec[0xFF], 0x92);
  EXPECT_EQ(z80_flags_szp[0x00], 0x44);
  EXPECT_EQ(z80_flags_szp[0x03], 0x04);
  EXPECT_EQ(z80_flags_szp[0x07], 0x00);
  // Here a zero entry sets P/V together with Z, and S appears for bit 7, as the BIT instruction
  // needs.
  EXPECT_EQ(z80_flags_sz_bit[0x80], 0x80);
  EXPECT_EQ(z80_flags_sz_bit[0x00], 0x44);
  EXPECT_EQ(z80_flags_sz_bit[0x01], 0x00);
}

TEST_F(Z80FlagTables, NoTableEntrySetsBits5Or3) {
  // A stray bit in a single entry survives the OR. The DAA table is left out, since its entries do
  // carry bit 3.
  uint8_t any = 0;
  for (int i = 0; i < 0x20000; ++i) any |= z80_flags_add[i] | z80_flags_sub[i];
  for (int v = 0; v < 256; ++v)
    any |= z80_flags_sz[v] | z80_flags_sz_bit[v] | z80_flags_szp[v] | z80_flags_inc[v] | z80_flags_dec[v];
  EXPECT_EQ(any & (Z80_YF | Z80_XF), 0);
}

TEST_F(Z80FlagTables, DaaEntries) {
  // A = 0x9A after an addition: corrected to 0x00 with Z, H, P/V and C.
  EXPECT_EQ(z80_daa_table[0x9A], 0x0055);
  // A = 0x0F after a subtraction with a half borrow: 0x09, bit 3, P/V and N.
  EXPECT_EQ(z80_daa_table[0x0F | (1 << 9) | (1 << 10)], 0x090E);
}

TEST_F(Z80FlagTables, DaaMakesBcdSumsAndDifferences) {
  // Every pair of BCD bytes: ADD / SUB then DAA gives the decimal result and
  // the decimal carry.
  for (int x = 0; x < 100; ++x) {
    for (int y = 0; y < 100; ++y) {
      const int bx = ((x / 10) << 4) | (x % 10), by = ((y / 10) << 4) | (y % 10);
      const int sum = (bx + by) & 0xFF;
      const uint8_t fs = z80_flags_add[(bx << 8) | sum];
      // The shifts move C from bit 0 to bit 8, H from bit 4 to bit 9 and N from bit 1 to bit 10 of
      // the index. For 38 + 45 the binary sum is 0x7D, and DAA adds 6 to make 0x83.
      const uint16_t ds =
          z80_daa_table[sum | ((fs & Z80_CF) << 8) | ((fs & Z80_HF) << 5) | ((fs & Z80_NF) << 9)];
      const int s = (x + y) % 100;
      EXPECT_EQ(ds >> 8, ((s / 10) << 4) | (s % 10)) << x << "+" << y;
      EXPECT_EQ((ds & Z80_CF) != 0, x + y >= 100) << x << "+" << y;
      const int diff = (bx - by) & 0xFF;
      const uint8_t fd = z80_flags_sub[(bx << 8) | diff];
      const uint16_t dd =
          z80_daa_table[diff | ((fd & Z80_CF) << 8) | ((fd & Z80_HF) << 5) | ((fd & Z80_NF) << 9)];
      // Adding 100 keeps the remainder from going negative: 3 - 5 becomes 98 with a borrow, just
      // as 0xFE is corrected by 0x66 to 0x98.
      const int d = (x - y + 100) % 100;
      EXPECT_EQ(dd >> 8, ((d / 10) << 4) | (d % 10)) << x << "-" << y;
      EXPECT_EQ((dd & Z80_CF) != 0, x < y) << x << "-" << y;
    }
  }
}

TEST_F(Z80FlagTables, RebuildingKeepsTheLargeTables) {
  // Addresses are compared, not contents: a second reset must leave the tables where they are.
  const uint8_t *add = z80_flags_add, *sub = z80_flags_sub;
  z80_reset();
  EXPECT_EQ(add, z80_flags_add);
  EXPECT_EQ(sub, z80_flags_sub);
}

}  // namespace
