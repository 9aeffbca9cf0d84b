/*
 * Keeps the last known state of each pad SDL lists and feeds queued events into it. start() brings
 * up the subsystems and opens the pads, poll() pumps and applies events, checkHotPlug() restarts
 * the joysticks when the probe's count changes, and stop() closes the pads. Handlers can share one
 * backend, so each remembers the generation its devices were opened under and rebuilds them once
 * that number has moved on. A final helper writes which pad index each local player uses.
 */
#include "Cocos2DX/common/SDLJoystickHandler.h"

#include "Cocos2DX/common/FrontEndSeams.h"
#include "Cocos2DX/common/SettingsKeys.h"
#include "cocos2d.h"

SDLJoystickDevice::SDLJoystickDevice(int idx, JoystickBackend &backend) : index(idx), backend_(backend) {
  // Handed back to the backend in the destructor, which is how a handle that has since gone is
  // told from a live one.
  generation_ = backend.generation();
  JoystickInfo info;
  if (!backend.open(idx, info)) return;
  opened = true;
  name = info.name;
  // A negative count becomes 0, as the cast to size_t below would otherwise ask for a huge array.
  axisCount = info.axes > 0 ? info.axes : 0;
  hatCount = info.hats > 0 ? info.hats : 0;
  buttonCount = info.buttons > 0 ? info.buttons : 0;
  axes.assign(static_cast<size_t>(axisCount), 0);
  hats.assign(static_cast<size_t>(hatCount), 0);
  buttons.assign(static_cast<size_t>(buttonCount), 0);
}

SDLJoystickDevice::~SDLJoystickDevice() {
  if (opened) backend_.close(index, generation_);
}

void SDLJoystickDevice::applyEvent(const JoystickEvent &e) {
  if (e.number < 0) return;
  const size_t n = static_cast<size_t>(e.number);
  switch (e.type) {
    case kJoyAxisMotion:
      if (n < axes.size()) axes[n] = e.value;
      break;
    case kJoyHatMotion:
      if (n < hats.size()) hats[n] = e.value;
      break;
    case kJoyButtonDown:
      if (n < buttons.size()) buttons[n] = 1;
      break;
    case kJoyButtonUp:
      if (n < buttons.size()) buttons[n] = 0;
      break;
    default:
      break;
  }
}

SDLJoystickHandler::SDLJoystickHandler(JoystickBackend *backend) : backend_(backend) {}

SDLJoystickHandler::~SDLJoystickHandler() { stop(); }

JoystickBackend &SDLJoystickHandler::backend() const { return backend_ ? *backend_ : joystickBackend(); }

void SDLJoystickHandler::start() {
  JoystickBackend &b = backend();
  const uint32_t initialised = b.wasInit(0xFFFF);
  // With nothing up, one call starts both parts and flags_ is left as it was. Otherwise only the
  // missing parts are started, and those that succeed are marked in flags_.
  if (initialised == 0) {
    b.init(JoystickBackend::kVideo | JoystickBackend::kJoystick);
  } else {
    for (uint32_t sub : {JoystickBackend::kVideo, JoystickBackend::kJoystick}) {
      if (!(initialised & sub) && b.initSubSystem(sub) == 0) flags_ |= sub;
    }
  }
  started_ = true;
  openAll();
}

void SDLJoystickHandler::stop() {
  // Devices go first, while the backend can still close their handles.
  closeAll();
  if (!started_) return;
  started_ = false;
  if (flags_ == 0) return;
  JoystickBackend &b = backend();
  // Subsystems this handler started stay up for the handlers still active.
  for (uint32_t sub : {JoystickBackend::kVideo, JoystickBackend::kJoystick}) {
    if (!(flags_ & sub)) b.quitSubSystem(sub);
  }
  if (b.wasInit(0xFFFF) == 0) b.quit();
}

