// Flag arithmetic of the integer instructions, as pure functions.
//
// Each function takes the operands zero-extended to 32 bits and returns the
// result together with the flag words in the core's unpacked form: N at bit 7
// of n, Z when nz is 0, V at bit 7 of v, C (and X) at bit 8 of c. All
// arithmetic is on unsigned 32-bit values, so it is defined for every input.
#pragma once

#include <cstdint>

namespace m68k_alu {

struct Result {
    uint32_t value;  // the result, truncated to the operand size
    uint32_t n;
    uint32_t nz;
    uint32_t v;
    uint32_t c;
};

template <int Size> constexpr uint32_t mask() {
    return Size == 1 ? 0xFFu : Size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}
template <int Size> constexpr int top() { return Size == 1 ? 0 : Size == 2 ? 8 : 24; }

// D + S + x (x is 0 or 1).
template <int Size> constexpr Result add(uint32_t s, uint32_t d, uint32_t x = 0) {
    const uint32_t r = d + s + x;
    Result f{};
    f.value = r & mask<Size>();
    f.n = r >> top<Size>();
    f.nz = r & mask<Size>();
    f.v = ((s ^ r) & (d ^ r)) >> top<Size>();
    if constexpr (Size == 4) f.c = ((s & d) | (~r & (s | d))) >> 23;
    else f.c = r >> top<Size>();
    return f;
}

// D - S - x; also the compare.
template <int Size> constexpr Result sub(uint32_t s, uint32_t d, uint32_t x = 0) {
    const uint32_t r = d - s - x;
    Result f{};
    f.value = r & mask<Size>();
    f.n = r >> top<Size>();
    f.nz = r & mask<Size>();
    f.v = ((s ^ d) & (r ^ d)) >> top<Size>();
    if constexpr (Size == 4) f.c = ((s & r) | (~d & (s | r))) >> 23;
    else f.c = r >> top<Size>();
    return f;
}

// 0 - D - x.
template <int Size> constexpr Result neg(uint32_t d, uint32_t x = 0) {
    const uint32_t r = 0u - d - x;
    Result f{};
    f.value = r & mask<Size>();
    f.n = r >> top<Size>();
    f.nz = r & mask<Size>();
    f.v = (d & r) >> top<Size>();
    if constexpr (Size == 4) f.c = (d | r) >> 23;
    else f.c = r >> top<Size>();
    return f;
}

// Flags of a logical result (AND, OR, EOR, NOT): V and C cleared.
template <int Size> constexpr Result logic(uint32_t r) {
    Result f{};
    f.value = r & mask<Size>();
    f.n = f.value >> top<Size>();
    f.nz = f.value;
    f.v = 0;
    f.c = 0;
    return f;
}

// Packed-decimal results. nz is the value to OR into the Z word.
struct BcdResult {
    uint32_t value;
    uint32_t n;
    uint32_t nz_or;
    uint32_t v;
    uint32_t c;  // also X
    bool write;  // false only for NBCD of 0 with X clear
};

constexpr BcdResult abcd(uint32_t s, uint32_t d, uint32_t x) {
    const int32_t sd = static_cast<int32_t>(d & 0xFF);
    const int32_t ss = static_cast<int32_t>(s & 0xFF);
    const int32_t lo = (sd & 0x0F) + (ss & 0x0F) + static_cast<int32_t>(x);
    int32_t r = lo > 9 ? lo + 6 : lo;
    r = r + (sd & 0xF0) + (ss & 0xF0);
    uint32_t c = 0;
    if (r > 0x99) {
        c = 0x100;
        r -= 0xA0;
    }
    const uint32_t ur = static_cast<uint32_t>(r);
    return BcdResult{ur & 0xFF, ur, ur & 0xFF, ~static_cast<uint32_t>(lo) & ur, c, true};
}

constexpr BcdResult sbcd(uint32_t s, uint32_t d, uint32_t x) {
    const int32_t sd = static_cast<int32_t>(d & 0xFF);
    const int32_t ss = static_cast<int32_t>(s & 0xFF);
    int32_t lo = (sd & 0x0F) - (ss & 0x0F) - static_cast<int32_t>(x);
    if (lo < 0 || lo > 9) lo -= 6;
    int32_t r = lo + (sd & 0xF0) - (ss & 0xF0);
    uint32_t c = 0;
    uint32_t n = 0;
    if (r < 0 || r > 0x99) {
        r += 0xA0;
        c = 0x100;
        n = 0x80;
    }
    const uint32_t ur = static_cast<uint32_t>(r) & 0xFF;
    return BcdResult{ur, n, ur, 0, c, true};
}

constexpr BcdResult nbcd(uint32_t d, uint32_t x) {
    const uint32_t r1 = (0x9Au - x - (d & 0xFF)) & 0xFF;
    if (r1 == 0x9A) return BcdResult{d & 0xFF, 0x9A, 0, 0, 0, false};
    uint32_t r = r1;
    if ((r1 & 0x0F) == 0x0A) r = (r1 & 0xF0) + 0x10;
    r &= 0xFF;
    return BcdResult{r, r, r, ~r1 & r, 0x100, true};
}

// Word division. Outcome of DIVU and DIVS for a non-zero divisor.
struct DivResult {
    bool overflow;
    uint32_t value;  // remainder in the upper word, quotient in the lower
    uint32_t n;
    uint32_t nz;
};

constexpr DivResult divu(uint32_t dividend, uint32_t divisor16) {
    const uint32_t divisor = divisor16 & 0xFFFF;
    const uint32_t q = dividend / divisor;
    const uint32_t rem = dividend % divisor;
    if (q > 0xFFFF) return DivResult{true, dividend, 0, 0};
    return DivResult{false, (rem << 16) | q, q >> 8, q};
}

constexpr DivResult divs(uint32_t dividend, uint32_t divisor16) {
    // 64-bit signed arithmetic keeps 0x80000000 / -1 defined.
    const int64_t a = static_cast<int32_t>(dividend);
    const int64_t b = static_cast<int16_t>(static_cast<uint16_t>(divisor16 & 0xFFFF));
    const int64_t q = a / b;
    const int64_t rem = a % b;
    if (q < -32768 || q > 32767) return DivResult{true, dividend, 0, 0};
    const uint32_t uq = static_cast<uint32_t>(q);
    const uint32_t ur = static_cast<uint32_t>(rem);
    // N from bit 15 of the 16-bit quotient: the quotient shifted with its sign kept.
    const uint32_t n = static_cast<uint32_t>(static_cast<int32_t>(q) >> 8);
    return DivResult{false, ((ur & 0xFFFF) << 16) | (uq & 0xFFFF), n, uq};
}

}  // namespace m68k_alu
