/*
 * Edits a working copy of both players' bindings, measured against two fixed references: the state
 * at entry and the defaults. A capture finds out who holds the code now, writes it to the row's
 * action, then gives a displaced holder its default or no code. Nothing is stored here: writes()
 * hands the caller a list, and discard() puts the entry state back.
 */
#include "game/settings/KeyConfigModel.h"

#include <string>

namespace {
constexpr int kEscape = 27;
}

const std::array<KeyConfigModel::Row, KeyConfigModel::kRows> &KeyConfigModel::rows() {
  static const std::array<Row, kRows> table = {{
      {"forward_label", 0x8},
      {"backward_label", 0x4},
      {"up_label", 0x1},
      {"down_label", 0x2},
      {"pause_label", 0x4000},
      {"fire_label", 0x100},
      {"jump_label", 0x200},
      {"bomb_label", 0x400},
      {"start_label", 0x1000},
  }};
  return table;
}

bool KeyConfigModel::rowEnabled(int row, int device) {
  if (row < 0 || row >= kRows) return false;
  if (device == kPad) return row > 3;
  return row != 4;
}

// A player number other than 2 becomes 1, so playerIndex() is 0 or 1 and can index the mappings
// without a check.
KeyConfigModel::KeyConfigModel(int player, const Mapping &stored, const Mapping &defaults, bool autofire)
    : player_(player == 2 ? 2 : 1),
      working_(stored),
      backup_(stored),
      defaults_(defaults),
      autofire_(autofire),
      autofireBackup_(autofire) {}

int KeyConfigModel::lookup(const ControlsMapping::ActionMap &m, int action) {
  auto it = m.find(action);
  return it == m.end() ? -1 : it->second;
}

int KeyConfigModel::code(int playerIndex, int device, int action) const {
  // Devices count from 1 but their arrays from 0, hence the range check here and the device - 1
  // below.
  if (playerIndex < 0 || playerIndex > 1 || device < 1 || device > 2) return -1;
  return lookup(working_[playerIndex][device - 1], action);
}

std::pair<int, int> KeyConfigModel::findActionForKeyboardCode(int keyCode) const {
  for (int p = 0; p < 2; ++p) {
    // std::map keeps the actions in ascending bit order.
    for (const auto &[action, c] : working_[p][kKeyboard - 1]) {
      if (c == keyCode) return {action, p};
    }
  }
  return {-1, -1};
}

int KeyConfigModel::findActionForPadCode(int playerIndex, int padCode) const {
  if (playerIndex < 0 || playerIndex > 1) return -1;
  for (const auto &[action, c] : working_[playerIndex][kPad - 1]) {
    if (c == padCode) return action;
  }
  return -1;
}

KeyConfigModel::Outcome KeyConfigModel::captureKey(int row, int device, int keyCode, bool named) {
  Outcome out;
  if (row < 0 || row >= kRows) return out;
  if (keyCode == kEscape) {
    out.result = Capture::Cancelled;
    return out;
  }
  // A pad capture goes on through the keyboard's other keys.
  if (device == kPad) return out;
  if (!named || !ControlsMapping::isCodeAllowed(kKeyboard, keyCode)) return out;
  const int action = rows()[row].action;
  // The search covers both players because they share one keyboard; capturePad looks only at the
  // configured player's own pad map.
  const auto [holder, holderPlayer] = findActionForKeyboardCode(keyCode);
  if (holder == action) {
    out.result = Capture::Unchanged;
    return out;
  }
  // Written before the holder's default is looked up, so a default equal to the code just bound
  // counts as taken. If jump takes 90 from fire and fire's default is 90, fire gets kNoKey; if its
  // default is 88 and nobody holds 88, fire gets 88.
  working_[playerIndex()][kKeyboard - 1][action] = keyCode;
  if (holder >= 0) {
    const int def = lookup(defaults_[holderPlayer][kKeyboard - 1], holder);
    const int moved = findActionForKeyboardCode(def).first < 0 ? def : kNoKey;
    working_[holderPlayer][kKeyboard - 1][holder] = moved;
    out.displacedAction = holder;
    out.displacedPlayer = holderPlayer;
  }
  out.result = Capture::Bound;
  return out;
}

KeyConfigModel::Outcome KeyConfigModel::capturePad(int row, int button) {
  Outcome out;
  if (row < 0 || row >= kRows) return out;
  const int action = rows()[row].action;
  // Looked up before the write below; afterwards the search could stop at the row's own action and
  // miss the one that loses the button.
  const int holder = findActionForPadCode(playerIndex(), button);
  auto &pad = working_[playerIndex()][kPad - 1];
  pad[action] = button;
  if (holder >= 0 && holder != action) {
    const int def = lookup(defaults_[playerIndex()][kPad - 1], holder);
    pad[holder] = -1;  // while looking for a free default, the holder holds nothing
    // An action without a default looks up as -1, which the holder itself now matches, so it ends
    // with -1 as well.
    pad[holder] = findActionForPadCode(playerIndex(), def) < 0 ? def : -1;
    out.displacedAction = holder;
    out.displacedPlayer = playerIndex();
  }
  out.result = Capture::Bound;
  return out;
}

void KeyConfigModel::resetToDefaults() {
  working_[playerIndex()] = defaults_[playerIndex()];
  autofire_ = false;
}

bool KeyConfigModel::differs() const {
  for (const Row &r : rows()) {
    for (int device = kKeyboard; device <= kPad; ++device) {
      // A missing action reads as -1 on both sides, so an absent binding and one stored as -1
      // count as equal.
      if (lookup(working_[playerIndex()][device - 1], r.action) !=
          lookup(backup_[playerIndex()][device - 1], r.action))
        return true;
    }
  }
  return autofire_ != autofireBackup_;
}

void KeyConfigModel::discard() {
  working_ = backup_;
  autofire_ = autofireBackup_;
}

std::vector<KeyConfigModel::Write> KeyConfigModel::writes() const {
  std::vector<Write> out;
  auto isRow = [](int action) {
    for (const Row &r : rows())
      if (r.action == action) return true;
    return false;
  };
  for (int device = kKeyboard; device <= kPad; ++device) {
    // The configured player's rows go out whether they changed or not: 9 rows on 2 devices give 18
    // writes ahead of the others.
    for (int row = 0; row < kRows; ++row) out.push_back({playerIndex(), device, rows()[row].action, rowCode(row, device)});
  }
  for (int p = 0; p < 2; ++p) {
    for (int device = kKeyboard; device <= kPad; ++device) {
      for (const auto &[action, c] : working_[p][device - 1]) {
        // These are already in the list from the loop above; the player's actions without a row
        // still go through the comparison.
        if (p == playerIndex() && isRow(action)) continue;
        if (c != lookup(backup_[p][device - 1], action)) out.push_back({p, device, action, c});
      }
    }
  }
  return out;
}

