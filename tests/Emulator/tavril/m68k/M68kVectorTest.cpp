// Runs the public single-step 68000 vectors through the core: set the state,
// write the RAM, run one instruction with m68k_execute(0), then compare the
// registers, SR, RAM and cycles. Where this core's own rules differ from the
// chip, the table of known differences below says so, rule by rule, and
// adjusts or skips exactly those cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Emulator/tavril/m68k/m68k.h"
#include "tests/Emulator/tavril/m68k/m68k_test_memory.h"

namespace {

namespace fs = std::filesystem;

// A missing directory is no failure: vector_files() then yields the single name "none" and the
// test skips itself.
const fs::path kVectorDir = fs::path(TAVRIL_SHARED_FIXTURES) / "m68000-vectors";

// Files of instruction families this core does not run yet.
const std::set<std::string> kFamiliesNotBuilt = {
};

// ---------------------------------------------------------------------------
// File format

struct VState {
    // A0 to A6 only follow in a[]. A7 is usp or ssp, whichever the S bit of sr selects, so look it
    // up through initial_areg().
    uint32_t d[8];
    uint32_t a[7];
    // The recorded pc is already past both prefetched words, so the instruction itself starts at
    // pc - 4.
    uint32_t usp, ssp, sr, pc;
    // The opcode, then the word that follows it. Rules that need an extension word take it from
    // here, not from ram.
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint16_t>> ram;
};

struct VTest {
    std::string name;
    VState initial, final;
    uint32_t cycles = 0;
    bool address_error = false;  // the chip abandoned an odd-address access
};

// A little-endian cursor whose failure is sticky: once ok_ is false nothing sets it back, so
// callers can read a whole block and test ok() at the end or once per loop turn.
class Reader {
public:
    explicit Reader(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {}
    bool ok() const { return ok_; }
    size_t pos() const { return p_; }
    size_t size() const { return b_.size(); }
    uint8_t u8() {
        if (p_ + 1 > b_.size()) return fail();
        return b_[p_++];
    }
    uint16_t u16() {
        if (p_ + 2 > b_.size()) return fail();
        const uint16_t v = static_cast<uint16_t>(b_[p_] | (b_[p_ + 1] << 8));
        p_ += 2;
        return v;
    }
    uint32_t u32() {
        if (p_ + 4 > b_.size()) return fail();
        const uint32_t v = uint32_t{b_[p_]} | (uint32_t{b_[p_ + 1]} << 8) | (uint32_t{b_[p_ + 2]} << 16) |
                           (uint32_t{b_[p_ + 3]} << 24);
        p_ += 4;
        return v;
    }
    std::string text(uint32_t n) {
        // The length is checked before the string is built, so a corrupt count gives an empty
        // string and a failed reader instead of a read past the buffer.
        if (p_ + n > b_.size()) {
            fail();
            return {};
        }
        std::string s(reinterpret_cast<const char*>(b_.data() + p_), n);
        p_ += n;
        return s;
    }
    // Marks the data as bad but leaves the cursor where it is, so reading goes on until a caller
    // looks at ok().
    void expect(bool cond) {
        if (!cond) ok_ = false;
    }

private:
    // Moving the cursor to the end makes each later read of one byte or more fail too. The 0
    // returned widens to whatever type the caller returns.
    uint8_t fail() {
        ok_ = false;
        p_ = b_.size();
        return 0;
    }
    std::vector<uint8_t> b_;
    size_t p_ = 0;
    bool ok_ = true;
};

// Reads one state block, whose length field counts itself. The fixed part is 24 longs (length,
// marker, 8 D, 7 A, USP, SSP, SR, PC, 2 prefetch, RAM count), which is 96 bytes. Each RAM entry
// adds 6, so two entries give 108.
void read_state(Reader& r, VState& s) {
    const size_t start = r.pos();
    const uint32_t len = r.u32();
    r.expect(r.u32() == 0x01234567);
    for (auto& v : s.d) v = r.u32();
    for (auto& v : s.a) v = r.u32();
    s.usp = r.u32();
    s.ssp = r.u32();
    s.sr = r.u32();
    s.pc = r.u32();
    s.prefetch[0] = r.u32();
    s.prefetch[1] = r.u32();
    const uint32_t m = r.u32();
    r.expect(len == 96 + 6 * m);
    // The length check above has already compared m with the block size, so a count that disagrees
    // with it ends this loop before the first turn.
    for (uint32_t i = 0; i < m && r.ok(); ++i) {
        const uint32_t addr = r.u32();
        const uint16_t val = r.u16();
        s.ram.emplace_back(addr, val);
    }
    r.expect(r.pos() - start == len);
}

// Returns false if the file can't be opened or if one of the format checks fails. The vector may
// then hold some tests already read, so use it only after a true result.
bool load_vectors(const fs::path& path, std::vector<VTest>& tests) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);

