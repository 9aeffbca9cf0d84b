// Runs the public single-instruction Z80 vectors (recorded from the real chip)
// through the core behind a port bus of its own, and compares registers,
// memory, T-states and port accesses.
//
// The core differs from the chip on purpose in a few places. Each difference
// is listed in kDifferences with the rule it comes from; it turns the chip's
// recorded value into the value the core's rule gives, for exactly the field
// the rule is about, so everything else is still compared exactly.
//
// The core keeps no internal address register and none of the chip's Q, P
// and EI-delay latches, so the vectors' fields wz, q, p and ei have nothing to
// be compared with; where the chip shows them in F (bits 5 and 3 of BIT n,(HL),
// SCF and CCF), the flag rules below say what the core does instead. The
// vectors hold no interrupts, so the core's interrupt acceptance is tested on
// its own (Z80ExecutionTest).

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Emulator/tavril/z80/z80_core.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The port bus behind the core in this test: IN answers the vector's reads in
// order, OUT is logged.

namespace {
// Replays recorded instruction vectors on the core and compares the outcome with an adjusted
// recording. A file's name gives the opcode set and opcode, and each line of the unpacked file is
// one record that JsonReader turns into a Json tree. run_vector loads the initial state into the
// global z80_state and z80_image, queues the recorded port reads, passes the recorded final state
// through kDifferences and only then executes. The port functions log into globals, so these must
// be cleared before each vector. The parameterised test at the end does this for one opcode set at
// a time.
struct PortAccess {
  uint16_t port;
  uint8_t value;
};
// Answers still to be given, taken from the front by z80_port_read. They are kept apart from
// g_reads, which logs what the core asked for.
std::deque<PortAccess> g_reads_pending;
std::vector<PortAccess> g_reads, g_writes;
}  // namespace

// The answer depends on the order of reads, not on the port; a wrong port shows up later, when
// g_reads is compared. A read beyond the recorded ones gets 0xFF and is still logged, so the
// lengths differ and the vector fails.
uint8_t z80_port_read(uint16_t port) {
  uint8_t v = 0xFF;
  if (!g_reads_pending.empty()) {
    v = g_reads_pending.front().value;
    g_reads_pending.pop_front();
  }
  g_reads.push_back({port, v});
  return v;
}

void z80_port_write(uint16_t port, uint8_t value) { g_writes.push_back({port, value}); }

namespace {

// ---------------------------------------------------------------------------
// A small JSON reader, enough for the vector records.

struct Json {
  enum Kind { Null, Number, String, Array, Object } kind = Null;
  long number = 0;
  std::string text;
  std::vector<Json> items;
  // Object members: keys[i] names values[i].
  std::vector<std::string> keys;
  std::vector<Json> values;

  // A missing member gives a shared Null value with number 0 and no items, so lookups need no
  // check and loops over it do nothing. The first of two equal keys wins.
  const Json &operator[](const char *key) const {
    static const Json none;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return values[i];
    return none;
  }
};

// A recursive-descent reader that keeps a reference to the text, so the string must outlive it.
// parse() does not move i_ back to the start, so a reader serves for one record.
class JsonReader {
 public:
  explicit JsonReader(const std::string &s) : s_(s) {}
  bool parse(Json &out) {
    ok_ = true;
    value(out);
    return ok_;
  }

