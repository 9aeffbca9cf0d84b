/*
 * Keeps the key and pad codes bound to the input actions of two players and turns codes into
 * readable names. One constant table feeds both the default and the menu mappings. The first
 * getInstance() call loads the current mapping by laying stored settings over the defaults, and
 * later changes go through setCode, which updates memory and settings together. Mappings are
 * indexed by player from 0 and by device minus 1, so public calls check the pair with validSlot
 * before indexing.
 */
#include "Cocos2DX/common/ControlsMapping.h"

#include "Cocos2DX/common/InputAction.h"
#include "Cocos2DX/common/SettingsKeys.h"
#include "Cocos2DX/common/StringsLoader.h"
#include "cocos2d.h"

namespace {

struct Row {
  int action;
  bool padKey;  // the pad has a settings key for it
  // default and menu codes: P1 keyboard, P1 pad, P2 keyboard, P2 pad
  int defaults[4];
  int menu[4];
};

// Negative pad codes -10, -20, -30 and -40 are up, down, left and right, as padCodeName shows, and
// -1 is no binding. A new action needs a row here and an element in actions(), because load()
// looks up each listed action with at(), which throws for one without a row.
constexpr Row kRows[] = {
    {kInputUp, false, {38, -10, 69, -10}, {38, -10, 69, -10}},
    {kInputDown, false, {40, -20, 68, -20}, {40, -20, 68, -20}},
    {kInputLeft, false, {37, -30, 83, -30}, {37, -30, 83, -30}},
    {kInputRight, false, {39, -40, 70, -40}, {39, -40, 70, -40}},
    {kInputA, true, {162, 0, 66, 0}, {162, 0, 66, 0}},
    {kInputB, true, {160, 1, 78, 1}, {160, 1, 78, 1}},
    {kInputC, true, {164, 2, 86, 2}, {164, 2, 86, 2}},
    {kInputD, true, {-1, 3, 71, 3}, {0, 3, 0, 3}},
    {kInputStart, true, {13, 7, 77, 7}, {13, 7, 77, 7}},
    {kInputCoin, true, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
    {kInputPause, true, {27, 6, 27, 6}, {27, 7, 27, 6}},
    {kInputHd, true, {-1, -1, 80, -1}, {80, -1, 80, -1}},
    {kInputLB, true, {33, 4, 33, 4}, {33, 4, 33, 4}},
    {kInputRB, true, {34, 5, 34, 5}, {34, 5, 34, 5}},
};

// Gives null for an action outside the table, which callers use to reject it.
const Row *rowOf(int action) {
  for (const Row &r : kRows) {
    if (r.action == action) return &r;
  }
  return nullptr;
}

// Callers subtract 1 from an accepted device to get an array index, so the two constants have to
// stay 1 and 2.
bool validSlot(int playerIndex, int device) {
  return playerIndex >= 0 && playerIndex <= 1 && (device == ControlsMapping::kKeyboard || device == ControlsMapping::kPad);
}

ControlsMapping::Mapping buildTable(bool menu) {
  ControlsMapping::Mapping m;
  for (const Row &r : kRows) {
    const int *codes = menu ? r.menu : r.defaults;
    for (int p = 0; p < 2; ++p) {
      // A row's four codes run keyboard then pad for each player: player 1 with device 0 reads
      // index 2, the second player's keyboard, which for kInputUp is 69.
      for (int d = 0; d < 2; ++d) m[p][d][r.action] = codes[2 * p + d];
    }
  }
  return m;
}

std::string localised(const char *key) { return StringsLoader::getInstance()->getString(key); }

}  // namespace

ControlsMapping &ControlsMapping::getInstance() {
  static ControlsMapping mapping;
  return mapping;
}

// Reads the settings, so the shared CCUserDefault must be usable by the first getInstance() call.
ControlsMapping::ControlsMapping() { current_ = load(); }

const std::array<int, 14> &ControlsMapping::actions() {
  static const std::array<int, 14> all = {kInputUp, kInputDown,  kInputLeft, kInputRight, kInputA,  kInputB,  kInputC,
                                          kInputD,  kInputStart, kInputCoin, kInputPause, kInputHd, kInputLB, kInputRB};
  return all;
}

const ControlsMapping::Mapping &ControlsMapping::defaultMapping() {
  static const Mapping table = buildTable(false);
  return table;
}

const ControlsMapping::Mapping &ControlsMapping::menuMapping() {
  static const Mapping table = buildTable(true);
  return table;
}

const std::array<std::vector<int>, 2> &ControlsMapping::reservedCodes() {
  // The first list is for the keyboard and holds 27, Esc; the second, for the pad, is empty.
  static const std::array<std::vector<int>, 2> codes = {std::vector<int>{27}, std::vector<int>{}};
  return codes;
}

ControlsMapping::ActionMap ControlsMapping::getMenuMapping(int playerIndex, int device) {
  if (!validSlot(playerIndex, device)) return {};
  return menuMapping()[playerIndex][device - 1];
}

// An empty result means the binding has no place in the settings: an unknown action, a bad slot or
// a pad direction. The key itself numbers players from 1, hence the added 1.
std::string ControlsMapping::settingsKey(int playerIndex, int device, int action) {
  const Row *r = rowOf(action);
  if (!r || !validSlot(playerIndex, device) || (device == kPad && !r->padKey)) return {};
  return makePlayerKey(playerIndex + 1,
                       std::string(inputActionStem(r->action)) + (device == kKeyboard ? "_keyboard" : "_pad"));
}

ControlsMapping::Mapping ControlsMapping::load() {
  cocos2d::CCUserDefault *settings = cocos2d::CCUserDefault::sharedUserDefault();
  const Mapping &defaults = defaultMapping();
  Mapping m = defaults;
  for (int p = 0; p < 2; ++p) {
    for (int d = 0; d < 2; ++d) {
      for (int action : actions()) {
        const std::string key = settingsKey(p, d + 1, action);
        if (key.empty()) continue;  // pad directions keep their defaults
        m[p][d][action] = settings->getIntegerForKey(key.c_str(), defaults[p][d].at(action));
      }
      // This action may not stay unbound: a stored -1 for the first player's keyboard becomes 164
      // again. The correction is made in memory and the stored value is left alone.
      if (m[p][d][kInputC] < 0) m[p][d][kInputC] = defaults[p][d].at(kInputC);
    }
  }
  return m;
}

// A pad direction has no settings key, so a change to it lasts until the program ends. An unknown
// action or a bad slot changes nothing.
void ControlsMapping::setCode(int playerIndex, int device, int action, int code) {
  if (!validSlot(playerIndex, device) || !rowOf(action)) return;
  current_[playerIndex][device - 1][action] = code;
  const std::string key = settingsKey(playerIndex, device, action);
  if (!key.empty()) cocos2d::CCUserDefault::sharedUserDefault()->setIntegerForKey(key.c_str(), code);
}

// Returns -1 both for an unbound action and for an invalid request, so the two cannot be told
// apart.
int ControlsMapping::code(int playerIndex, int device, int action) const {
  if (!validSlot(playerIndex, device)) return -1;
  const ActionMap &m = current_[playerIndex][device - 1];
  auto it = m.find(action);
  return it == m.end() ? -1 : it->second;
}

const ControlsMapping::ActionMap &ControlsMapping::currentMap(int playerIndex, int device) const {
  // Static, because the method returns a reference that must stay valid after the call.
  static const ActionMap empty;
  return validSlot(playerIndex, device) ? current_[playerIndex][device - 1] : empty;
}

bool ControlsMapping::isCodeAllowed(int device, int code) {
  // Pad codes are accepted without a check, since the reserved list consulted below is the
  // keyboard's.
  if (device != kKeyboard) return true;
  for (int reserved : reservedCodes()[0]) {
    if (code == reserved) return false;
  }
  return true;
}

std::string ControlsMapping::displayName(int playerIndex, int device, int action) const {
  if (!validSlot(playerIndex, device)) return {};
  const int c = code(playerIndex, device, action);
  return device == kKeyboard ? keyName(c) : padCodeName(c);
}

std::string ControlsMapping::keyName(int code) {
  static const std::map<int, const char *> named = {
      {9, "Tab"},         {13, "Enter"},       {16, "Shift"},      {17, "Ctrl"},        {20, "Caps Lock"},
      {27, "Esc"},        {32, "Space"},       {35, "End"},        {36, "Home"},        {46, "Del"},
      {106, "*"},         {107, "+"},          {109, "-"},         {110, "."},          {111, "/"},
      {160, "Left Shift"}, {161, "Right Shift"}, {162, "Left Ctrl"}, {163, "Right Ctrl"}, {164, "Left Alt"},
      {165, "Right Alt"}};
  std::string name;
  if (auto it = named.find(code); it != named.end()) {
    name = it->second;
  } else if (code == 37) {
    name = localised("gamepad_left_label");
  } else if (code == 38) {
    name = localised("gamepad_up_label");
  } else if (code == 39) {
    name = localised("gamepad_right_label");
  } else if (code == 40) {
    name = localised("gamepad_down_label");
  } else if (code >= 48 && code <= 57) {
    // Codes are offsets from the start of their range: 53 gives '5', and in the branches below 67
    // gives 'C', 99 gives "Numpad 3" and 116 gives "F5".
    name.push_back(static_cast<char>('0' + code - 48));
  } else if (code >= 65 && code <= 90) {
    name.push_back(static_cast<char>('A' + code - 65));
  } else if (code >= 96 && code <= 105) {
    name.append("Numpad ").append(std::to_string(code - 96));
  } else if (code >= 112 && code <= 131) {
    name.append("F").append(std::to_string(code - 111));
  } else {
    // Codes outside the ranges above, including -1, are shown as unbound.
    name = localised("none_label");
  }
  // The space is added to every key name, localised ones included, so comparisons must expect "Tab
  // " and not "Tab".
  name.push_back(' ');
  return name;
}

std::string ControlsMapping::padCodeName(int code) {
  switch (code) {
    case -10: return localised("gamepad_up_label");
    case -20: return localised("gamepad_down_label");
    case -30: return localised("gamepad_left_label");
    case -40: return localised("gamepad_right_label");
    case -1: return localised("none_label");
    default: {
      std::string name = localised("gamepad_button_label");
      // Only numbered buttons get the trailing space here: code 3 gives the button label followed
      // by "3 ". Directions and the unbound label are returned as the strings table has them.
      name.append(std::to_string(code)).push_back(' ');
      return name;
    }
  }
}
