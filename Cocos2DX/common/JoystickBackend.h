#pragma once

#include <cstdint>
#include <string>

// The joystick services of SDL 1.2 as the joystick handlers use them, behind
// an interface so a test can stand in for the pads. The backend owns every
// open joystick handle; a handle dies whenever the joystick subsystem stops,
// and the generation count then moves on so each handler knows to rebuild.
struct JoystickEvent {
  int type = 0;    // one of the kJoy* values (SDL's event numbers)
  int which = 0;   // joystick index
  int number = 0;  // axis, ball, hat or button number
  int value = 0;   // axis value, hat bits; unused for buttons
};

constexpr int kJoyAxisMotion = 7;
constexpr int kJoyBallMotion = 8;
constexpr int kJoyHatMotion = 9;
constexpr int kJoyButtonDown = 10;
constexpr int kJoyButtonUp = 11;

struct JoystickInfo {
  std::string name;
  int axes = 0;
  int hats = 0;
  int buttons = 0;
};

class JoystickBackend {
 public:
  static constexpr uint32_t kVideo = 0x20;
  static constexpr uint32_t kJoystick = 0x200;

  virtual ~JoystickBackend() = default;

  // SDL_WasInit, SDL_Init, SDL_InitSubSystem (0 on success), SDL_QuitSubSystem, SDL_Quit.
  virtual uint32_t wasInit(uint32_t flags) = 0;
  virtual int init(uint32_t flags) = 0;
  virtual int initSubSystem(uint32_t flags) = 0;
  virtual void quitSubSystem(uint32_t flags) = 0;
  virtual void quit() = 0;

  virtual int numJoysticks() = 0;
  // Opens joystick index (the backend keeps the handle); false when it fails.
  virtual bool open(int index, JoystickInfo &info) = 0;
  // Closes what open gave, unless the handle died with an older generation.
  virtual void close(int index, uint64_t generation) = 0;
  virtual uint64_t generation() = 0;

  // SDL_JoystickEventState(SDL_ENABLE), SDL_PumpEvents.
  virtual void enableEvents() = 0;
  virtual void pumpEvents() = 0;
  // Takes up to max joystick events (axis, ball, hat, button) from the queue.
  virtual int takeEvents(JoystickEvent *out, int max) = 0;

  // How many joystick devices of the system open now (the hot-plug probe).
  virtual int probeCount() = 0;
};

// The process-wide backend: SDL's unless one was set.
JoystickBackend &joystickBackend();
// Replaces it (not owned; null restores SDL's).
void setJoystickBackend(JoystickBackend *backend);

// Points SDL's video subsystem, which its event queue needs, at the dummy
// driver unless the user chose one, so SDL never opens a window or takes the
// terminal. Runs before any SDL initialisation of the joystick code.
void prepareSdlVideoDriver();