 private:
  void ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // Appends to v, which must be freshly made, and leaves i_ behind the value. An error only clears
  // ok_; the loops test it and so unwind the nested calls.
  void value(Json &v) {
    ws();
    if (i_ >= s_.size()) {
      ok_ = false;
      return;
    }
    const char c = s_[i_];
    if (c == '{') {
      v.kind = Json::Object;
      ++i_;
      ws();
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return;
      }
      while (ok_) {
        ws();
        Json key;
        str(key);
        ws();
        if (i_ >= s_.size() || s_[i_] != ':') {
          ok_ = false;
          return;
        }
        ++i_;
        v.keys.push_back(key.text);
        // The slot is made first and filled in place. The reference stays valid because the nested
        // call grows only the slot's own vectors.
        v.values.emplace_back();
        value(v.values.back());
        ws();
        if (i_ < s_.size() && s_[i_] == ',') {
          ++i_;
          continue;
        }
        if (i_ < s_.size() && s_[i_] == '}') {
          ++i_;
          return;
        }
        ok_ = false;
      }
    } else if (c == '[') {
      v.kind = Json::Array;
      ++i_;
      ws();
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return;
      }
      while (ok_) {
        v.items.emplace_back();
        value(v.items.back());
        ws();
        if (i_ < s_.size() && s_[i_] == ',') {
          ++i_;
          continue;
        }
        if (i_ < s_.size() && s_[i_] == ']') {
          ++i_;
          return;
        }
        ok_ = false;
      }
    } else if (c == '"') {
      str(v);
    } else if (s_.compare(i_, 4, "null") == 0) {
      i_ += 4;
    } else {
      v.kind = Json::Number;
      bool neg = false;
      if (s_[i_] == '-') {
        neg = true;
        ++i_;
      }
      // Requires a digit, so true, false or a lone minus sign ends in an error here. Inside an
      // array or object a decimal point fails at the check for the next comma.
      if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9') {
        ok_ = false;
        return;
      }
      long n = 0;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') n = n * 10 + (s_[i_++] - '0');
      v.number = neg ? -n : n;
    }
  }
  void str(Json &v) {
    v.kind = Json::String;
    if (i_ >= s_.size() || s_[i_] != '"') {
      ok_ = false;
      return;
    }
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') {
      // A backslash is dropped and the character after it is taken literally, so an escaped quote
      // does not end the string. The bounds check below is needed for a backslash at the very end
      // of the text.
      if (s_[i_] == '\\') ++i_;
      if (i_ < s_.size()) v.text += s_[i_++];
    }
    if (i_ >= s_.size()) {
      ok_ = false;
      return;
    }
    ++i_;
  }

  const std::string &s_;
  size_t i_ = 0;
  bool ok_ = true;
};