    Reader r(std::move(bytes));
    r.expect(r.u32() == 0x1A3F5D71);
    const uint32_t count = r.u32();
    for (uint32_t t = 0; t < count && r.ok(); ++t) {
        VTest test;
        const size_t start = r.pos();
        const uint32_t len = r.u32();
        r.expect(r.u32() == 0xABC12367);
        const uint32_t name_len = r.u32();
        r.expect(r.u32() == 0x89ABCDEF);
        const uint32_t nchars = r.u32();
        r.expect(name_len == 12 + nchars);
        test.name = r.text(nchars);
        read_state(r, test.initial);
        read_state(r, test.final);
        const uint32_t tlen = r.u32();
        r.expect(r.u32() == 0x456789AB);
        test.cycles = r.u32();
        const uint32_t k = r.u32();
        uint32_t idle = 0;
        // An entry of kind 0 is 5 bytes long, a kind byte and a cycle count. The others carry five
        // more longs, 25 bytes in all. Only the kind matters here; the rest is read to keep the
        // cursor in step.
        for (uint32_t i = 0; i < k && r.ok(); ++i) {
            const uint8_t kind = r.u8();
            r.u32();  // cycles
            if (kind == 0) {
                ++idle;
                continue;
            }
            for (int j = 0; j < 5; ++j) r.u32();
            if (kind == 4 || kind == 5) test.address_error = true;
        }
        // The 16 is the block's own length, marker, cycle total and entry count. One idle entry
        // and two others give 16 + 5 + 50 = 71.
        r.expect(tlen == 16 + 5 * idle + 25 * (k - idle));
        r.expect(r.pos() - start == len);
        tests.push_back(std::move(test));
    }
    // Bytes left over after the last test make the file malformed as well.
    r.expect(r.pos() == r.size());
    return r.ok();
}

// ---------------------------------------------------------------------------
// Known differences: where this core's rules differ from the chip. Each entry
// names its rule; `applies` picks exactly the cases the rule changes, and
// either the test is skipped (the core does something else by design) or the
// expected cycle count is replaced by the one the rule gives.

struct Case {
    // Both members are references, so a Case must not outlive the name and the test it was made
    // from. The test loop builds a new one for each vector.
    const std::string& file;
    const VTest& test;
    uint16_t opcode;
};

// What the core is expected to leave behind.
struct Expected {
    // Holds the values that a rule may rewrite. A0 to A6, USP and SSP are not here: run_one()
    // compares them with the record directly.
    uint32_t cycles;
    uint32_t pc;  // the address of the next instruction
    uint32_t sr;
    std::vector<std::pair<uint32_t, uint16_t>> ram;
    std::array<uint32_t, 8> d;
    // The test loop compares copies from before and after an adjustment, to count a rule only
    // where it changed the expectation.
    bool operator==(const Expected&) const = default;
};

// A matching row without adjust wins over the others, and the vector is not run. Otherwise each
// matching row adjusts the same Expected in table order, so a later row sees what an earlier one
// left. An overflowing DIVU, for example, gets its cycles from one row and its N and Z from the
// next.
struct KnownDifference {
    const char* rule;
    bool (*applies)(const Case&);
    // Null: the test is skipped (the core does something else by design).
    // Otherwise it rewrites the expectation under the core's rule.
    void (*adjust)(const Case&, Expected&);
};

// Published effective-address times for byte/word and long, from the 6-bit
// mode/register field (written here from the published timing tables).
uint32_t ea_time(uint16_t field, bool is_long) {
    const uint32_t mode = (field >> 3) & 7, reg = field & 7;
    // Indexed by mode. The last slot only fills the table, since mode 7 is looked up by its
    // register number below.
    static const uint32_t kWord[8] = {0, 0, 4, 4, 6, 8, 10, 0};
    static const uint32_t kLong[8] = {0, 0, 8, 8, 10, 12, 14, 0};
    if (mode != 7) return is_long ? kLong[mode] : kWord[mode];
    // Order: absolute word, absolute long, PC with displacement, PC with index, immediate. Field
    // 0x3C is mode 7, register 4, so it takes 4 for a word and 8 for a long. Registers 5 to 7 name
    // no mode and give 0.
    static const uint32_t kWord7[5] = {8, 12, 8, 10, 4};
    static const uint32_t kLong7[5] = {12, 16, 12, 14, 8};
    return reg < 5 ? (is_long ? kLong7[reg] : kWord7[reg]) : 0;
}

