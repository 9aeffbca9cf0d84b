/*
 * Keeps a calendar clock in BCD, with month and weekday in plain binary, and gives the machine a
 * bit-serial port to it. rtc_tick drives time: sixty calls make a second, and carries ripple up to
 * the year. rtc_write_control drives the port: a falling clock edge shifts one bit in, a falling
 * strobe edge runs the command held in the last bits. Both work on rtc_state, and outgoing time
 * bits come from the live fields, not the shift register.
 */
#include "Emulator/tavril/board/Rtc.h"

#include <cstring>

#include "Emulator/tavril/board/StateStream.h"

RtcState rtc_state;

namespace {

constexpr uint32_t kFramesPerSecond = 60;
constexpr uint32_t kTimeRegisterBits = 48;
constexpr uint32_t kShiftOutEdges = 52;

// BCD increment: carries into the tens digit when the units pass 9.
// Returns whether the units digit carried.
bool bcdIncrement(uint32_t &v) {
  v += 1;
  if ((v & 0xF) >= 10) {
    // 0x59 becomes 0x5A and then 0x60; 0x99 becomes 0xA0, so callers apply their own limit.
    v = (v & 0xF0) + 0x10;
    return true;
  }
  return false;
}

// Bit 0 is the lowest seconds bit and bit 47 the top year bit. rtc_load_time unpacks the same
// layout, so the two must change together.
uint64_t timeRegister() {
  const RtcState &s = rtc_state;
  return static_cast<uint64_t>(s.seconds & 0xFF) | static_cast<uint64_t>(s.minutes & 0xFF) << 8 |
         static_cast<uint64_t>(s.hours & 0xFF) << 16 | static_cast<uint64_t>(s.day & 0xFF) << 24 |
         static_cast<uint64_t>(s.weekday & 0xF) << 32 | static_cast<uint64_t>(s.month & 0xF) << 36 |
         static_cast<uint64_t>(s.year & 0xFF) << 40;
}

// New bits are ORed in, so the register must be zero before another sequence starts.
void clearShiftRegister() {
  rtc_state.shiftLow = 0;
  rtc_state.shiftHigh = 0;
}

// The section's field order.
uint32_t *const kFields[] = {
    &rtc_state.seconds,      &rtc_state.minutes,    &rtc_state.hours,      &rtc_state.day,
    &rtc_state.month,        &rtc_state.year,       &rtc_state.weekday,    &rtc_state.frameCounter,
    &rtc_state.pulseCounter, &rtc_state.pulsePeriod, &rtc_state.pulseOut,  &rtc_state.dataOut,
    &rtc_state.bitIndex,     &rtc_state.lastClock,  &rtc_state.lastStrobe, &rtc_state.shiftOutMode,
    &rtc_state.reserved,     &rtc_state.shiftLow,   &rtc_state.shiftHigh,
};
static_assert(sizeof(kFields) / sizeof(kFields[0]) == 19);

}  // namespace

void rtc_reset() {
  // Zero in both last levels keeps the first control write from counting as a falling edge.
  std::memset(&rtc_state, 0, sizeof(rtc_state));
  rtc_state.day = 0x04;
  rtc_state.month = 1;
  rtc_state.year = 0x99;
  rtc_state.weekday = 1;
  rtc_state.pulsePeriod = 1;
}

void rtc_advance_month() {
  RtcState &s = rtc_state;
  s.month += 1;
  if (s.month == 13) {
    s.month = 1;
    bcdIncrement(s.year);
    if (s.year >= 0xA0) s.year = 0;
  }
}

void rtc_advance_day() {
  RtcState &s = rtc_state;
  bcdIncrement(s.day);
  s.weekday += 1;
  if (s.weekday == 7) s.weekday = 0;

  const uint32_t twoDigitYear = ((s.year >> 4) & 0xF) * 10 + (s.year & 0xF);
  const bool leap = twoDigitYear % 4 == 0;
  bool over = false;
  // The day is already incremented, so each case compares with the first BCD value past the
  // month's end.
  switch (s.month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      over = s.day == 0x32;
      break;
    case 4: case 6: case 9: case 11:
      over = s.day == 0x31;
      break;
    case 2:
      over = s.day == (leap ? 0x30u : 0x29u);
      break;
    default:
      break;  // a month the chip does not know never ends
  }
  if (over) {
    s.day = 1;
    rtc_advance_month();
  }
}

