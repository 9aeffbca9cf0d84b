#pragma once

// The board's serial calendar clock chip. It counts in BCD and advances with
// the frame count (60 frames per second), never with the host's clock.

#include <cstddef>
#include <cstdint>

class StateStream;

// All fields are 32-bit; they are kept unsigned so that values loaded from a
// snapshot or from the other player's machine never overflow.
struct RtcState {
  uint32_t seconds;       // BCD 0x00-0x59
  uint32_t minutes;       // BCD 0x00-0x59
  uint32_t hours;         // BCD 0x00-0x23
  uint32_t day;           // BCD 0x01-0x31
  uint32_t month;         // binary 1-12
  uint32_t year;          // BCD 0x00-0x99
  uint32_t weekday;       // 0-6
  uint32_t frameCounter;  // frames towards the next second
  uint32_t pulseCounter;  // frames towards the next pulse toggle
  uint32_t pulsePeriod;   // 1 or 30
  uint32_t pulseOut;      // pulse output bit
  uint32_t dataOut;       // serial data output bit
  uint32_t bitIndex;      // bits clocked since the last strobe, at most RTC_SHIFT_BITS
  uint32_t lastClock;     // clock line at the last control write: 0 or 2
  uint32_t lastStrobe;    // strobe line at the last control write: 0 or 4
  uint32_t shiftOutMode;  // 1 while the time is shifted out
  uint32_t reserved;      // saved and loaded only
  uint32_t shiftLow;      // shift register bits 0-31
  uint32_t shiftHigh;     // shift register bits 32-63
};
extern RtcState rtc_state;

// Width of the shift register; bits clocked in beyond it are dropped.
constexpr uint32_t RTC_SHIFT_BITS = 64;
constexpr size_t RTC_STATE_BYTES = 80;

void rtc_reset();
void rtc_tick();
void rtc_write_control(uint32_t value);

// The 80-byte state section: written, read or measured through the stream.
void rtc_stream_state(StateStream &s);
// Write or read the section at the cursor and advance it.
void rtc_save_state(uint8_t *&cursor);
void rtc_load_state(const uint8_t *&cursor);

// Internal steps, exposed for tests.
void rtc_command();
void rtc_shift_clock(uint32_t bit);
uint32_t rtc_output_bit(uint32_t index);  // bit of the 48-bit time register, 0 above 47
void rtc_load_time();
void rtc_advance_day();
void rtc_advance_month();
