/*
 * Models joystick handles across restarts of the subsystem. Opens and closes are counted per pad
 * index, and stopping a running joystick subsystem drops all handles and moves to a new
 * generation. A close must name the generation it belongs to, which lets a test tell balanced
 * handles from ones that outlived a restart. Tests fill pads, failing and queue, and read the
 * counters afterwards.
 */
#pragma once

// Pads, SDL's subsystems and its event queue, simulated.

#include <deque>
#include <map>
#include <vector>

#include "Cocos2DX/common/JoystickBackend.h"

namespace kestest {

class FakeJoystickBackend : public JoystickBackend {
 public:
  uint32_t wasInit(uint32_t flags) override { return initialised & flags; }
  int init(uint32_t flags) override {
    initCalls.push_back(flags);
    initialised |= flags;
    return 0;
  }
  int initSubSystem(uint32_t flags) override {
    initCalls.push_back(flags);
    initialised |= flags;
    return 0;
  }
  void quitSubSystem(uint32_t flags) override {
    quitCalls.push_back(flags);
    // Stopping a joystick subsystem that is not running leaves the handles and the generation
    // alone.
    if ((flags & kJoystick) && (initialised & kJoystick)) dropHandles();
    initialised &= ~flags;
  }
  void quit() override {
    ++quits;
    if (initialised & kJoystick) dropHandles();
    initialised = 0;
  }
  int numJoysticks() override {
    // The override applies even with the subsystem stopped, and 0 is a valid value for it.
    if (sdlCountOverride >= 0) return sdlCountOverride;
    return (initialised & kJoystick) ? static_cast<int>(pads.size()) : 0;
  }
  bool open(int index, JoystickInfo &info) override {
    if (!(initialised & kJoystick) || index < 0 || index >= static_cast<int>(pads.size())) return false;
    // Only the presence of the index counts, so an entry holding false fails the open too.
    if (failing.count(index)) return false;
    ++openHandles[index];
    info = pads[static_cast<size_t>(index)];
    return true;
  }
  void close(int index, uint64_t gen) override {
    // For example, a handle opened in generation 1 and closed after one restart, in generation 2,
    // only adds to staleCloses; the count of a newly opened handle is not lowered.
    if (gen != generation_) {
      ++staleCloses;
      return;
    }
    --openHandles[index];
  }
  uint64_t generation() override { return generation_; }
  void enableEvents() override { ++enables; }
  void pumpEvents() override { ++pumps; }
  // Hands events out oldest first; those beyond max stay queued for the next call.
  int takeEvents(JoystickEvent *out, int max) override {
    int n = 0;
    while (n < max && !queue.empty()) {
      out[n++] = queue.front();
      queue.pop_front();
    }
    return n;
  }
  int probeCount() override { return probe >= 0 ? probe : static_cast<int>(pads.size()); }

  void dropHandles() {
    openHandles.clear();
    ++generation_;
    ++restarts;
  }
  // Handles open now, over all indices.
  int liveHandles() const {
    int n = 0;
    for (const auto &kv : openHandles) n += kv.second;
    return n;
  }

  uint32_t initialised = 0;
  std::vector<uint32_t> initCalls, quitCalls;
  int quits = 0, pumps = 0, enables = 0, restarts = 0, staleCloses = 0;
  std::vector<JoystickInfo> pads;
  std::map<int, bool> failing;
  int probe = -1;             // -1: as many as pads
  int sdlCountOverride = -1;  // -1: as many as pads
  std::deque<JoystickEvent> queue;
  std::map<int, int> openHandles;
  uint64_t generation_ = 1;
};

}  // namespace kestest
