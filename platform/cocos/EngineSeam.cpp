/*
 * Holds one process-wide pointer to the installed engine services and answers with a default
 * object while it is null. The release store pairs with the acquire load, so a thread that sees
 * the pointer also sees the setup done before it was installed.
 */
#include "platform/cocos/EngineSeam.h"

#include <atomic>
#include <chrono>

namespace engine {

namespace {

DefaultEngineServices &standIn() {
  static DefaultEngineServices s;
  return s;
}

std::atomic<EngineServices *> &installed() {
  static std::atomic<EngineServices *> p{nullptr};
  return p;
}

}  // namespace

double DefaultEngineServices::timeOfDay() {
  using namespace std::chrono;
  // The steady clock's starting point is arbitrary, so only differences between readings mean
  // something.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

EngineServices &services() {
  EngineServices *p = installed().load(std::memory_order_acquire);
  return p ? *p : standIn();
}

void installServices(EngineServices *s) { installed().store(s, std::memory_order_release); }

}  // namespace engine
