#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Cocos2DX/common/JoystickBackend.h"

// One joystick with the last state of its axes, hats and buttons. A joystick
// that failed to open has no arrays, and events for it change nothing.
class SDLJoystickDevice {
 public:
  SDLJoystickDevice(int index, JoystickBackend &backend);
  ~SDLJoystickDevice();
  SDLJoystickDevice(const SDLJoystickDevice &) = delete;
  SDLJoystickDevice &operator=(const SDLJoystickDevice &) = delete;

  // Stores an axis, hat or button event; numbers outside the arrays are dropped.
  void applyEvent(const JoystickEvent &event);

  std::string name;
  int index;
  int axisCount = 0;
  int hatCount = 0;
  int buttonCount = 0;
  bool opened = false;
  std::vector<uint8_t> buttons;  // 1 pressed, 0 released
  std::vector<int> axes;         // -32768 to 32767
  std::vector<int> hats;         // SDL hat bits

 private:
  JoystickBackend &backend_;
  uint64_t generation_ = 0;
};

// Opens every joystick and pumps SDL's joystick events into their records.
// Every screen layer is one; the handlers share SDL's subsystems and event
// queue. UI thread only.
class SDLJoystickHandler {
 public:
  // backend null: the process-wide one, looked up at each use.
  explicit SDLJoystickHandler(JoystickBackend *backend = nullptr);
  virtual ~SDLJoystickHandler();
  SDLJoystickHandler(const SDLJoystickHandler &) = delete;
  SDLJoystickHandler &operator=(const SDLJoystickHandler &) = delete;

  // Initialises what SDL lacks of video and joysticks, then opens all pads.
  void start();
  // Closes the pads and shuts down the subsystems this handler's flags say.
  void stop();
  void openAll();
  void closeAll();

  // Applies the queued joystick events (only while the window has the focus)
  // and returns the indices that received some.
  std::set<int> poll();
  // Reopens everything when the system's pad count changed since the last
  // open (restarting SDL's joysticks) or when another handler restarted them;
  // returns the device count.
  int checkHotPlug();
  bool isValidIndex(int index);

  const SDLJoystickDevice *device(int index) const;
  int deviceCount() const { return static_cast<int>(devices_.size()); }
  uint32_t initialisedFlags() const { return flags_; }

  static constexpr int kEventBatch = 20;

 private:
  JoystickBackend &backend() const;
  // Rebuilds the devices when the backend's handles died since they opened.
  void followGeneration();

  JoystickBackend *backend_;
  uint32_t flags_ = 0;
  std::map<int, std::unique_ptr<SDLJoystickDevice>> devices_;
  bool started_ = false;
  uint64_t generation_ = 0;
  int probeAtOpen_ = 0;
};

// Which controller scheme the program uses; nothing changes it from 0.
class ControllersManager {
 public:
  static ControllersManager *getInstance();
  int controllerMode = 0;
};

// Hands the joystick indices to the local players: the first pad goes to the
// first player that uses one.
void assignDefaultJoysticks();
