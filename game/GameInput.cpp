/*
 * Turns key events, pad states and the kernel's device listing into plain results, while the
 * caller keeps whatever must last between calls. A key event goes through applyKey, which changes
 * one bit through KeyTarget; a pad is read whole by padReading into a fresh word. For device
 * checks, currentInputDevices reads the listing and countInputDevices parses it block by block.
 */
#include "game/GameInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace game_input {

const uint32_t kKeyboardLookupOrder[14] = {kUp, kDown, kLeft, kRight, kA, kB, kC, kD,
                                          0x10000, 0x20000, 0x100000, kHd, kPause, kStart};

namespace {

int clampPlayers(int players) { return players < 1 ? 1 : (players > kMaxPlayers ? kMaxPlayers : players); }

}  // namespace

// A key bound to several actions acts for the earliest one in kKeyboardLookupOrder. The return
// after the first bit means a key in both maps drives player 1 alone.
void applyKey(const ActionMap *const maps[kMaxPlayers], int players, int key, bool down, bool &pauseKeyHeld,
              KeyTarget &target) {
  const int n = clampPlayers(players);
  for (int p = 0; p < n; ++p) {
    const ActionMap *map = maps[p];
    if (!map) continue;
    for (uint32_t action : kKeyboardLookupOrder) {
      auto it = map->find(static_cast<int>(action));
      if (it == map->end() || it->second != key) continue;
      if (action == kPause) {
        if (down) {
          // Repeated key-down events find the latch set and ask for nothing until a key-up clears
          // it. The latch also keeps player 2's pass from pausing again when both maps share the
          // key.
          if (!pauseKeyHeld) {
            pauseKeyHeld = true;
            target.requestPause();
          }
        } else {
          pauseKeyHeld = false;
        }
        break;  // on to the next player
      }
      // Only the controller change waits for a running game. The bit is passed on even while
      // paused, so a key released during the pause does not stay set.
      if (!target.gamePaused()) target.setCurrentController(p + 1, 1);
      target.setInputBit(p, action, down);
      return;
    }
  }
}

PadReading padReading(const PadState &pad, const ActionMap &padMap) {
  PadReading r;
  const int hats = pad.hatCount < PadState::kMaxHats ? pad.hatCount : PadState::kMaxHats;
  for (int i = 0; i < hats; ++i) {
    const uint8_t v = pad.hats[i];
    if (v & 1) r.word |= kUp;
    if (v & 2) r.word |= kRight;
    if (v & 4) r.word |= kDown;
    if (v & 8) r.word |= kLeft;
  }
  const int axes = pad.axisCount < PadState::kMaxAxes ? pad.axisCount : PadState::kMaxAxes;
  if (axes > 0) {
    // A raw value of 12000 scales to 1200 and counts as right, while 9000 scales to 900 and counts
    // as centred.
    const float x = pad.axes[0] * 0.1f;
    if (x > 1000.0f) r.word |= kRight;
    if (x < -1000.0f) r.word |= kLeft;
  }
  if (axes > 1) {
    const float y = pad.axes[1] * 0.1f;
    if (y > 1000.0f) r.word |= kDown;
    if (y < -1000.0f) r.word |= kUp;
  }
  const int buttons = pad.buttonCount < PadState::kMaxButtons ? pad.buttonCount : PadState::kMaxButtons;
  for (const auto &[actionCode, button] : padMap) {
    // An unmapped action has button -1, and a map may name a button this pad does not have; both
    // are skipped before the array is indexed.
    if (button < 0 || button >= buttons || !pad.buttons[button]) continue;
    const uint32_t action = static_cast<uint32_t>(actionCode);
    if (action == kPause) {
      r.pausePressed = true;
    } else if (action != kCoin) {
      r.word |= action;
    }
  }
  return r;
}

int padOwner(int players, int padIndex, const int joystickIds[kMaxPlayers]) {
  if (players <= 1) return 1;
  for (int p = 0; p < kMaxPlayers; ++p)
    if (joystickIds[p] == padIndex) return p + 1;
  return 0;
}

bool deviceCountDropped(int &known, int count) {
  // A rise is remembered without a report, so the counts 1, 2, 1 report a drop on the last call.
  if (count > known) {
    known = count;
    return false;
  }
  if (count < known) {
    known = count;
    return true;
  }
  return false;
}

namespace {

// Whether a line of `n` characters at `p` starts with `prefix`.
bool startsWith(const char *p, size_t n, const char *prefix) {
  const size_t k = std::strlen(prefix);
  return n >= k && std::memcmp(p, prefix, k) == 0;
}

// Whether the handler list (the rest of an "H: Handlers=" line) names "kbd".
bool namesKbd(const char *p, size_t n) {
  // Matches whole words only: "sysrq kbd event0" counts, "kbdx" does not.
  for (size_t i = 0; i + 3 <= n; ++i) {
    if (std::memcmp(p + i, "kbd", 3) != 0) continue;
    const bool startOk = i == 0 || p[i - 1] == ' ' || p[i - 1] == '=';
    const bool endOk = i + 3 == n || p[i + 3] == ' ';
    if (startOk && endOk) return true;
  }
  return false;
}

unsigned long hexValue(const char *p, size_t n) {
  unsigned long v = 0;
  // Sixteen digits fill 64 bits. "120013" yields 0x120013, which contains the key repeat bit
  // 0x100000, while "3" does not.
  for (size_t i = 0; i < n && i < 16; ++i) {
    const char c = p[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * 16 + static_cast<unsigned long>(d);
  }
  return v;
}

}  // namespace

InputDeviceCounts countInputDevices(const char *listing) {
  InputDeviceCounts c;
  if (!listing) return c;
  bool inBlock = false, kbd = false;
  unsigned long events = 0;
  auto endBlock = [&] {
    if (!inBlock) return;
    ++c.devices;
    // Key repeat tells a typing keyboard from a power button.
    if (kbd && (events & 0x100000ul) != 0) ++c.keyboards;
    inBlock = kbd = false;
    events = 0;
  };
  const char *p = listing;
  while (*p) {
    const char *end = std::strchr(p, '\n');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n == 0) {
      endBlock();
    } else {
      inBlock = true;
      if (startsWith(p, n, "H: Handlers=")) kbd = namesKbd(p + 12, n - 12);
      if (startsWith(p, n, "B: EV=")) events = hexValue(p + 6, n - 6);
    }
    if (!end) break;
    p = end + 1;
  }
  // Counts a last block that no blank line closed; after a blank line inBlock is false and this
  // does nothing.
  endBlock();
  return c;
}

InputDeviceCounts currentInputDevices() {
  // A fixed buffer: the check runs from the game layer's visit and allocates nothing.
  static char buffer[64 * 1024];
  const int fd = ::open("/proc/bus/input/devices", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  size_t got = 0;
  // One read may deliver only part of the listing, so reading goes on until the end, an error or a
  // full buffer. One byte stays free for the terminator.
  while (got < sizeof buffer - 1) {
    const ssize_t n = ::read(fd, buffer + got, sizeof buffer - 1 - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  buffer[got] = '\0';
  return countInputDevices(buffer);
}

}  // namespace game_input