void SDLJoystickHandler::openAll() {
  JoystickBackend &b = backend();
  // The generation and the probe's count are baselines: followGeneration() compares the first
  // later, checkHotPlug() the second.
  generation_ = b.generation();
  probeAtOpen_ = b.probeCount();
  const int n = b.numJoysticks();
  for (int i = 0; i < n; ++i) devices_[i] = std::make_unique<SDLJoystickDevice>(i, b);
  b.enableEvents();
}

void SDLJoystickHandler::closeAll() { devices_.clear(); }

void SDLJoystickHandler::followGeneration() {
  if (!started_ || backend().generation() == generation_) return;
  closeAll();
  openAll();
}

std::set<int> SDLJoystickHandler::poll() {
  std::set<int> touched;
  // Done before the empty check, since another handler's restart may have brought pads to a
  // handler that had none.
  followGeneration();
  if (devices_.empty()) return touched;
  JoystickBackend &b = backend();
  b.pumpEvents();
  if (!seams::windowFocused.load(std::memory_order_relaxed)) return touched;  // events wait in the queue
  JoystickEvent events[kEventBatch];
  const int n = b.takeEvents(events, kEventBatch);
  const int sdlCount = b.numJoysticks();
  for (int i = 0; i < n && i < kEventBatch; ++i) {
    const JoystickEvent &e = events[i];
    if (e.type != kJoyAxisMotion && e.type != kJoyHatMotion && e.type != kJoyButtonDown && e.type != kJoyButtonUp) {
      continue;  // balls are dropped
    }
    if (e.which < 0 || e.which >= sdlCount || e.which >= deviceCount()) continue;
    auto it = devices_.find(e.which);
    if (it == devices_.end()) continue;
    it->second->applyEvent(e);
    // Inserted even when applyEvent() dropped the number, so an index here means that an event
    // came, not that a value changed.
    touched.insert(e.which);
  }
  return touched;
}

int SDLJoystickHandler::checkHotPlug() {
  if (!started_) return deviceCount();
  // Runs first so that a restart by another handler refreshes probeAtOpen_ and is not answered
  // with a second restart.
  followGeneration();
  JoystickBackend &b = backend();
  // SDL and the system's probe may count pads differently for good: only a
  // change of the probe's own count restarts the joysticks.
  if (b.probeCount() != probeAtOpen_) {
    // The order matters: devices close while their handles live, the quit can raise the
    // generation, and openAll() then records the new one.
    closeAll();
    b.quitSubSystem(JoystickBackend::kJoystick);
    b.initSubSystem(JoystickBackend::kJoystick);
    openAll();
  }
  return deviceCount();
}

bool SDLJoystickHandler::isValidIndex(int index) {
  return index >= 0 && index < backend().numJoysticks() && index < deviceCount();
}

const SDLJoystickDevice *SDLJoystickHandler::device(int index) const {
  auto it = devices_.find(index);
  return it == devices_.end() ? nullptr : it->second.get();
}

ControllersManager *ControllersManager::getInstance() {
  static ControllersManager manager;
  return &manager;
}

void assignDefaultJoysticks() {
  cocos2d::CCUserDefault *s = cocos2d::CCUserDefault::sharedUserDefault();
  const std::string p1 = makePlayerKey(1, "joystickID");
  const std::string p2 = makePlayerKey(2, "joystickID");
  if (s->getIntegerForKey("nb_simultaneous_players", 1) > 1) {
    const bool p1Keyboard = s->getIntegerForKey(makePlayerKey(1, "currentController").c_str(), 1) == 1;
    const bool p2Pad = s->getIntegerForKey(makePlayerKey(2, "currentController").c_str(), 1) == 2;
    // Controller values 1 for player 1 and 2 for player 2 give pad 0 to player 2; values 2 and 2
    // give pad 0 to player 1 and pad 1 to player 2.
    if (p1Keyboard && p2Pad) {
      s->setIntegerForKey(p2.c_str(), 0);
      s->setIntegerForKey(p1.c_str(), 1);
    } else {
      s->setIntegerForKey(p2.c_str(), 1);
      s->setIntegerForKey(p1.c_str(), 0);
    }
  } else {
    s->setIntegerForKey(p1.c_str(), 0);
  }
}