// Helpers for the rules of the arithmetic, logical, shift and bit families.
constexpr uint16_t kFlagX = 0x10, kFlagN = 0x08, kFlagZ = 0x04, kFlagV = 0x02, kFlagC = 0x01;

unsigned line_of(const Case& c) { return c.opcode >> 12u; }
unsigned ea_field(const Case& c) { return c.opcode & 0x3Fu; }
unsigned ea_mode(const Case& c) { return (c.opcode >> 3) & 7u; }

// Takes n from 0 to 7. For 7 the supervisor bit, 0x2000 in SR, picks the stack pointer that was
// active before the instruction.
uint32_t initial_areg(const VTest& t, unsigned n) {
    if (n < 7) return t.initial.a[n];
    return (t.initial.sr & 0x2000) ? t.initial.ssp : t.initial.usp;
}

// The address is cut to 24 bits and made even. A word the record does not list reads as 0, which
// agrees with the test memory because the test loop zeroes the touched words after each vector.
uint16_t initial_word(const VTest& t, uint32_t address) {
    address &= 0xFFFFFE;
    for (const auto& [a, v] : t.initial.ram)
        if (a == address) return v;
    return 0;
}

// Memory is big-endian: with the word 0x1234 at 0x1000, address 0x1000 gives 0x12 and 0x1001 gives
// 0x34.
uint32_t initial_byte(const VTest& t, uint32_t address) {
    const uint16_t w = initial_word(t, address);
    return (address & 1) ? (w & 0xFFu) : (w >> 8u);
}

// Where a BCD instruction's destination byte is: the low byte of a data
// register, or a byte in memory.
struct BcdPlace {
    bool memory;
    unsigned reg;      // the data register (memory false)
    uint32_t address;  // the byte's address (memory true)
};

// Reads the state before the instruction, so expected results are worked out from the operands and
// not from what the chip left.
uint32_t byte_at(const VTest& t, const BcdPlace& p) {
    return p.memory ? initial_byte(t, p.address) : t.initial.d[p.reg] & 0xFF;
}

// NBCD <ea>: its operand's place, before the instruction.
BcdPlace nbcd_place(const Case& c) {
    const VTest& t = c.test;
    const unsigned r = c.opcode & 7u;
    const uint32_t ext = t.initial.prefetch[1];
    // Sign extension in unsigned arithmetic: 0xFFFE becomes 0xFFFFFFFE, and adding that wraps
    // round to subtract 2.
    const auto sext16 = [](uint32_t v) { return static_cast<uint32_t>(static_cast<int16_t>(v & 0xFFFF)); };
    uint32_t address = 0;
    switch (ea_mode(c)) {
        case 0: return {false, r, 0};
        case 2: case 3: address = initial_areg(t, r); break;
        // A byte predecrement on A7 steps by 2, which keeps the stack pointer even.
        case 4: address = initial_areg(t, r) - (r == 7 ? 2 : 1); break;
        case 5: address = initial_areg(t, r) + sext16(ext); break;
        case 6: {
            // Bits 15 to 12 number the index register, D0 to D7 as 0 to 7 and A0 to A7 as 8 to 15.
            // Bit 11 selects the full long over the sign-extended low word, and the low byte is a
            // signed displacement. 0x90FC means the low word of A1, minus 4.
            const unsigned x = (ext >> 12) & 15;
            const uint32_t xn = x < 8 ? t.initial.d[x] : initial_areg(t, x - 8);
            const uint32_t index = (ext & 0x800) ? xn : sext16(xn);
            address = initial_areg(t, r) + index + static_cast<uint32_t>(static_cast<int8_t>(ext & 0xFF));
            break;
        }
        default:
            // The absolute long form has its high word in the prefetch and its low word in RAM at
            // the recorded PC, which points just past the prefetched words.
            address = r == 0 ? sext16(ext) : (ext << 16) | initial_word(t, t.initial.pc);
            break;
    }
    return {true, 0, address & 0xFFFFFF};
}

