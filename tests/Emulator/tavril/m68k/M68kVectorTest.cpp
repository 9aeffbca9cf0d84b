// Runs the public single-step 68000 vectors through the core: set the state,
// write the RAM, run one instruction with m68k_execute(0), then compare the
// registers, SR, RAM and cycles. Where this core's own rules differ from the
// chip, the table of known differences below says so, rule by rule, and
// adjusts or skips exactly those cases.
#include <gtest/gtest.h>

#include <algorithm>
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

const fs::path kVectorDir = fs::path(TAVRIL_SHARED_FIXTURES) / "m68000-vectors";

// Files of instruction families this core does not run yet.
const std::set<std::string> kFamiliesNotBuilt = {
    "ABCD", "ADD.b", "ADD.l", "ADD.w", "ADDA.l", "ADDA.w", "ADDX.b", "ADDX.l", "ADDX.w",
    "AND.b", "AND.l", "AND.w", "ANDItoCCR", "ANDItoSR", "ASL.b", "ASL.l", "ASL.w", "ASR.b",
    "ASR.l", "ASR.w", "BCHG", "BCLR", "BSET", "BTST", "CMP.b", "CMP.l", "CMP.w", "CMPA.l",
    "CMPA.w", "DIVS", "DIVU", "EOR.b", "EOR.l", "EOR.w", "EORItoCCR", "EORItoSR", "LSL.b",
    "LSL.l", "LSL.w", "LSR.b", "LSR.l", "LSR.w", "MULS", "MULU", "NBCD", "NEG.b", "NEG.l",
    "NEG.w", "NEGX.b", "NEGX.l", "NEGX.w", "NOT.b", "NOT.l", "NOT.w", "OR.b", "OR.l", "OR.w",
    "ORItoCCR", "ORItoSR", "ROL.b", "ROL.l", "ROL.w", "ROR.b", "ROR.l", "ROR.w", "ROXL.b",
    "ROXL.l", "ROXL.w", "ROXR.b", "ROXR.l", "ROXR.w", "SBCD", "SUB.b", "SUB.l", "SUB.w",
    "SUBA.l", "SUBA.w", "SUBX.b", "SUBX.l", "SUBX.w",
};

// ---------------------------------------------------------------------------
// File format

struct VState {
    uint32_t d[8];
    uint32_t a[7];
    uint32_t usp, ssp, sr, pc;
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint16_t>> ram;
};

struct VTest {
    std::string name;
    VState initial, final;
    uint32_t cycles = 0;
    bool address_error = false;  // the chip abandoned an odd-address access
};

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
        if (p_ + n > b_.size()) {
            fail();
            return {};
        }
        std::string s(reinterpret_cast<const char*>(b_.data() + p_), n);
        p_ += n;
        return s;
    }
    void expect(bool cond) {
        if (!cond) ok_ = false;
    }

private:
    uint8_t fail() {
        ok_ = false;
        p_ = b_.size();
        return 0;
    }
    std::vector<uint8_t> b_;
    size_t p_ = 0;
    bool ok_ = true;
};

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
    for (uint32_t i = 0; i < m && r.ok(); ++i) {
        const uint32_t addr = r.u32();
        const uint16_t val = r.u16();
        s.ram.emplace_back(addr, val);
    }
    r.expect(r.pos() - start == len);
}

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
        r.expect(tlen == 16 + 5 * idle + 25 * (k - idle));
        r.expect(r.pos() - start == len);
        tests.push_back(std::move(test));
    }
    r.expect(r.pos() == r.size());
    return r.ok();
}

// ---------------------------------------------------------------------------
// Known differences: where this core's rules differ from the chip. Each entry
// names its rule; `applies` picks exactly the cases the rule changes, and
// either the test is skipped (the core does something else by design) or the
// expected cycle count is replaced by the one the rule gives.

struct Case {
    const std::string& file;
    const VTest& test;
    uint16_t opcode;
};

