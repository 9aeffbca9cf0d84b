#pragma once

// One pass over the board's save-state bytes. A component names each of its
// fields once, in layout order, in a single state function; the same function
// then writes a snapshot, reads one back, or only measures the layout (offsets
// and size, with nothing read or written). Saving and loading cannot drift
// apart, and the layout's offsets come from the code that lays it out.
//
// Fields are fixed-width little-endian. A field that needs converting between
// the state and its stored form is converted into a local before the call and
// back after it (when reading()).

#include <cstddef>
#include <cstdint>
#include <cstring>

class StateStream {
 public:
  enum class Mode : uint8_t { Write, Read, Measure };

  // Fields whose offsets the snapshot check needs; measuring records them.
  enum Mark : int { kBankOffset, kScanline, kPaletteBank, kVramAddress, kRtcBitIndex, kMarkCount };

  static StateStream writer(uint8_t *at) { return StateStream(Mode::Write, at, nullptr); }
  static StateStream reader(const uint8_t *at) { return StateStream(Mode::Read, nullptr, at); }
  static StateStream measurer() { return StateStream(Mode::Measure, nullptr, nullptr); }

  bool reading() const { return mode_ == Mode::Read; }
  bool writing() const { return mode_ == Mode::Write; }

  // Bytes passed since the stream began.
  size_t offset() const { return pos_; }

  void u8(uint8_t &v) {
    if (mode_ == Mode::Write) out_[pos_] = v;
    else if (mode_ == Mode::Read) v = in_[pos_];
    pos_ += 1;
  }
  void u16(uint16_t &v) {
    if (mode_ == Mode::Write) {
      out_[pos_] = uint8_t(v);
      out_[pos_ + 1] = uint8_t(v >> 8);
    } else if (mode_ == Mode::Read) {
      v = uint16_t(in_[pos_] | in_[pos_ + 1] << 8);
    }
    pos_ += 2;
  }
  void u32(uint32_t &v) {
    if (mode_ == Mode::Write) {
      for (int i = 0; i < 4; ++i) out_[pos_ + size_t(i)] = uint8_t(v >> (8 * i));
    } else if (mode_ == Mode::Read) {
      v = uint32_t(in_[pos_]) | uint32_t(in_[pos_ + 1]) << 8 | uint32_t(in_[pos_ + 2]) << 16 |
          uint32_t(in_[pos_ + 3]) << 24;
    }
    pos_ += 4;
  }
  void i32(int32_t &v) {
    uint32_t u = uint32_t(v);
    u32(u);
    v = int32_t(u);
  }
  void f64(double &v) {
    uint64_t bits = 0;
    if (mode_ == Mode::Write) std::memcpy(&bits, &v, 8);
    uint32_t low = uint32_t(bits), high = uint32_t(bits >> 32);
    u32(low);
    u32(high);
    if (mode_ == Mode::Read) {
      bits = uint64_t(high) << 32 | low;
      std::memcpy(&v, &bits, 8);
    }
  }
  // A run of bytes stored as they lie in memory (RAM images, register files).
  void bytes(void *data, size_t n) {
    if (mode_ == Mode::Write) std::memcpy(out_ + pos_, data, n);
    else if (mode_ == Mode::Read) std::memcpy(data, in_ + pos_, n);
    pos_ += n;
  }
  // Reserved bytes: written as zeros, passed over when reading.
  void reserved(size_t n) {
    if (mode_ == Mode::Write) std::memset(out_ + pos_, 0, n);
    pos_ += n;
  }
  // Records the offset of the field that follows, when measuring.
  void mark(Mark m) {
    if (mode_ == Mode::Measure) marks_[m] = pos_;
  }
  size_t markOffset(Mark m) const { return marks_[m]; }

  // The write or read position, for code that walks the bytes itself.
  uint8_t *writeCursor() const { return out_ ? out_ + pos_ : nullptr; }
  const uint8_t *readCursor() const { return in_ ? in_ + pos_ : nullptr; }
  void advance(size_t n) { pos_ += n; }

 private:
  StateStream(Mode mode, uint8_t *out, const uint8_t *in) : out_(out), in_(in), mode_(mode) {}

  uint8_t *out_;
  const uint8_t *in_;
  size_t pos_ = 0;
  Mode mode_;
  size_t marks_[kMarkCount] = {};
};

// The named save and load entry points of a component, over its state
// function: write or read at the cursor and advance it past the section.
inline void tavril_state_save(void (*stateFunction)(StateStream &), uint8_t *&cursor) {
  StateStream s = StateStream::writer(cursor);
  stateFunction(s);
  cursor += s.offset();
}
inline void tavril_state_load(void (*stateFunction)(StateStream &), const uint8_t *&cursor) {
  StateStream s = StateStream::reader(cursor);
  stateFunction(s);
  cursor += s.offset();
}
// The bytes a component's section takes.
inline size_t tavril_state_size(void (*stateFunction)(StateStream &)) {
  StateStream s = StateStream::measurer();
  stateFunction(s);
  return s.offset();
}
