#pragma once

// The emulated clock and three one-shot event timers. The clock advances
// 64 microseconds per scan line; the sound chip's timers A and B run in the
// slots. A timer fires at the first advance at or after its due time.

#include <cstdint>

class StateStream;

constexpr int TAVRIL_TIMER_SLOTS = 3;
constexpr double TAVRIL_TIMER_STEP = 6.4e-5;   // seconds per scan line
constexpr int TAVRIL_TIMERS_STATE_SIZE = 56;   // snapshot section bytes

struct EventTimer {
  double due;                  // clock value at which the timer fires
  int32_t param;               // handed to the callback (the sound chip's timer number)
  int32_t stopped;             // non-zero: the slot is free
  void (*callback)(int param); // none for a stopped slot
};

struct EventTimers {
  double clock;                // seconds since program start
  double step;                 // fixed at the first advance
  EventTimer slots[TAVRIL_TIMER_SLOTS];
  bool initialised;
};

extern EventTimers tavril_event_timers;

// Starts a timer delay seconds from now; returns its slot (0-2) or -1 when
// every slot is running.
int tavril_timer_schedule(double delay, int param);

// Frees a slot (out-of-range slots are ignored).
void tavril_timer_stop(int slot);

// Machine reset: every slot stopped; the clock keeps running.
void tavril_timers_stop_all();

// Advances the clock one step and fires the due timers in slot order.
void tavril_timers_advance();

// The emulated clock in seconds.
double tavril_timers_clock();

// Snapshot section (56 bytes): per slot due, param, stopped; then the clock.
void tavril_timers_stream_state(StateStream &s);
void tavril_timers_save(uint8_t *&cursor);
void tavril_timers_load(const uint8_t *&cursor);
