#pragma once

#include <cstdint>
#include <map>

// Turning keyboard keys and pad states into the emulator's per-player input
// words. Everything here is pure: the game layer feeds it the mappings and
// applies the results to the GameManager.

namespace game_input {

// Action bits (the key mapping's and the menus' layout).
constexpr uint32_t kUp = 0x1;
constexpr uint32_t kDown = 0x2;
constexpr uint32_t kLeft = 0x4;
constexpr uint32_t kRight = 0x8;
constexpr uint32_t kA = 0x100;
constexpr uint32_t kB = 0x200;
constexpr uint32_t kC = 0x400;
constexpr uint32_t kD = 0x800;
constexpr uint32_t kStart = 0x1000;
constexpr uint32_t kCoin = 0x2000;
constexpr uint32_t kPause = 0x4000;
constexpr uint32_t kHd = 0x8000;

constexpr int kMaxPlayers = 2;
constexpr int kEscapeKey = 27;

// One player's map for one device: action bit -> key or pad code (-1 none),
// the shape of the key mapping's maps.
using ActionMap = std::map<int, int>;

// The actions a keyboard key is looked up for, in this order (the three
// spare bits carry no key but keep their place). Coin and the shoulder
// buttons are never looked up.
extern const uint32_t kKeyboardLookupOrder[14];

// What the game layer does with the input word and the pause request.
class KeyTarget {
 public:
  virtual ~KeyTarget() = default;
  virtual void requestPause() = 0;
  virtual bool gamePaused() = 0;
  virtual void setCurrentController(int player, int device) = 0;  // player from 1; device 1 keys, 2 pad
  virtual void setInputBit(int playerIndex, uint32_t bit, bool down) = 0;
};

// A key down (down true) or up. maps[p] is player p+1's keyboard map; players
// is "nb_simultaneous_players", clamped to 1..2. The first player whose map
// holds the key takes it; the pause key is latched through pauseKeyHeld so a
// held key pauses once, and the search then goes on to the next player.
void applyKey(const ActionMap *const maps[kMaxPlayers], int players, int key, bool down, bool &pauseKeyHeld,
              KeyTarget &target);

// A pad as the joystick handler reads it. Hat values use the usual bits:
// up 1, right 2, down 4, left 8.
struct PadState {
  static constexpr int kMaxHats = 4;
  static constexpr int kMaxAxes = 8;
  static constexpr int kMaxButtons = 32;
  int hatCount = 0;
  uint8_t hats[kMaxHats] = {};
  int axisCount = 0;
  int16_t axes[kMaxAxes] = {};
  int buttonCount = 0;
  bool buttons[kMaxButtons] = {};
};

struct PadReading {
  uint32_t word = 0;           // the player's whole input word
  bool pausePressed = false;   // the mapped pause button is down
};

// The input word of a pad: hat and first two axes for the directions (an
// axis counts beyond 10000), mapped buttons for the actions; the pause
// button requests a pause instead of a bit and the coin button never counts.
PadReading padReading(const PadState &pad, const ActionMap &padMap);

// The player (1 or 2) a pad's events belong to: player 1 when one player
// plays, else the first whose "joystickID" is the pad; 0 for none.
int padOwner(int players, int padIndex, const int joystickIds[kMaxPlayers]);

// Paces the device check of the game layer's visit: true once every 121 calls.
class DeviceCheckCadence {
 public:
  bool tick() {
    if (counter_ == 120) {
      counter_ = 0;
      return true;
    }
    ++counter_;
    return false;
  }
  int counter() const { return counter_; }

 private:
  int counter_ = 0;
};

// Remembers a device count; true when the new count is lower than the one
// remembered (the players on that device lose their input).
bool deviceCountDropped(int &known, int count);

// The input devices of the machine as the device check sees them.
struct InputDeviceCounts {
  int devices = 0;    // every input device
  int keyboards = 0;  // those that are keyboards (key handler with key repeat)
};
// Counts the devices of a /proc/bus/input/devices listing.
InputDeviceCounts countInputDevices(const char *listing);
// The same for this machine (zeroes when the listing cannot be read).
InputDeviceCounts currentInputDevices();

// Which players' input the device check drops: a pad was unplugged (players
// whose current controller is the pad) or a keyboard (those on the keyboard).
struct DeviceLoss {
  bool pad = false;
  bool keyboard = false;
};

// The device check of the game layer's visit, once every 121 calls.
class DeviceWatch {
 public:
  explicit DeviceWatch(int joystickCount) : knownJoysticks_(joystickCount) {}
  // joystickCount: the handler's count now; devices: read only on check visits.
  template <typename ReadDevices>
  DeviceLoss visit(int joystickCount, ReadDevices readDevices) {
    DeviceLoss loss;
    if (!cadence_.tick()) return loss;
    loss.pad = deviceCountDropped(knownJoysticks_, joystickCount);
    const InputDeviceCounts counts = readDevices();
    if (counts.devices != knownDevices_) {
      knownDevices_ = counts.devices;
      loss.keyboard = deviceCountDropped(knownKeyboards_, counts.keyboards);
    }
    return loss;
  }

 private:
  DeviceCheckCadence cadence_;
  int knownJoysticks_;
  int knownKeyboards_ = 0;
  int knownDevices_ = 0;
};

}  // namespace game_input
