// State record, status register, accessors, execution loop, exceptions.
#include <gtest/gtest.h>

#include "Emulator/tavril/m68k/m68k.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

using namespace m68k_test;

TEST(M68kStatusRegister, UnusedBitsNeverReadBack) {
    ensure_tables();
    m68k_set_sr(0xFFFF);
    EXPECT_EQ(m68k_get_sr(), 0xA71Fu);
}

}  // namespace