void rtc_tick() {
  RtcState &s = rtc_state;
  s.pulseCounter += 1;
  if (s.pulseCounter >= s.pulsePeriod) {
    s.pulseOut = 1 - (s.pulseOut & 1);
    s.pulseCounter = 0;
  }
  s.frameCounter += 1;
  if (s.frameCounter < kFramesPerSecond) return;
  s.frameCounter = 0;

  // The increment takes effect even when this returns; only a step such as 0x59 to 0x60 goes on to
  // the minutes.
  if (!bcdIncrement(s.seconds) || s.seconds < 0x60) return;
  s.seconds = 0;
  if (!bcdIncrement(s.minutes) || s.minutes < 0x60) return;
  s.minutes = 0;
  bcdIncrement(s.hours);
  // 0x23 to 0x24 does not carry the units digit, so the carry result cannot be used here.
  if (s.hours < 0x24) return;
  s.hours = 0;
  rtc_advance_day();
}

uint32_t rtc_output_bit(uint32_t index) {
  if (index >= kTimeRegisterBits) return 0;
  return static_cast<uint32_t>(timeRegister() >> index) & 1;
}

void rtc_load_time() {
  RtcState &s = rtc_state;
  s.seconds = s.shiftLow & 0xFF;
  s.minutes = (s.shiftLow >> 8) & 0xFF;
  s.hours = (s.shiftLow >> 16) & 0xFF;
  s.day = (s.shiftLow >> 24) & 0xFF;
  s.weekday = s.shiftHigh & 0xF;
  s.month = (s.shiftHigh >> 4) & 0xF;
  s.year = (s.shiftHigh >> 8) & 0xFF;
}

void rtc_command() {
  RtcState &s = rtc_state;
  // The four command bits are the last ones clocked in; shift counts wrap at
  // 32 (an index below 4 reads the register's top bits, which are clear
  // unless more than 28 bits were clocked).
  const uint32_t cmd = s.bitIndex <= 31 ? (s.shiftLow >> ((s.bitIndex - 4) & 31)) & 0xFF
                                        : (s.shiftHigh >> ((s.bitIndex - 36) & 31)) & 0xFF;
  switch (cmd) {
    case 1:
      s.bitIndex = 0;
      // Bit 0 is presented here because rtc_shift_clock raises the index first and so continues
      // with bit 1.
      if (s.shiftOutMode) s.dataOut = rtc_output_bit(0);
      clearShiftRegister();
      break;
    case 2:
      s.reserved = 0;
      // After 48 time bits and 4 command bits the index is 52: cmd came from shiftHigh >> 16, and
      // the time lies below it.
      rtc_load_time();
      break;
    case 3:
      s.shiftOutMode = 1;
      break;
    case 7:
      s.pulsePeriod = 1;
      break;
    case 8:
      s.pulsePeriod = 30;
      break;
    default:
      break;
  }
}

void rtc_shift_clock(uint32_t bit) {
  RtcState &s = rtc_state;
  // Bits past the 64-bit register are dropped and the index stops there.
  if (s.bitIndex < RTC_SHIFT_BITS) {
    if (s.bitIndex < 32)
      s.shiftLow |= (bit & 1) << s.bitIndex;
    else
      s.shiftHigh |= (bit & 1) << (s.bitIndex - 32);
    s.bitIndex += 1;
  }
  if (s.shiftOutMode) {
    // The 48th clock leaves bit 47 on dataOut; four more end the mode.
    if (s.bitIndex < kTimeRegisterBits) s.dataOut = rtc_output_bit(s.bitIndex);
    if (s.bitIndex == kShiftOutEdges) {
      s.shiftOutMode = 0;
      clearShiftRegister();
      s.bitIndex = 0;
    }
  }
}

void rtc_write_control(uint32_t value) {
  RtcState &s = rtc_state;
  // Strobe goes before clock: if both fall in one write, the command sees only earlier bits and
  // the new bit starts the next sequence.
  if (s.lastStrobe != 0 && (value & 4) == 0) {
    rtc_command();
    clearShiftRegister();
    s.bitIndex = 0;
  }
  s.lastStrobe = value & 4;
  if (s.lastClock != 0 && (value & 2) == 0) rtc_shift_clock(value & 1);
  s.lastClock = value & 2;
}

// Saving and loading share this walk over kFields, so reordering that table changes the snapshot
// layout.
void rtc_stream_state(StateStream &s) {
  for (uint32_t *field : kFields) {
    if (field == &rtc_state.bitIndex) s.mark(StateStream::kRtcBitIndex);
    s.u32(*field);
  }
  s.reserved(4);
  // The index arrives from outside: keep it inside the shift register.
  if (s.reading() && rtc_state.bitIndex > RTC_SHIFT_BITS) rtc_state.bitIndex = RTC_SHIFT_BITS;
}

void rtc_save_state(uint8_t *&cursor) { tavril_state_save(rtc_stream_state, cursor); }
void rtc_load_state(const uint8_t *&cursor) { tavril_state_load(rtc_stream_state, cursor); }
