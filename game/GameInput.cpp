#include "game/GameInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace game_input {

const uint32_t kKeyboardLookupOrder[14] = {kUp, kDown, kLeft, kRight, kA, kB, kC, kD,
                                          0x10000, 0x20000, 0x100000, kHd, kPause, kStart};

namespace {

int clampPlayers(int players) { return players < 1 ? 1 : (players > kMaxPlayers ? kMaxPlayers : players); }

}  // namespace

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
          if (!pauseKeyHeld) {
            pauseKeyHeld = true;
            target.requestPause();
          }
        } else {
          pauseKeyHeld = false;
        }
        break;  // on to the next player
      }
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

bool blockIsKeyboard(const std::string &handlers, unsigned long events) {
  const bool kbd = handlers.find(" kbd") != std::string::npos || handlers.find("=kbd") != std::string::npos;
  return kbd && (events & 0x100000ul) != 0;  // key repeat: a typing keyboard, not a power button
}

}  // namespace

InputDeviceCounts countInputDevices(const char *listing) {
  InputDeviceCounts c;
  if (!listing) return c;
  bool inBlock = false;
  std::string handlers;
  unsigned long events = 0;
  auto endBlock = [&] {
    if (!inBlock) return;
    ++c.devices;
    if (blockIsKeyboard(handlers, events)) ++c.keyboards;
    inBlock = false;
    handlers.clear();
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
      if (n > 12 && std::strncmp(p, "H: Handlers=", 12) == 0) handlers.assign(p + 11, n - 11);
      if (n > 6 && std::strncmp(p, "B: EV=", 6) == 0) events = std::strtoul(std::string(p + 6, n - 6).c_str(), nullptr, 16);
    }
    if (!end) break;
    p = end + 1;
  }
  endBlock();
  return c;
}

InputDeviceCounts currentInputDevices() {
  std::FILE *f = std::fopen("/proc/bus/input/devices", "r");
  if (!f) return {};
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20)) text.append(buffer, got);
  std::fclose(f);
  return countInputDevices(text.c_str());
}

}  // namespace game_input