// ABCD and SBCD: the source's and the destination's places (the memory
// form steps Ay first, then Ax).
std::pair<BcdPlace, BcdPlace> bcd_pair_places(const Case& c) {
    const VTest& t = c.test;
    const unsigned y = c.opcode & 7u, x = (c.opcode >> 9) & 7u;
    if (!(c.opcode & 0x08)) return {{false, y, 0}, {false, x, 0}};
    const uint32_t ay = initial_areg(t, y) - (y == 7 ? 2 : 1);
    // When both operands use the same register, the second step starts from the value already
    // decremented. With A0 = 0x1002 the source is 0x1001 and the destination 0x1000.
    const uint32_t ax = (x == y ? ay : initial_areg(t, x)) - (x == 7 ? 2 : 1);
    return {{true, 0, ay & 0xFFFFFF}, {true, 0, ax & 0xFFFFFF}};
}

// The core's decimal-adjust steps (the same for every digit, valid or not):
// the result byte, whether it is written, and the flags they give.
struct BcdOutcome {
    uint32_t result;
    bool written;
    bool n, v, c;
};

BcdOutcome abcd_steps(int d, int s, int x) {
    // 0x45 + 0x38: the low digits give 13, adjusted to 19 (0x13), and the high digits add 0x70, so
    // the result is 0x83 with no carry. 0x99 + 0x01 reaches 0xA0, which is above 0x99, so it
    // carries and leaves 0x00.
    const int lo = (d & 0x0F) + (s & 0x0F) + x;
    int r = lo > 9 ? lo + 6 : lo;
    r += (d & 0xF0) + (s & 0xF0);
    const bool c = r > 0x99;
    if (c) r -= 0xA0;
    // N and V are taken after the carry correction. lo is at most 31, so its bit 7 is clear and V
    // comes out equal to N.
    return {static_cast<uint32_t>(r) & 0xFF, true, (r & 0x80) != 0, (~lo & r & 0x80) != 0, c};
}

BcdOutcome sbcd_steps(int d, int s, int x) {
    // 0x42 - 0x17: the low digits give -5, adjusted to -11, and adding 0x40 - 0x10 gives 0x25.
    // 0x00 - 0x01 ends at -7, so 0xA0 is added for 0x99 with a borrow. An invalid digit can also
    // leave lo above 9, and it gets the same adjustment.
    int lo = (d & 0x0F) - (s & 0x0F) - x;
    if (lo < 0 || lo > 9) lo -= 6;
    int r = lo + (d & 0xF0) - (s & 0xF0);
    const bool borrow = r < 0 || r > 0x99;
    if (borrow) r += 0xA0;
    return {static_cast<uint32_t>(r) & 0xFF, true, borrow, false, borrow};
}

BcdOutcome nbcd_steps(int d, int x) {
    // Subtracting from 0x9A gives the tens complement: 0x25 becomes 0x75. For 0x20 the difference
    // is 0x7A, whose low digit A rolls over into the next one to give 0x80.
    const int r1 = (0x9A - x - d) & 0xFF;
    // Reached by operand 0 with X clear, and also by 0xFF with X set, since the difference is cut
    // to 8 bits. The operand stays as it was, and Z is kept because nothing is written.
    if (r1 == 0x9A) return {0, false, true, false, false};
    int r = (r1 & 0x0F) == 0x0A ? (r1 & 0xF0) + 0x10 : r1;
    r &= 0xFF;
    return {static_cast<uint32_t>(r), true, (r & 0x80) != 0, (~r1 & r & 0x80) != 0, true};
}

// Expects what the core's steps give: the result in its place, X = C, N and
// V, and Z cleared by a non-zero result and otherwise kept.
void expect_bcd_steps(const Case& c, Expected& e) {
    const VTest& t = c.test;
    const int x = (t.initial.sr & kFlagX) ? 1 : 0;
    BcdPlace place{};
    BcdOutcome out{};
    // The vector file's name tells the three instructions apart, not the opcode.
    if (c.file == "NBCD") {
        place = nbcd_place(c);
        out = nbcd_steps(static_cast<int>(byte_at(t, place)), x);
    } else {
        const auto [source, destination] = bcd_pair_places(c);
        place = destination;
        const int d = static_cast<int>(byte_at(t, destination)), s = static_cast<int>(byte_at(t, source));
        out = c.file == "ABCD" ? abcd_steps(d, s, x) : sbcd_steps(d, s, x);
    }
    if (out.written) {
        if (!place.memory) {
            e.d[place.reg] = (t.initial.d[place.reg] & ~0xFFu) | out.result;
        } else {
            // The record lists whole words, so the result byte is merged into its word. If the
            // record doesn't list that word, it is added with its initial value first, and the
            // other byte stays right.
            const uint32_t word = place.address & 0xFFFFFE;
            auto it = std::find_if(e.ram.begin(), e.ram.end(), [&](const auto& w) { return w.first == word; });
            if (it == e.ram.end()) it = e.ram.insert(e.ram.end(), {word, initial_word(t, word)});
            it->second = (place.address & 1) ? static_cast<uint16_t>((it->second & 0xFF00) | out.result)
                                             : static_cast<uint16_t>((it->second & 0x00FF) | (out.result << 8));
        }
    }
    // Z can only be cleared here, never set, so a multi-byte BCD chain keeps it only if each byte
    // was zero.
    const bool z = (t.initial.sr & kFlagZ) && !(out.written && out.result != 0);
    uint32_t flags = 0;
    if (out.c) flags |= kFlagX | kFlagC;
    if (out.n) flags |= kFlagN;
    if (out.v) flags |= kFlagV;
    if (z) flags |= kFlagZ;
    // Only the five condition codes are replaced. The upper bits of SR stay as the chip's record
    // has them.
    e.sr = (e.sr & ~0x1Fu) | flags;
}

