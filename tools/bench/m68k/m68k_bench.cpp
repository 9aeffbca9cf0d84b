// Speed of the 68000 core on an instruction mix with no idle loop, reported
// as emulated cycles per second and as a multiple of a real 12 MHz chip.
//
// The program runs from a flat 16 MB memory behind the six bus functions, in
// slices of 768 cycles, the length of one scan line on the board.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Emulator/tavril/m68k/m68k.h"

namespace {

constexpr uint32_t kMemorySize = 1u << 24;
std::vector<uint8_t> g_memory(kMemorySize + 4, 0);

void load_program() {
    FILE* f = std::fopen(M68K_BENCH_PROGRAM, "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", M68K_BENCH_PROGRAM);
        std::exit(1);
    }
    const size_t n = std::fread(g_memory.data(), 1, kMemorySize, f);
    std::fclose(f);
    if (n == 0) std::exit(1);
}

}  // namespace

// Big-endian bytes, as the CPU sees them; addresses arrive masked to 24 bits.
uint32_t tavril_read_byte(uint32_t a) { return g_memory[a]; }
uint32_t tavril_read_word(uint32_t a) { return (uint32_t{g_memory[a]} << 8) | g_memory[a + 1]; }
uint32_t tavril_read_long(uint32_t a) {
    return (uint32_t{g_memory[a]} << 24) | (uint32_t{g_memory[a + 1]} << 16) | (uint32_t{g_memory[a + 2]} << 8) |
           g_memory[a + 3];
}
void tavril_write_byte(uint32_t a, uint32_t v) { g_memory[a] = static_cast<uint8_t>(v); }
void tavril_write_word(uint32_t a, uint32_t v) {
    g_memory[a] = static_cast<uint8_t>(v >> 8);
    g_memory[a + 1] = static_cast<uint8_t>(v);
}
void tavril_write_long(uint32_t a, uint32_t v) {
    g_memory[a] = static_cast<uint8_t>(v >> 24);
    g_memory[a + 1] = static_cast<uint8_t>(v >> 16);
    g_memory[a + 2] = static_cast<uint8_t>(v >> 8);
    g_memory[a + 3] = static_cast<uint8_t>(v);
}

static void BM_M68kInstructionMix(benchmark::State& state) {
    load_program();
    m68k_reset();
    int64_t cycles = 0;
    int32_t carry = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // One frame's worth of scan lines.
        for (int line = 0; line < 264; ++line) {
            const int32_t used = m68k_execute(768 - carry);
            carry = used - (768 - carry);
            cycles += used;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(m68k_state.regs[1]);
    const double rate = seconds > 0 ? static_cast<double>(cycles) / seconds : 0;
    state.counters["emulated_cycles_per_s"] = rate;
    state.counters["x_12MHz"] = rate / 12e6;
}
BENCHMARK(BM_M68kInstructionMix)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