bool read_gzip_lines(const fs::path &path, std::vector<std::string> &lines) {
  gzFile f = gzopen(path.string().c_str(), "rb");
  if (f == nullptr) return false;
  std::string data;
  char buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
  gzclose(f);
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    if (end > start) lines.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The machine state the vectors describe.

struct Regs {
  // Both functions that fill this struct start from an uninitialised one, and same() compares its
  // raw bytes. A new field must therefore be set in regs_of and regs_of_core, and all fields stay
  // int so that no padding gets in.
  int pc, sp, ix, iy, a, f, b, c, d, e, h, l, i, r, af2, bc2, de2, hl2, iff1, iff2, im;
};

Regs regs_of(const Json &j) {
  Regs r;
  r.pc = j["pc"].number;  r.sp = j["sp"].number;
  r.ix = j["ix"].number;  r.iy = j["iy"].number;
  r.a = j["a"].number;    r.f = j["f"].number;
  r.b = j["b"].number;    r.c = j["c"].number;
  r.d = j["d"].number;    r.e = j["e"].number;
  r.h = j["h"].number;    r.l = j["l"].number;
  r.i = j["i"].number;    r.r = j["r"].number;
  r.af2 = j["af_"].number; r.bc2 = j["bc_"].number;
  r.de2 = j["de_"].number; r.hl2 = j["hl_"].number;
  r.iff1 = j["iff1"].number; r.iff2 = j["iff2"].number;
  r.im = j["im"].number;
  return r;
}

Regs regs_of_core() {
  const Z80State &z = z80_state;
  Regs r;
  r.pc = z.PC; r.sp = z.SP; r.ix = z.IX; r.iy = z.IY;
  r.a = z.AF >> 8; r.f = z.AF & 0xFF;
  r.b = z.BC >> 8; r.c = z.BC & 0xFF;
  r.d = z.DE >> 8; r.e = z.DE & 0xFF;
  r.h = z.HL >> 8; r.l = z.HL & 0xFF;
  r.i = z.I; r.r = z.R;
  r.af2 = z.AF2; r.bc2 = z.BC2; r.de2 = z.DE2; r.hl2 = z.HL2;
  r.iff1 = z.IFF1; r.iff2 = z.IFF2; r.im = z.IM;
  return r;
}

// One test's instruction: its prefix and its opcode byte.
struct Instr {
  // set_name uses these values as an index, so its names must stay in this order.
  enum Set { Main, CB, ED, DD, FD, DDCB, FDCB } set;
  int op;
  bool index() const { return set == DD || set == FD; }
};

// What a test expects of the core: the chip's final state, then each listed
// difference applied.
struct Expected {
  Regs regs;
  int cycles;
  std::vector<PortAccess> reads, writes;
};

struct Context {
  const Instr &in;
  const Regs &init;
};

// Opcode classes, in the terms of the core's rules.

// Index-prefixed opcodes that have a form of their own.
bool is_index_form(int op) {
  switch (op) {
    case 0x09: case 0x19: case 0x29: case 0x39: case 0x21: case 0x22: case 0x2A: case 0x23:
    case 0x2B: case 0x24: case 0x25: case 0x2C: case 0x2D: case 0x26: case 0x2E: case 0x34:
    case 0x35: case 0x36: case 0xE1: case 0xE5: case 0xE3: case 0xE9: case 0xF9:
      return true;
    default: break;
  }
  // Bits 5 to 3 name the target and bits 2 to 0 the source; 4 and 5 are H and L, 6 is (HL). 0x66
  // has target 4 and source 6 and counts, 0x41 has 0 and 1 and does not. 0x76 would be 6 and 6 but
  // is HALT.
  if (op >= 0x40 && op < 0x80 && op != 0x76) {
    const int dst = (op >> 3) & 7, src = op & 7;
    if (src == 6 || dst == 6) return true;
    return src == 4 || src == 5 || dst == 4 || dst == 5;
  }
  if (op >= 0x80 && op < 0xC0) return (op & 7) >= 4 && (op & 7) <= 6;
  return false;
}

// The main-set opcode whose rules an instruction follows (DD/FD forms follow
// the instruction they replace HL in).
int main_equivalent(const Instr &in) {
  return in.set == Instr::Main || in.index() ? in.op : -1;
}

bool on_index_half(int op) {  // an index form naming IXh / IXl / IYh / IYl
  if (op == 0x24 || op == 0x25 || op == 0x2C || op == 0x2D || op == 0x26 || op == 0x2E) return true;
  if (op >= 0x40 && op < 0x80 && op != 0x76) {
    const int dst = (op >> 3) & 7, src = op & 7;
    // Next to an (IX+d) operand, H and L are the real registers: 0x66 is an index form but not one
    // on a half. Every opcode accepted here is also an index form, so the 9-cycle rule and the
    // 4-cycle rule never meet.
    if (src == 6 || dst == 6) return false;
    return src == 4 || src == 5 || dst == 4 || dst == 5;
  }
  if (op >= 0x80 && op < 0xC0) return (op & 7) == 4 || (op & 7) == 5;
  return false;
}

// 8-bit arithmetic and logic other than CP, INC and DEC: their F comes whole
// from the flag tables.
bool table_flags_main(int op) {
  // Stops before 0xB8 to 0xBF, which are CP; CP n (0xFE) is absent below for the same reason. CP
  // takes bits 5 and 3 from its operand, as the chip does, and needs no adjustment.
  if (op >= 0x80 && op < 0xB8) return true;
  if (op == 0xC6 || op == 0xCE || op == 0xD6 || op == 0xDE || op == 0xE6 || op == 0xEE || op == 0xF6) return true;
  if (op < 0x40 && ((op & 7) == 4 || (op & 7) == 5)) return true;
  return false;
}

struct Difference {
  const char *rule;
  bool (*applies)(const Context &);
  void (*apply)(const Context &, Expected &);
};

// Every rule that applies is used, from top to bottom, and several may meet on one vector. The
// mask 0x28 is bits 5 and 3 of F. An example for the prefix rule is DD 01, LD BC,nn: the chip
// takes 4 + 10 = 14 cycles, and taking off the 10 of the unprefixed opcode leaves 4.
const Difference kDifferences[] = {
  {"8-bit arithmetic, logic, INC and DEC take F from the flag tables, which never set bits 5 and 3",
   [](const Context &c) {
     const int m = main_equivalent(c.in);
     return m >= 0 && table_flags_main(m);
   },
   [](const Context &, Expected &e) { e.regs.f &= ~0x28; }},
  {"RLCA, RRCA, RLA and RRA keep bits 5 and 3 of F",
   [](const Context &c) {
     // RLCA with A = 0x80 and F = 0x28: the chip copies the bits from the new A, 0x01, and so
     // clears them; the rule puts the 0x28 of the initial F back.
     const int m = main_equivalent(c.in);
     return m == 0x07 || m == 0x0F || m == 0x17 || m == 0x1F;
   },
   [](const Context &c, Expected &e) { e.regs.f = (e.regs.f & ~0x28) | (c.init.f & 0x28); }},
  {"SCF and CCF take bits 5 and 3 of F from A alone",
   [](const Context &c) {
     const int m = main_equivalent(c.in);
     return m == 0x37 || m == 0x3F;
   },
   [](const Context &c, Expected &e) { e.regs.f = (e.regs.f & ~0x28) | (c.init.a & 0x28); }},
  {"CB rotates and shifts and BIT take F from the flag tables (bits 5 and 3 clear)",
   [](const Context &c) {
     // RES and SET, from 0x80 up, leave F alone and so are not adjusted.
     return (c.in.set == Instr::CB || c.in.set == Instr::DDCB || c.in.set == Instr::FDCB) && c.in.op < 0x80;
   },
   [](const Context &, Expected &e) { e.regs.f &= ~0x28; }},
  {"IN r,(C), NEG, RRD, RLD, LD A,I and LD A,R take F from the flag tables (bits 5 and 3 clear)",
   [](const Context &c) {
     // The range has to be tested as well as the low bits: further up, 0xA0 (LDI) also has (op &
     // 7) == 0, and its bits 5 and 3 are kept, not cleared.
     if (c.in.set != Instr::ED || c.in.op < 0x40 || c.in.op >= 0x80) return false;
     const int op = c.in.op;
     return (op & 7) == 0 || (op & 7) == 4 || op == 0x67 || op == 0x6F || op == 0x57 || op == 0x5F;
   },
   [](const Context &, Expected &e) { e.regs.f &= ~0x28; }},
  {"LDI, LDD, LDIR and LDDR keep bits 5 and 3 of F",
   [](const Context &c) { return c.in.set == Instr::ED && (c.in.op & 0xE7) == 0xA0; },
   [](const Context &c, Expected &e) { e.regs.f = (e.regs.f & ~0x28) | (c.init.f & 0x28); }},
  {"CPI, CPD, CPIR and CPDR clear bits 5 and 3 of F",
   [](const Context &c) { return c.in.set == Instr::ED && (c.in.op & 0xE7) == 0xA1; },
   [](const Context &, Expected &e) { e.regs.f &= ~0x28; }},
  {"INI, IND, OUTI, OUTD and their repeats set F to 0x42 when B reaches 0, else 0x02",
   [](const Context &c) { return c.in.set == Instr::ED && (c.in.op & 0xE6) == 0xA2; },
   [](const Context &, Expected &e) { e.regs.f = e.regs.b == 0 ? 0x42 : 0x02; }},
  {"INI, IND, INIR and INDR read the port with B already decremented",
   [](const Context &c) { return c.in.set == Instr::ED && (c.in.op & 0xE7) == 0xA2; },
   [](const Context &, Expected &e) {
     // Taking 0x100 off lowers the B half of the address and leaves C. With B = 0 it wraps: 0x0034
     // becomes 0xFF34.
     for (auto &r : e.reads) r.port = static_cast<uint16_t>(r.port - 0x100);
   }},
  {"RETN and RETI cost 8 cycles",
   [](const Context &c) { return c.in.set == Instr::ED && c.in.op >= 0x40 && c.in.op < 0x80 && (c.in.op & 7) == 5; },
   [](const Context &, Expected &e) { e.cycles = 8; }},
  {"RETI acts as RET: IFF1 keeps its value",
   [](const Context &c) {
     return c.in.set == Instr::ED && (c.in.op == 0x4D || c.in.op == 0x5D || c.in.op == 0x6D || c.in.op == 0x7D);
   },
   [](const Context &c, Expected &e) { e.regs.iff1 = c.init.iff1; }},
  {"a DD or FD prefix before an opcode without an index form costs 4 cycles in all, plus a taken branch's extra",
   [](const Context &c) { return c.in.index() && !is_index_form(c.in.op); },
   [](const Context &c, Expected &e) { e.cycles -= z80_cycles_main[c.in.op]; }},
  {"the forms on IXh, IXl, IYh and IYl cost 9 cycles",
   [](const Context &c) { return c.in.index() && on_index_half(c.in.op); },
   [](const Context &, Expected &e) { e.cycles = 9; }},
  {"R counts in all 8 bits (the chip keeps bit 7)",
   [](const Context &c) { return !(c.in.set == Instr::ED && c.in.op == 0x4F); },
   [](const Context &c, Expected &e) { e.regs.r = (c.init.r + ((e.regs.r - c.init.r) & 0x7F)) & 0xFF; }},
  {"index forms and DDCB/FDCB step R once more (3 in all); DD 64 and DD 6D do not",
   [](const Context &c) {
     if (c.in.set == Instr::DDCB || c.in.set == Instr::FDCB) return true;
     if (!c.in.index() || !is_index_form(c.in.op)) return false;
     // These are LD IXh,IXh and LD IXl,IXl; their FD counterparts do take the extra step.
     return !(c.in.set == Instr::DD && (c.in.op == 0x64 || c.in.op == 0x6D));
   },
   [](const Context &, Expected &e) { e.regs.r = (e.regs.r + 1) & 0xFF; }},
  {"HALT leaves PC on the HALT opcode",
   [](const Context &c) { return main_equivalent(c.in) == 0x76; },
   [](const Context &, Expected &e) { e.regs.pc = (e.regs.pc - 1) & 0xFFFF; }},
  {"EI that enables interrupts runs the next instruction too (a NOP in this test's memory)",
   [](const Context &c) { return main_equivalent(c.in) == 0xFB && c.init.iff1 == 0; },
   [](const Context &, Expected &e) {
     // One call to z80_execute covers both instructions here, so the NOP's byte, R step and 4
     // cycles are added to the recording.
     e.regs.pc = (e.regs.pc + 1) & 0xFFFF;
     e.regs.r = (e.regs.r + 1) & 0xFF;
     e.cycles += 4;
   }},
};
constexpr size_t kDifferenceCount = sizeof kDifferences / sizeof kDifferences[0];

Instr instr_of_file(const std::string &stem) {
  // "xx", "cb xx", "ed xx", "dd xx", "fd xx", "dd cb __ xx", "fd cb __ xx"
  std::vector<std::string> parts;
  size_t s = 0;
  while (s <= stem.size()) {
    size_t e = stem.find(' ', s);
    if (e == std::string::npos) e = stem.size();
    parts.push_back(stem.substr(s, e - s));
    s = e + 1;
  }
  // "dd cb __ 46" has four parts, the third standing for the displacement, and gives DDCB with op
  // 0x46; "cb 46" gives CB with the same op. A last part that does not start as a number makes
  // std::stoul throw.
  const int last = static_cast<int>(std::stoul(parts.back(), nullptr, 16));
  if (parts.size() == 1) return {Instr::Main, last};
  if (parts.size() == 4) return {parts[0] == "dd" ? Instr::DDCB : Instr::FDCB, last};
  if (parts[0] == "cb") return {Instr::CB, last};
  if (parts[0] == "ed") return {Instr::ED, last};
  return {parts[0] == "dd" ? Instr::DD : Instr::FD, last};
}

// GoogleTest uses these as test names too, so they may hold only letters, digits and underscores.
const char *set_name(Instr::Set s) {
  static const char *names[] = {"unprefixed", "CB", "ED", "DD", "FD", "DDCB", "FDCB"};
  return names[s];
}

struct Tally {
  int files = 0, tests = 0, passed = 0;
  size_t applied[kDifferenceCount] = {};
};

std::string describe(const Regs &r) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "pc=%04X sp=%04X a=%02X f=%02X b=%02X c=%02X d=%02X e=%02X h=%02X l=%02X ix=%04X iy=%04X "
                "i=%02X r=%02X af'=%04X bc'=%04X de'=%04X hl'=%04X iff1=%d iff2=%d im=%d",
                r.pc, r.sp, r.a, r.f, r.b, r.c, r.d, r.e, r.h, r.l, r.ix, r.iy, r.i, r.r, r.af2, r.bc2, r.de2,
                r.hl2, r.iff1, r.iff2, r.im);
  return buf;
}

