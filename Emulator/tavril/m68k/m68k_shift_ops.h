// Results and flags of the shifts and rotates, as pure functions.
//
// Every count from 0 to 63 is handled without a host shift of the operand's
// width or more; the rotates through X work on a 64-bit value.
#pragma once

#include <cstdint>

#include "Emulator/tavril/m68k/m68k_shift_masks.h"

namespace m68k_shift_ops {

// The two-bit kind field of the opcode.
enum Kind { kAs = 0, kLs = 1, kRox = 2, kRo = 3 };

struct ShiftResult {
    uint32_t value;   // the result, truncated to the operand size
    uint32_t c;       // 0x100 when C is set
    uint32_t v;       // 0x80 when V is set
    bool x_changed;   // X receives c
};

template <int Size> inline uint32_t top_mask(uint32_t n) {
    if constexpr (Size == 1) return m68k_shift_mask8[n];
    else if constexpr (Size == 2) return m68k_shift_mask16[n];
    else return m68k_shift_mask32[n];
}

// Shifts or rotates operand (zero-extended, of Size bytes) by count (0-63);
// x is the extend bit (0 or 1).
template <int K, bool Left, int Size>
inline ShiftResult shift(uint32_t operand, uint32_t count, uint32_t x) {
    constexpr uint32_t w = Size * 8;
    constexpr uint32_t m = Size == 4 ? 0xFFFFFFFFu : (1u << w) - 1;
    const uint32_t v = operand & m;
    const uint32_t sign = (v >> (w - 1)) & 1;
    if (count == 0) {
        if constexpr (K == kRox) return ShiftResult{v, x << 8, 0, false};
        else return ShiftResult{v, 0, 0, false};
    }
    if constexpr (K == kAs && !Left) {
        if (count >= w) return ShiftResult{sign ? m : 0, sign << 8, 0, true};
        uint32_t r = v >> count;
        if (sign) r |= top_mask<Size>(count);
        return ShiftResult{r, ((v >> (count - 1)) & 1) << 8, 0, true};
    } else if constexpr (K == kAs && Left) {
        const uint32_t ov = v != 0 ? 0x80 : 0;
        if (count > w) return ShiftResult{0, 0, ov, true};
        if (count == w) return ShiftResult{0, (v & 1) << 8, ov, true};
        const uint32_t r = (v << count) & m;
        const uint32_t top = top_mask<Size>(count + 1);
        const uint32_t bits = v & top;
        const uint32_t vf = (bits != 0 && bits != top) ? 0x80 : 0;
        return ShiftResult{r, ((v >> (w - count)) & 1) << 8, vf, true};
    } else if constexpr (K == kLs && !Left) {
        if (count > w) return ShiftResult{0, 0, 0, true};
        if (count == w) return ShiftResult{0, sign << 8, 0, true};
        return ShiftResult{v >> count, ((v >> (count - 1)) & 1) << 8, 0, true};
    } else if constexpr (K == kLs && Left) {
        if (count > w) return ShiftResult{0, 0, 0, true};
        if (count == w) return ShiftResult{0, (v & 1) << 8, 0, true};
        return ShiftResult{(v << count) & m, ((v >> (w - count)) & 1) << 8, 0, true};
    } else if constexpr (K == kRo) {
        const uint32_t r = count % w;
        const uint32_t res = r == 0 ? v
                             : Left ? ((v << r) | (v >> (w - r))) & m
                                    : ((v >> r) | (v << (w - r))) & m;
        const uint32_t c = Left ? (res & 1) : (res >> (w - 1)) & 1;
        return ShiftResult{res, c << 8, 0, false};
    } else {
        static_assert(K == kRox, "unknown kind");
        const uint32_t r = count % (w + 1);
        if (r == 0) return ShiftResult{v, x << 8, 0, true};
        // Rotate the (w+1)-bit value X:operand; right by r is left by w+1-r.
        const uint32_t left = Left ? r : w + 1 - r;
        const uint64_t full = (uint64_t{x & 1} << w) | v;
        const uint64_t fmask = (uint64_t{1} << (w + 1)) - 1;
        const uint64_t rot = ((full << left) | (full >> (w + 1 - left))) & fmask;
        const uint32_t nx = static_cast<uint32_t>(rot >> w) & 1;
        return ShiftResult{static_cast<uint32_t>(rot) & m, nx << 8, 0, true};
    }
}

}  // namespace m68k_shift_ops
