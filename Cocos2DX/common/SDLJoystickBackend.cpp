/*
 * Puts SDL's joystick, event and subsystem calls behind the JoystickBackend interface. Opening an
 * index records its SDL handle with a use count, and closing lowers that count. Shutting the
 * joystick subsystem down forgets the handles and raises a generation number, so a caller that
 * passes the generation it opened under cannot close a newer handle. Callers reach the backend
 * through joystickBackend(), which gives an installed replacement or else the SDL one.
 */
#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdlib>
#include <map>
#include <string>

#include "Cocos2DX/common/JoystickBackend.h"

namespace {

class SdlJoystickBackend : public JoystickBackend {
 public:
  uint32_t wasInit(uint32_t flags) override { return SDL_WasInit(flags); }

  int init(uint32_t flags) override {
    prepareSdlVideoDriver();
    return SDL_Init(flags);
  }

  int initSubSystem(uint32_t flags) override {
    prepareSdlVideoDriver();
    return SDL_InitSubSystem(flags);
  }

  void quitSubSystem(uint32_t flags) override {
    // The table is emptied before SDL shuts down, since its pointers are of no use afterwards. A
    // second shutdown finds the subsystem down and leaves the generation alone.
    if ((flags & kJoystick) && SDL_WasInit(SDL_INIT_JOYSTICK)) dropHandles();
    SDL_QuitSubSystem(flags);
  }

  void quit() override {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) dropHandles();
    SDL_Quit();
  }

  int numJoysticks() override { return SDL_WasInit(SDL_INIT_JOYSTICK) ? SDL_NumJoysticks() : 0; }

  bool open(int index, JoystickInfo &info) override {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return false;
    SDL_Joystick *joystick = SDL_JoystickOpen(index);
    if (!joystick) return false;
    // Two opens of pad 0 share one entry with users at 2; the first close brings it to 1 and the
    // second erases it.
    Handle &h = handles_[index];
    h.joystick = joystick;
    ++h.users;
    const char *name = SDL_JoystickName(index);
    info.name = name ? name : "";
    info.axes = SDL_JoystickNumAxes(joystick);
    info.hats = SDL_JoystickNumHats(joystick);
    info.buttons = SDL_JoystickNumButtons(joystick);
    return true;
  }

  void close(int index, uint64_t generation) override {
    if (generation != generation_) return;  // the handle died with the subsystem
    auto it = handles_.find(index);
    if (it == handles_.end()) return;
    if (SDL_JoystickOpened(SDL_JoystickIndex(it->second.joystick))) SDL_JoystickClose(it->second.joystick);
    if (--it->second.users <= 0) handles_.erase(it);
  }

  uint64_t generation() override { return generation_; }

  void enableEvents() override { SDL_JoystickEventState(SDL_ENABLE); }
  void pumpEvents() override {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
  }

  int takeEvents(JoystickEvent *out, int max) override {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || max <= 0) return 0;
    SDL_Event events[20];
    // The local array holds 20 events, so a request for 50 takes at most 20. SDL_GETEVENT removes
    // them from the queue, and the mask leaves other kinds there.
    const int n = SDL_PeepEvents(events, max < 20 ? max : 20, SDL_GETEVENT, SDL_JOYEVENTMASK);
    for (int i = 0; i < n; ++i) {
      const SDL_Event &e = events[i];
      JoystickEvent &j = out[i];
      switch (e.type) {
        case SDL_JOYAXISMOTION: j = {kJoyAxisMotion, e.jaxis.which, e.jaxis.axis, e.jaxis.value}; break;
        case SDL_JOYBALLMOTION: j = {kJoyBallMotion, e.jball.which, e.jball.ball, 0}; break;
        case SDL_JOYHATMOTION: j = {kJoyHatMotion, e.jhat.which, e.jhat.hat, e.jhat.value}; break;
        case SDL_JOYBUTTONDOWN: j = {kJoyButtonDown, e.jbutton.which, e.jbutton.button, 1}; break;
        case SDL_JOYBUTTONUP: j = {kJoyButtonUp, e.jbutton.which, e.jbutton.button, 0}; break;
        default: j = {}; break;
      }
    }
    return n < 0 ? 0 : n;
  }

  int probeCount() override {
    int count = 0;
    // Gaps in the numbering do not end the count: js0 and js2 alone give 2.
    for (int i = 0; i < 32; ++i) {
      const std::string path = "/dev/input/js" + std::to_string(i);
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ++count;
        ::close(fd);
      }
    }
    return count;
  }

 private:
  struct Handle {
    SDL_Joystick *joystick = nullptr;
    int users = 0;
  };

  void dropHandles() {
    handles_.clear();
    ++generation_;
  }

  std::map<int, Handle> handles_;
  uint64_t generation_ = 1;
};

JoystickBackend *&installedBackend() {
  static JoystickBackend *backend = nullptr;
  return backend;
}

}  // namespace

JoystickBackend &joystickBackend() {
  static SdlJoystickBackend sdl;
  JoystickBackend *b = installedBackend();
  return b ? *b : sdl;
}

void setJoystickBackend(JoystickBackend *backend) { installedBackend() = backend; }

// The last argument 0 keeps a value already set in the environment. SDL reads the variable when
// video starts, so both init calls run this first.
void prepareSdlVideoDriver() { setenv("SDL_VIDEODRIVER", "dummy", 0); }