struct KnownDifference {
    const char* rule;
    bool (*applies)(const Case&);
    // Null: skip the test. Otherwise: the expected cycles under the rule.
    uint32_t (*expected_cycles)(const Case&);
};

const KnownDifference kKnownDifferences[] = {
    {"the core raises no address error: odd word and long accesses go to the bus unchanged",
     [](const Case& c) { return c.test.address_error; }, nullptr},
};

// ---------------------------------------------------------------------------

std::vector<std::string> vector_files() {
    std::vector<std::string> names;
    std::error_code ec;
    if (fs::is_directory(kVectorDir, ec)) {
        for (const auto& e : fs::directory_iterator(kVectorDir, ec)) {
            const std::string f = e.path().filename().string();
            const std::string suffix = ".json.bin";
            if (f.size() > suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(f.substr(0, f.size() - suffix.size()));
        }
    }
    std::sort(names.begin(), names.end());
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
std::string run_one(const VTest& t, uint32_t expected_cycles, std::vector<uint32_t>& touched) {
    using namespace m68k_test;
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
    enable_log(true);
    const int32_t used = m68k_execute(0);
    enable_log(false);
    for (const auto& a : log())
        if (a.kind == BusAccess::Write)
            for (uint32_t i = 0; i < a.size; ++i) touched.push_back((a.address + i) & ~1u);

    std::string diff;
    const Registers got = get_registers();
    auto cmp = [&](const char* what, uint32_t g, uint32_t want) {
        if (g != want) diff += std::string(" ") + what + "=" + hex(g) + " want " + hex(want);
    };
    static const char* const kD[8] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    static const char* const kA[7] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
    for (int i = 0; i < 8; ++i) cmp(kD[i], got.d[i], t.final.d[i]);
    for (int i = 0; i < 7; ++i) cmp(kA[i], got.a[i], t.final.a[i]);
    cmp("USP", got.usp, t.final.usp);
    cmp("SSP", got.ssp, t.final.ssp);
    cmp("SR", got.sr, t.final.sr);
    cmp("PC", got.pc, t.final.pc - 4);
    cmp("cycles", static_cast<uint32_t>(used), expected_cycles);
    std::set<uint32_t> listed;
    for (const auto& [addr, val] : t.final.ram) {
        listed.insert(addr);
        cmp(("RAM@" + hex(addr)).c_str(), peek_word(addr), val);
    }
    // A write anywhere the record does not list is a write the chip never made.
    for (const auto& a : log())
        if (a.kind == BusAccess::Write)
            for (uint32_t i = 0; i < a.size; ++i) {
                const uint32_t w = (a.address + i) & 0xFFFFFE;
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
        const Case c{file, t, static_cast<uint16_t>(t.initial.prefetch[0])};
        uint32_t expected = t.cycles;
        bool skip = false;
        for (const KnownDifference& k : kKnownDifferences) {
            if (!k.applies(c)) continue;
            ++masked[k.rule];
            if (!k.expected_cycles) {
                skip = true;
                break;
            }
            expected = k.expected_cycles(c);
        }
        if (skip) continue;
        touched.clear();
        const std::string diff = run_one(t, expected, touched);
        for (uint32_t a : touched) m68k_test::poke_word(a & 0xFFFFFE, 0);
        if (diff.empty()) {
            ++passed;
        } else {
            ++failed;
            if (failed <= 10) ADD_FAILURE() << file << " [" << t.name << "]:" << diff;
        }
    }
    std::string summary = file + ": " + std::to_string(passed) + " passed";
    for (const auto& [rule, n] : masked) summary += "; " + std::to_string(n) + " known (" + rule + ")";
    RecordProperty("summary", summary);
    std::printf("%s\n", summary.c_str());
    EXPECT_EQ(failed, 0) << file << ": " << failed << " mismatches";
}

INSTANTIATE_TEST_SUITE_P(Vectors, M68kVectorFile, testing::ValuesIn(vector_files()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

}  // namespace