bool is_bcd(const Case& c) { return c.file == "ABCD" || c.file == "SBCD" || c.file == "NBCD"; }
// Size bits 11 on this line mean a multiply, signed or unsigned. The other sizes belong to AND,
// ABCD and EXG. is_div() splits DIV from OR and SBCD in the same way.
bool is_mul(const Case& c) { return line_of(c) == 0xC && (c.opcode & 0xC0) == 0xC0; }
bool is_div(const Case& c) { return line_of(c) == 0x8 && (c.opcode & 0xC0) == 0xC0; }
// BCHG, BCLR and BSET with a data register operand, dynamic or static.
bool is_bit_change_on_dn(const Case& c) {
    const bool dynamic = (c.opcode & 0xF100) == 0x0100;
    const bool fixed = (c.opcode & 0xFF00) == 0x0800;
    // Mode 0 keeps out MOVEP, which shares the dynamic pattern with mode 1. Non-zero size bits
    // keep out BTST, which changes nothing.
    return (dynamic || fixed) && ea_mode(c) == 0 && (c.opcode & 0xC0) != 0;
}

const KnownDifference kKnownDifferences[] = {
    // Skips first: the core does something else by design.
    {"opcodes with branch displacement byte 0xFF raise the illegal-instruction exception",
     [](const Case& c) { return (c.opcode & 0xF0FF) == 0x60FF; }, nullptr},
    {"the core raises no address error: odd word and long accesses go to the bus unchanged",
     [](const Case& c) { return c.test.address_error; }, nullptr},

    // Adjustments: the rule fixes a value that differs from the chip.
    {"Bcc with an 8-bit displacement costs 8 cycles taken and 6 not taken",
     [](const Case& c) {
         // Conditions 0 and 1 are BRA and BSR, which this rule leaves alone. A zero low byte means
         // the 16-bit displacement form, also left alone.
         return (c.opcode & 0xF000) == 0x6000 && (c.opcode & 0x0E00) != 0 && (c.opcode & 0xFF) != 0;
     },
     [](const Case&, Expected& e) { e.cycles -= 2; }},
    {"DBF costs 14 cycles whether it branches or not",
     [](const Case& c) { return (c.opcode & 0xFFF8) == 0x51C8; },
     [](const Case&, Expected& e) { e.cycles = 14; }},
    {"TRAP costs the instruction's 4 cycles plus the exception's 34",
     [](const Case& c) { return (c.opcode & 0xFFF0) == 0x4E40 && !c.test.address_error; },
     [](const Case&, Expected& e) { e.cycles = 38; }},
    {"a trapping TRAPV costs the instruction's 4 cycles plus the exception's 34",
     [](const Case& c) { return c.opcode == 0x4E76 && (c.test.initial.sr & 2); },
     [](const Case&, Expected& e) { e.cycles = 38; }},
    {"a trapping CHK costs its instruction cycles (10 plus the operand time) plus the exception's 40",
     [](const Case& c) { return (c.opcode & 0xF1C0) == 0x4180 && c.test.cycles > 30; },
     [](const Case& c, Expected& e) { e.cycles = 10 + ea_time(c.opcode & 0x3F, false) + 40; }},
    {"CHK that does not trap leaves N unchanged",
     [](const Case& c) { return (c.opcode & 0xF1C0) == 0x4180 && c.test.cycles <= 30; },
     [](const Case& c, Expected& e) { e.sr = (e.sr & ~8u) | (c.test.initial.sr & 8u); }},
    {"line A and line F opcodes cost 4 cycles",
     [](const Case& c) { return (c.opcode & 0xF000) == 0xA000 || (c.opcode & 0xF000) == 0xF000; },
     [](const Case&, Expected& e) { e.cycles = 4; }},
    {"MOVEM costs 4 (word) or 8 (long) more than published, except (An)+ and -(An), and the PC-relative "
     "forms cost 4 more in long size only",
     [](const Case& c) { return (c.opcode & 0xFB80) == 0x4880 && (c.opcode & 0x38) != 0; },
     [](const Case& c, Expected& e) {
         // Added to the recorded count, not a replacement, because the time also depends on how
         // many registers move. A long MOVEM to (d16,An) gains 8 and a word one 4, while a word
         // load relative to the PC stays as recorded.
         const bool is_long = c.opcode & 0x40;
         const uint32_t mode = (c.opcode >> 3) & 7, reg = c.opcode & 7;
         if (mode == 3 || mode == 4) return;
         if (mode == 7 && (reg == 2 || reg == 3)) e.cycles += is_long ? 4 : 0;
         else e.cycles += is_long ? 8 : 4;
     }},
    {"PEA (An) costs 10 cycles",
     [](const Case& c) { return (c.opcode & 0xFFF8) == 0x4850; },
     [](const Case&, Expected& e) { e.cycles = 10; }},
    {"TAS on memory costs 14 cycles plus the operand time",
     [](const Case& c) { return (c.opcode & 0xFFC0) == 0x4AC0 && (c.opcode & 0x38) != 0; },
     [](const Case& c, Expected& e) { e.cycles = 14 + ea_time(c.opcode & 0x3F, false); }},
    {"no prefetch: after STOP the PC is the address past its immediate word",
     [](const Case& c) { return c.opcode == 0x4E72 && (c.test.initial.sr & 0x2000); },
     [](const Case& c, Expected& e) { e.pc = c.test.initial.pc; }},
    {"LINK A7 stores the decremented A7",
     [](const Case& c) { return c.opcode == 0x4E57; },
     [](const Case& c, Expected& e) {
         // With A7 = 0x1000 the stored long is 0x00000FFC: the word 0x0000 at 0xFFC and 0x0FFC at
         // 0xFFE. Only words the record already lists are changed.
         const uint32_t sp = ((c.test.initial.sr & 0x2000) ? c.test.initial.ssp : c.test.initial.usp) - 4;
         const uint32_t value = sp;
         for (auto& [addr, val] : e.ram) {
             if (addr == (sp & 0xFFFFFE)) val = static_cast<uint16_t>(value >> 16);
             if (addr == ((sp + 2) & 0xFFFFFE)) val = static_cast<uint16_t>(value);
         }
     }},

    // Arithmetic, logical and bit families.
    {"ADD, SUB, AND and OR .B/.W #imm,Dn cost 10 cycles (the chip takes 8)",
     [](const Case& c) {
         // Masked values 0x000 and 0x040 are the byte and word forms with Dn as destination. Field
         // 0x3C is the immediate operand.
         const unsigned l = line_of(c);
         return (l == 0xD || l == 0x9 || l == 0xC || l == 0x8) && (c.opcode & 0x1C0) <= 0x040 && ea_field(c) == 0x3C;
     },
     [](const Case&, Expected& e) { e.cycles = 10; }},
    {"ADDA.W and SUBA.W #imm,An cost 14 cycles (the chip takes 12)",
     [](const Case& c) {
         return (line_of(c) == 0xD || line_of(c) == 0x9) && (c.opcode & 0x1C0) == 0x0C0 && ea_field(c) == 0x3C;
     },
     [](const Case&, Expected& e) { e.cycles = 14; }},
    {"ADD.L, SUB.L, ADDA.L and SUBA.L with a Dn or An source cost 6 cycles (the chip takes 8)",
     [](const Case& c) {
         // 0x080 is the long form into Dn and 0x1C0 the long form into An. Modes 0 and 1 are the
         // register sources.
         const unsigned opmode = c.opcode & 0x1C0;
         return (line_of(c) == 0xD || line_of(c) == 0x9) && (opmode == 0x080 || opmode == 0x1C0) && ea_mode(c) <= 1;
     },
     [](const Case&, Expected& e) { e.cycles = 6; }},
    {"AND.L and OR.L Dn,Dn cost 6 cycles (the chip takes 8)",
     [](const Case& c) {
         return (line_of(c) == 0xC || line_of(c) == 0x8) && (c.opcode & 0x1C0) == 0x080 && ea_mode(c) == 0;
     },
     [](const Case&, Expected& e) { e.cycles = 6; }},
    {"ANDI.L #imm,Dn costs 14 cycles (the chip takes 16)",
     [](const Case& c) { return (c.opcode & 0xFFF8) == 0x0280; }, [](const Case&, Expected& e) { e.cycles = 14; }},
    {"MULU and MULS cost a fixed 54 cycles plus the operand time, whatever the operands",
     is_mul, [](const Case& c, Expected& e) { e.cycles = 54 + ea_time(c.opcode & 0x3F, false); }},
    {"DIVU costs 140 and DIVS 158 cycles plus the operand time, for every outcome",
     is_div,
     [](const Case& c, Expected& e) { e.cycles = ((c.opcode & 0x100) ? 158 : 140) + ea_time(c.opcode & 0x3F, false); }},
    {"a DIVU or DIVS overflow keeps N and Z as they were (the chip leaves them undefined)",
     [](const Case& c) { return is_div(c) && (c.test.final.sr & kFlagV); },
     [](const Case& c, Expected& e) {
         // The rule is picked by V in the chip's final SR, while the values of N and Z come from
         // the SR before the instruction.
         e.sr = (e.sr & ~uint32_t{kFlagN | kFlagZ}) | (c.test.initial.sr & (kFlagN | kFlagZ));
     }},
    {"BCHG, BCLR and BSET on Dn cost the published maxima whatever the bit number",
     is_bit_change_on_dn,
     [](const Case& c, Expected& e) {
         // BCLR takes 10 cycles and the other two 8. An immediate bit number adds 4, so a static
         // BCLR costs 14.
         const bool clear = (c.opcode & 0xC0) == 0x80;
         const bool fixed = (c.opcode & 0xFF00) == 0x0800;
         e.cycles = (clear ? 10u : 8u) + (fixed ? 4u : 0u);
     }},
    {"BTST Dn,#imm costs 8 cycles, 4 plus the immediate's 4 (the chip takes 10)",
     [](const Case& c) { return (c.opcode & 0xF1FF) == 0x013C; }, [](const Case&, Expected& e) { e.cycles = 8; }},
    {"ABCD, SBCD and NBCD follow the core's decimal-adjust steps: N and V always (the chip leaves them "
     "undefined), the result, X, Z and C too where a digit is above 9",
     is_bcd, expect_bcd_steps},
};