bool same(const Regs &x, const Regs &y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Runs one vector; returns an empty string when it passes.
std::string run_vector(const Json &t, const Instr &in, Tally &tally) {
  const Json &ji = t["initial"], &jf = t["final"];
  const Regs init = regs_of(ji);

  // Zeros are NOPs, which the EI rule relies on; the vector's own bytes go in further down.
  std::memset(z80_image, 0, sizeof z80_image);
  Z80State &z = z80_state;
  // Clears what the previous vector left, such as halt, and irq_callback with it, so the callback
  // has to be set again below.
  z = Z80State{};
  z.PC = static_cast<uint16_t>(init.pc);
  z.SP = static_cast<uint16_t>(init.sp);
  z.IX = static_cast<uint16_t>(init.ix);
  z.IY = static_cast<uint16_t>(init.iy);
  z.AF = static_cast<uint16_t>((init.a << 8) | init.f);
  z.BC = static_cast<uint16_t>((init.b << 8) | init.c);
  z.DE = static_cast<uint16_t>((init.d << 8) | init.e);
  z.HL = static_cast<uint16_t>((init.h << 8) | init.l);
  z.I = static_cast<uint8_t>(init.i);
  z.R = static_cast<uint8_t>(init.r);
  // r2 starts with bit 7 of the recorded r, R with all of it. From 0x7F, two steps give 0x01 on
  // the chip and 0x81 in R. The rule on R changes the recording to match: (0x01 - 0x7F) & 0x7F =
  // 2, and 0x7F + 2 = 0x81.
  z.r2 = static_cast<uint8_t>(init.r & 0x80);
  z.AF2 = static_cast<uint16_t>(init.af2);
  z.BC2 = static_cast<uint16_t>(init.bc2);
  z.DE2 = static_cast<uint16_t>(init.de2);
  z.HL2 = static_cast<uint16_t>(init.hl2);
  z.IFF1 = static_cast<uint8_t>(init.iff1);
  z.IFF2 = static_cast<uint8_t>(init.iff2);
  z.IM = static_cast<uint8_t>(init.im);
  z.irq_callback = z80_default_irq_ack;
  for (const Json &m : ji["ram"].items) z80_image[m.items[0].number & 0xFFFF] = static_cast<uint8_t>(m.items[1].number);

  // The cycles array has one entry per T-state, so its length is the expected count.
  Expected e{regs_of(jf), static_cast<int>(t["cycles"].items.size()), {}, {}};
  g_reads_pending.clear();
  g_reads.clear();
  g_writes.clear();
  for (const Json &p : t["ports"].items) {
    const PortAccess a{static_cast<uint16_t>(p.items[0].number), static_cast<uint8_t>(p.items[1].number)};
    if (p.items[2].text == "r") {
      // The same record serves twice: here as the answer to give, below as the access to expect. A
      // rule may change the port in e.reads, while z80_port_read uses only the value queued here.
      g_reads_pending.push_back(a);
      e.reads.push_back(a);
    } else {
      e.writes.push_back(a);
    }
  }

  const Context ctx{in, init};
  for (size_t k = 0; k < kDifferenceCount; ++k) {
    if (kDifferences[k].applies(ctx)) {
      kDifferences[k].apply(ctx, e);
      ++tally.applied[k];
    }
  }

  const int used = z80_execute(1);
  const Regs got = regs_of_core();

  std::string why;
  if (!same(got, e.regs)) why += "\n  registers: got      " + describe(got) + "\n             expected " + describe(e.regs);
  if (used != e.cycles) why += "\n  cycles: got " + std::to_string(used) + ", expected " + std::to_string(e.cycles);
  for (const Json &m : jf["ram"].items) {
    const int a = static_cast<int>(m.items[0].number & 0xFFFF);
    if (z80_image[a] != m.items[1].number)
      why += "\n  memory " + std::to_string(a) + ": got " + std::to_string(z80_image[a]) + ", expected " +
             std::to_string(m.items[1].number);
  }
  // Order and length count too. The fields are compared one by one because PortAccess may hold
  // padding.
  auto same_ports = [](const std::vector<PortAccess> &x, const std::vector<PortAccess> &y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i].port != y[i].port || x[i].value != y[i].value) return false;
    return true;
  };
  if (!same_ports(g_writes, e.writes)) why += "\n  port writes differ";
  if (!same_ports(g_reads, e.reads)) why += "\n  port reads differ";
  return why;
}

