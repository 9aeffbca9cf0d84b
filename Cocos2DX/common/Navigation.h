#pragma once

#include "Cocos2DX/common/NavGroup.h"

// The navigation grid's rules over any entry table, so they hold the same for
// the menu screens and for a table of plain records. A table provides:
//   int count() const;
//   const E &entry(int i) const;  // E has up, down, left, right, group, row, column
//   bool hasItem(int i) const;
//   bool usable(int i) const;     // item visible and enabled and, with more
//                                 // than one cursor, not highlighted already
namespace nav {

enum Direction { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

// Longest walk along the links past unusable entries.
constexpr int kMaxHops = 30;

template <class E>
int neighbour(const E &e, int direction) {
  switch (direction) {
    case kUp: return e.up;
    case kDown: return e.down;
    case kLeft: return e.left;
    case kRight: return e.right;
    default: return -1;
  }
}

// Positions are kept for two cursors; any other index uses cursor 0's.
inline int slot(int cursor) { return cursor == 1 ? 1 : 0; }

// The entry a move of `cursor` from `current` (-1: none) in `direction`
// lands on, or -1 when the move does nothing.
template <class Table>
int moveTarget(const Table &t, int current, int direction, int cursor) {
  const int count = t.count();
  auto valid = [count](int e) { return e >= 0 && e < count; };
  if (direction < kUp || direction > kRight) return -1;
  if (current >= count) return -1;
  int target;
  if (current >= 0) {
    target = neighbour(t.entry(current), direction);
    if (target == -1) return -1;
  } else {
    target = 0;
  }
  if (!valid(target)) return -1;

  auto takes = [&t](int e) { return !t.hasItem(e) || t.usable(e); };

  // Entering another grid vertically lands on the remembered column.
  const NavGroup *into = t.entry(target).group;
  const NavGroup *from = current >= 0 ? t.entry(current).group : nullptr;
  if ((direction == kUp || direction == kDown) && into && into != from && into->columnCount() > 0) {
    const int columns = into->columnCount();
    const int rows = into->rowCount();
    int k = into->columnPosition[slot(cursor)];
    if (from) {
      k = from->columnPosition[slot(cursor)];
      if (k > columns - 1) k = columns - 1;
    }
    if (k < 0) k = 0;
    int candidate = -1;
    for (int tries = 0; tries < columns; ++tries) {
      bool found = false;
      for (int step = 0; step < rows; ++step) {
        const int row = direction == kUp ? rows - 1 - step : step;
        const int e = into->at(row, k);
        if (!valid(e)) continue;
        candidate = e;
        if (step == rows - 1 || takes(e)) {
          found = true;
          break;
        }
      }
      if (found && takes(candidate)) break;
      k = (k + 1) % columns;
    }
    if (candidate >= 0) target = candidate;
  }

  // Walk past unusable entries along the links.
  int hops = 0;
  while (target != current && target >= 0) {
    if (!valid(target)) return -1;
    if (takes(target)) break;
    target = neighbour(t.entry(target), direction);
    ++hops;
    if (hops > kMaxHops) break;
  }
  if (hops >= kMaxHops || target < 0 || target == current || !valid(target)) return -1;
  return target;
}

// Gives every entry placed in a grid its group, row and column; places that
// hold no entry of the table are skipped.
template <class E>
void assignGroups(E *entries, int count, NavGroup *groups, int groupCount) {
  if (!entries || !groups) return;
  for (int g = 0; g < groupCount; ++g) {
    NavGroup &group = groups[g];
    for (int j = 0; j < group.rowCount(); ++j) {
      for (int k = 0; k < group.columnCount(); ++k) {
        const int e = group.at(j, k);
        if (e < 0 || e >= count) continue;
        entries[e].group = &group;
        entries[e].row = j;
        entries[e].column = k;
      }
    }
  }
}

// The cursor an input acts on: the forced cursor when set; else the last
// input player's (limited to the cursors with per-player cursors on, left as
// is otherwise, so that a cursor that does not exist makes the move a no-op);
// else cursor 0.
inline int actingCursor(int forced, int lastPlayer, bool perPlayer, int cursorCount) {
  if (forced >= 0) return forced;
  if (lastPlayer >= 0) {
    if (perPlayer) return lastPlayer < cursorCount ? lastPlayer : 0;
    return lastPlayer;
  }
  return 0;
}

}  // namespace nav