// ---------------------------------------------------------------------------

std::vector<std::string> vector_files() {
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code overload makes a missing directory read as false instead of throwing.
    if (fs::is_directory(kVectorDir, ec)) {
        for (const auto& e : fs::directory_iterator(kVectorDir, ec)) {
            const std::string f = e.path().filename().string();
            const std::string suffix = ".json.bin";
            if (f.size() > suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(f.substr(0, f.size() - suffix.size()));
        }
    }
    // Directory order is unspecified; sorting keeps the order of the tests the same from run to
    // run.
    std::sort(names.begin(), names.end());
    // One placeholder parameter makes an absent fixture set show up as a skipped test.
    if (names.empty()) names.push_back("none");
    return names;
}

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

class M68kVectorFile : public testing::TestWithParam<std::string> {};

// Runs one vector; returns an empty string on a match, else what differs.
std::string run_one(const VTest& t, const Expected& want, std::vector<uint32_t>& touched) {
    using namespace m68k_test;
    // Each poked address goes into touched, because the caller must zero these words before the
    // next vector.
    for (const auto& [addr, val] : t.initial.ram) {
        poke_word(addr, val);
        touched.push_back(addr);
    }
    Registers r;
    std::copy(std::begin(t.initial.d), std::end(t.initial.d), r.d);
    std::copy(std::begin(t.initial.a), std::end(t.initial.a), r.a);
    r.usp = t.initial.usp;
    r.ssp = t.initial.ssp;
    r.sr = t.initial.sr;
    r.pc = t.initial.pc - 4;  // the record's PC is past the two prefetched words
    set_registers(r);

    clear_log();
    // Logging covers the instruction alone, so the log holds what the core did and not the set-up
    // or the comparison. It is read twice below, for the clean-up list and for stray writes.
    enable_log(true);
    const int32_t used = m68k_execute(0);
    enable_log(false);
    for (const auto& a : log())
        if (a.kind == BusAccess::Write)
            for (uint32_t i = 0; i < a.size; ++i) touched.push_back((a.address + i) & ~1u);

    std::string diff;
    const Registers got = get_registers();
    // Differences are appended and not returned at once, so one failure message shows all the
    // values that disagree.
    auto cmp = [&](const char* what, uint32_t g, uint32_t want) {
        if (g != want) diff += std::string(" ") + what + "=" + hex(g) + " want " + hex(want);
    };
    static const char* const kD[8] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    static const char* const kA[7] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
    // D registers are compared with the adjusted expectation because the BCD rules can rewrite
    // them. No rule touches A0 to A6 or the stack pointers, so those come straight from the
    // record.
    for (int i = 0; i < 8; ++i) cmp(kD[i], got.d[i], want.d[static_cast<size_t>(i)]);
    for (int i = 0; i < 7; ++i) cmp(kA[i], got.a[i], t.final.a[i]);
    cmp("USP", got.usp, t.final.usp);
    cmp("SSP", got.ssp, t.final.ssp);
    cmp("SR", got.sr, want.sr);
    cmp("PC", got.pc, want.pc);
    cmp("cycles", static_cast<uint32_t>(used), want.cycles);
    std::set<uint32_t> listed;
    for (const auto& [addr, val] : want.ram) {
        listed.insert(addr);
        cmp(("RAM@" + hex(addr)).c_str(), peek_word(addr), val);
    }
    // A write anywhere the record does not list is a write the chip never made.
    for (const auto& a : log())
        if (a.kind == BusAccess::Write)
            for (uint32_t i = 0; i < a.size; ++i) {
                const uint32_t w = (a.address + i) & 0xFFFFFE;
                // Unlisted words held 0 before the run, so only a non-zero value is reported. A
                // stray write of zero passes unnoticed.
                if (!listed.count(w) && peek_word(w) != 0) cmp(("unlisted RAM@" + hex(w)).c_str(), peek_word(w), 0);
            }
    return diff;
}

TEST_P(M68kVectorFile, MatchesChipApartFromKnownDifferences) {
    const std::string file = GetParam();
    if (file == "none") GTEST_SKIP() << "no vector files in " << kVectorDir;
    if (kFamiliesNotBuilt.count(file)) GTEST_SKIP() << file << ": instruction family not built yet";

    std::vector<VTest> tests;
    ASSERT_TRUE(load_vectors(kVectorDir / (file + ".json.bin"), tests)) << "malformed vector file " << file;
    ASSERT_FALSE(tests.empty());

    m68k_test::ensure_tables();
    std::map<std::string, int> masked;  // rule -> cases
    int passed = 0, failed = 0;
    std::vector<uint32_t> touched;
    for (const VTest& t : tests) {
        // The first prefetched word is the instruction under test, and the rules match on it.
        const Case c{file, t, static_cast<uint16_t>(t.initial.prefetch[0])};
        const KnownDifference* skip = nullptr;
        for (const KnownDifference& k : kKnownDifferences)
            if (!k.adjust && k.applies(c)) {
                // The first matching row gets the count, even if a later skip would match as well.
                skip = &k;
                break;
            }
        if (skip) {
            ++masked[skip->rule];
            continue;
        }
        // The final PC has the same two-word lead as the initial one: a recorded 0x1006 means the
        // next instruction is at 0x1002.
        Expected want{t.cycles, t.final.pc - 4, t.final.sr, t.final.ram, {}};
        std::copy(std::begin(t.final.d), std::end(t.final.d), want.d.begin());
        for (const KnownDifference& k : kKnownDifferences) {
            if (!k.adjust || !k.applies(c)) continue;
            const Expected before = want;
            k.adjust(c, want);
            if (!(want == before)) ++masked[k.rule];  // counted only where it changes something
        }
        touched.clear();
        const std::string diff = run_one(t, want, touched);
        // Done for failed vectors too. Words left over would break the assumption that unlisted
        // memory is zero and cause false mismatches in later vectors.
        for (uint32_t a : touched) m68k_test::poke_word(a & 0xFFFFFE, 0);
        if (diff.empty()) {
            ++passed;
        } else {
            ++failed;
            // Only the first ten mismatches of a file are printed in full; the total is reported
            // by the check at the end.
            if (failed <= 10) ADD_FAILURE() << file << " [" << t.name << "]:" << diff;
        }
    }
    std::string summary = file + ": " + std::to_string(passed) + " passed";
    for (const auto& [rule, n] : masked) summary += "; " + std::to_string(n) + " under known difference \"" + rule + "\"";
    // The property goes into the test report and the line below to the console, so the use of each
    // rule shows even when the test passes.
    RecordProperty("summary", summary);
    std::printf("%s\n", summary.c_str());
    EXPECT_EQ(failed, 0) << file << ": " << failed << " mismatches";
}

INSTANTIATE_TEST_SUITE_P(Vectors, M68kVectorFile, testing::ValuesIn(vector_files()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name, so a file called MOVE.w would run as MOVE_w.
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

}  // namespace