class Z80Vectors : public ::testing::TestWithParam<Instr::Set> {
 protected:
  static void SetUpTestSuite() { z80_reset(); }
};

TEST_P(Z80Vectors, MatchTheChipExceptForTheListedDifferences) {
  const fs::path dir = fs::path(TAVRIL_SHARED_FIXTURES) / "z80-vectors";
  // A missing folder skips the test, but a folder without files for this set fails it below.
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no Z80 vector folder at " << dir.string();

  std::vector<fs::path> files;
  for (const auto &entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The length test comes first because size() - 9 would wrap on a shorter name.
    if (name.size() < 9 || name.compare(name.size() - 9, 9, ".jsonl.gz") != 0) continue;
    if (instr_of_file(name.substr(0, name.size() - 9)).set == GetParam()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no vector files for this set";

  Tally tally;
  // Caps the printed failures at 40 per set. Later ones are still not counted in passed, so the
  // comparison after the loop fails all the same.
  int reported = 0;
  for (const fs::path &file : files) {
    const std::string name = file.filename().string();
    const Instr in = instr_of_file(name.substr(0, name.size() - 9));
    std::vector<std::string> lines;
    ASSERT_TRUE(read_gzip_lines(file, lines)) << file;
    ++tally.files;
    for (const std::string &line : lines) {
      // Must be new for each line, since the reader appends to what it is given.
      Json t;
      ASSERT_TRUE(JsonReader(line).parse(t)) << "unreadable record in " << name;
      ++tally.tests;
      const std::string why = run_vector(t, in, tally);
      if (why.empty()) {
        ++tally.passed;
      } else if (reported < 40) {
        ++reported;
        ADD_FAILURE() << t["name"].text << why;
      }
    }
  }
  EXPECT_EQ(tally.passed, tally.tests);
  std::printf("%s set: %d files, %d of %d vectors pass\n", set_name(GetParam()), tally.files, tally.passed,
              tally.tests);
  for (size_t k = 0; k < kDifferenceCount; ++k)
    if (tally.applied[k] != 0) std::printf("  %6zu x %s\n", tally.applied[k], kDifferences[k].rule);
}

INSTANTIATE_TEST_SUITE_P(Sets, Z80Vectors,
                         ::testing::Values(Instr::Main, Instr::CB, Instr::ED, Instr::DD, Instr::FD, Instr::DDCB,
                                           Instr::FDCB),
                         [](const ::testing::TestParamInfo<Instr::Set> &i) { return std::string(set_name(i.param)); });

}  // namespace
