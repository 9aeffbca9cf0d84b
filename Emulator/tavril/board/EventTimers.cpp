#include "Emulator/tavril/board/EventTimers.h"

#include <cstring>

#include "Emulator/tavril/board/StateStream.h"
#include "Emulator/tavril/ym2610/ym2610.h"

EventTimers tavril_event_timers = {};

int tavril_timer_schedule(double delay, int param) {
  EventTimers &t = tavril_event_timers;
  for (int i = 0; i < TAVRIL_TIMER_SLOTS; ++i) {
    EventTimer &s = t.slots[i];
    if (s.stopped == 0) continue;
    s.due = t.clock + delay;
    s.param = param;
    s.callback = ym2610_timer_expired;
    s.stopped = 0;
    return i;
  }
  return -1;
}

void tavril_timer_stop(int slot) {
  if (slot < 0 || slot >= TAVRIL_TIMER_SLOTS) return;
  tavril_event_timers.slots[slot].stopped = 1;
  tavril_event_timers.slots[slot].callback = nullptr;
}

void tavril_timers_stop_all() {
  for (int i = 0; i < TAVRIL_TIMER_SLOTS; ++i) tavril_timer_stop(i);
}

void tavril_timers_advance() {
  EventTimers &t = tavril_event_timers;
  if (!t.initialised) {
    tavril_timers_stop_all();
    t.step = TAVRIL_TIMER_STEP;
    t.initialised = true;
  }
  t.clock += t.step;
  for (int i = 0; i < TAVRIL_TIMER_SLOTS; ++i) {
    EventTimer &s = t.slots[i];
    if (s.stopped != 0 || t.clock < s.due) continue;
    // The slot stays marked running while its callback runs, so a timer the
    // callback restarts lands in another free slot.
    if (s.callback) s.callback(s.param);
    s.stopped = 1;
    s.callback = nullptr;
  }
}

double tavril_timers_clock() { return tavril_event_timers.clock; }

void tavril_timers_stream_state(StateStream &s) {
  EventTimers &t = tavril_event_timers;
  for (EventTimer &slot : t.slots) {
    s.f64(slot.due);
    s.i32(slot.param);
    s.i32(slot.stopped);
    if (s.reading()) slot.callback = slot.stopped == 0 ? ym2610_timer_expired : nullptr;
  }
  s.f64(t.clock);
  // The sound chip's handles are not in any section: point them at the
  // slots that now carry its timers.
  if (s.reading()) ym2610_sync_timer_handles();
}

void tavril_timers_save(uint8_t *&cursor) { tavril_state_save(tavril_timers_stream_state, cursor); }
void tavril_timers_load(const uint8_t *&cursor) { tavril_state_load(tavril_timers_stream_state, cursor); }
