/*
 * Checks how a menu cursor finds its next entry, using small tables built in memory. Entries link
 * to neighbours by index, with -1 for no link, and nav::moveTarget follows those links from a
 * current entry and returns the entry to land on, or -1 for no move. Grids exist twice, as links
 * on the entries and as rows in a NavGroup; nav::assignGroups joins the two by writing group, row
 * and column into the entries, so it must run after the rows are filled. The remaining tests cover
 * the group's own bounds checks and the choice of the acting cursor.
 */
#include "Cocos2DX/common/Navigation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Ent {
  int up = -1, down = -1, left = -1, right = -1;
  NavGroup *group = nullptr;
  int row = -1, column = -1;
  bool item = true, visible = true, enabled = true, selected = false;
};

struct Table {
  std::vector<Ent> e;
  int cursors = 1;
  int count() const { return static_cast<int>(e.size()); }
  const Ent &entry(int i) const { return e[i]; }
  bool hasItem(int i) const { return e[i].item; }
  // With a single cursor a selected entry stays usable; with more, selection blocks it whichever
  // cursor made it, since the flag does not say whose it is.
  bool usable(int i) const {
    const Ent &x = e[i];
    return x.item && x.visible && x.enabled && (cursors == 1 || !x.selected);
  }
};

// A column of n entries linked up and down, optionally wrapping.
Table column(int n, bool wrap) {
  Table t;
  t.e.resize(n);
  for (int i = 0; i < n; ++i) {
    // With n = 4 and wrap set, entry 0 gets up = 3 and entry 3 gets down = 0; without wrap both
    // ends keep -1.
    t.e[i].up = i > 0 ? i - 1 : (wrap ? n - 1 : -1);
    t.e[i].down = i < n - 1 ? i + 1 : (wrap ? 0 : -1);
  }
  return t;
}

TEST(NavMove, ColumnWrapsOnlyThroughItsLinks) {
  const Table wrapping = column(4, true);
  EXPECT_EQ(nav::moveTarget(wrapping, 0, nav::kUp, 0), 3);
  EXPECT_EQ(nav::moveTarget(wrapping, 3, nav::kDown, 0), 0);
  const Table plain = column(4, false);
  EXPECT_EQ(nav::moveTarget(plain, 0, nav::kUp, 0), -1);
  EXPECT_EQ(nav::moveTarget(plain, 3, nav::kDown, 0), -1);
  EXPECT_EQ(nav::moveTarget(plain, 1, nav::kDown, 0), 2);
  EXPECT_EQ(nav::moveTarget(plain, 1, nav::kLeft, 0), -1);
}

TEST(NavMove, NoCurrentEntryGoesToEntryZero) {
  const Table t = column(3, false);
  EXPECT_EQ(nav::moveTarget(t, -1, nav::kDown, 0), 0);
  EXPECT_EQ(nav::moveTarget(t, -1, nav::kRight, 0), 0);
  EXPECT_EQ(nav::moveTarget(Table{}, -1, nav::kDown, 0), -1);  // empty table
}

TEST(NavMove, WalkSkipsHiddenDisabledAndTakesItemlessEntries) {
  struct Case {
    const char *what;
    bool item, visible, enabled;
    int expected;
  };
  // An entry without an item is the odd case: usable() is false for it, yet the walk must stop
  // there and return 1 instead of going on to 2.
  const Case cases[] = {{"disabled", true, true, false, 2},
                        {"hidden", true, false, true, 2},
                        {"no item is taken", false, true, true, 1},
                        {"usable", true, true, true, 1}};
  for (const Case &c : cases) {
    Table t = column(3, false);
    t.e[1].item = c.item;
    t.e[1].visible = c.visible;
    t.e[1].enabled = c.enabled;
    EXPECT_EQ(nav::moveTarget(t, 0, nav::kDown, 0), c.expected) << c.what;
  }
}

TEST(NavMove, WalkAroundAWrappedColumnBackToItselfDoesNothing) {
  Table t = column(3, true);
  t.e[1].enabled = false;
  t.e[2].enabled = false;
  // The links lead 0, 1, 2 and back to 0. Arriving at the start again counts as no move, so the
  // result is -1 and not 0.
  EXPECT_EQ(nav::moveTarget(t, 0, nav::kDown, 0), -1);
}

TEST(NavMove, ThirtyHopLimit) {
  struct Case {
    int unusable;
    int expected;
  };
  // Entry 0 usable, then `unusable` disabled entries, then a usable one.
  const Case cases[] = {{28, 29}, {29, 30}, {30, -1}, {40, -1}};
  for (const Case &c : cases) {
    Table t = column(c.unusable + 2, false);
    for (int i = 1; i <= c.unusable; ++i) t.e[i].enabled = false;
    EXPECT_EQ(nav::moveTarget(t, 0, nav::kDown, 0), c.expected) << c.unusable << " unusable entries";
  }
}

TEST(NavMove, TwoCursorsBlockEachOther) {
  Table t = column(3, false);
  t.e[1].selected = true;  // highlighted by the other cursor
  t.cursors = 2;
  EXPECT_EQ(nav::moveTarget(t, 0, nav::kDown, 0), 2);
  EXPECT_EQ(nav::moveTarget(t, 0, nav::kDown, 1), 2);
  t.cursors = 1;  // one cursor: its own highlight does not block
  EXPECT_EQ(nav::moveTarget(t, 0, nav::kDown, 0), 1);
}

// Entry 0 sits above a grid of `rows` x `columns` entries 1..; entry `last`
// sits below it. Entry 0 links down to cell (0,0), the bottom entry links up
// to cell (rows-1, 0).
struct GridFixture {
  Table t;
  NavGroup g;
  int rows, columns, below;
  // For 2 rows of 3 the cells are entries 1 to 6 and `below` is 7. The entries hold a pointer to
  // this object's own `g`, so a copied fixture would still point at the original's group.
  GridFixture(int r, int c) : rows(r), columns(c) {
    g.allocate(r, c);
    t.e.resize(1 + r * c + 1);
    below = 1 + r * c;
    for (int j = 0; j < r; ++j)
      for (int k = 0; k < c; ++k) {
        const int e = cell(j, k);
        g.setRow(j, 0);
        t.e[e].up = j > 0 ? cell(j - 1, k) : 0;
        t.e[e].down = j < r - 1 ? cell(j + 1, k) : below;
      }
    for (int j = 0; j < r; ++j) {
      std::vector<int> row;
      for (int k = 0; k < c; ++k) row.push_back(cell(j, k));
      // setRow is variadic; fill up to four columns.
      while (row.size() < 4) row.push_back(-1);
      g.setRow(j, c, row[0], row[1], row[2], row[3]);
    }
    // Both outer entries link to column 0 only, so landing in another column proves that the
    // group, not the link, chose it.
    t.e[0].down = cell(0, 0);
    t.e[below].up = cell(r - 1, 0);
    nav::assignGroups(t.e.data(), t.count(), &g, 1);
  }
  int cell(int j, int k) const { return 1 + j * columns + k; }
};

TEST(NavGroupEntry, LandsOnTheRememberedColumn) {
  GridFixture f(2, 3);
  // Entry 0 links to cell (0,0), which is entry 1, but the remembered column 2 turns the landing
  // into entry 3.
  f.g.columnPosition[0] = 2;
  EXPECT_EQ(nav::moveTarget(f.t, 0, nav::kDown, 0), f.cell(0, 2));     // top row going down
  EXPECT_EQ(nav::moveTarget(f.t, f.below, nav::kUp, 0), f.cell(1, 2));  // bottom row going up
  f.g.columnPosition[1] = 1;  // the second cursor keeps its own column
  EXPECT_EQ(nav::moveTarget(f.t, 0, nav::kDown, 1), f.cell(0, 1));
}

TEST(NavGroupEntry, ScanSkipsDisabledEntriesAndWrapsColumns) {
  struct Case {
    const char *what;
    int remembered;
    std::vector<std::pair<int, int>> disabled;  // (row, column)
    int expectRow, expectColumn;
  };
  // Coming from below, the scan climbs the remembered column from the bottom row, then tries the
  // next column from its bottom. In the second case column 1 is all disabled and so is (2,2),
  // which leaves (1,2).
  const Case cases[] = {
      {"bottom disabled: the row above", 1, {{2, 1}}, 1, 1},
      {"column disabled: the next column's bottom-most usable", 1, {{0, 1}, {1, 1}, {2, 1}, {2, 2}}, 1, 2},
      {"last column disabled: wraps to column 0", 2, {{0, 2}, {1, 2}, {2, 2}}, 2, 0},
  };
  for (const Case &c : cases) {
    GridFixture f(3, 3);
    f.g.columnPosition[0] = c.remembered;
    for (auto [j, k] : c.disabled) f.t.e[f.cell(j, k)].enabled = false;
    EXPECT_EQ(nav::moveTarget(f.t, f.below, nav::kUp, 0), f.cell(c.expectRow, c.expectColumn)) << c.what;
  }
}

TEST(NavGroupEntry, AnEntryWithoutItemEndsTheScan) {
  GridFixture f(3, 2);
  // No column is set here, so the expected cell relies on the remembered column starting at 0. The
  // scan passes the disabled (2,0) and stops at (1,0), although that cell is not usable either.
  f.t.e[f.cell(2, 0)].enabled = false;
  f.t.e[f.cell(1, 0)].item = false;
  EXPECT_EQ(nav::moveTarget(f.t, f.below, nav::kUp, 0), f.cell(1, 0));
}

TEST(NavGroupEntry, FourColumnsIntoTwoClampsTheColumn) {
  // Grid A: one row of 4 (entries 0-3); grid B: 2 x 2 (entries 4-7) below it.
  Table t;
  t.e.resize(8);
  NavGroup groups[2];
  groups[0].allocate(1, 4);
  groups[0].setRow(0, 4, 0, 1, 2, 3);
  groups[1].allocate(2, 2);
  groups[1].setRow(0, 2, 4, 5);
  groups[1].setRow(1, 2, 6, 7);
  for (int i = 0; i < 4; ++i) t.e[i].down = 4;
  nav::assignGroups(t.e.data(), t.count(), groups, 2);
  // Column 3 of A is past B's last column, so it is clamped to 1 and gives entry 5; B's own
  // remembered 0 plays no part. In the second check the cursor still stands on entry 3 but A
  // remembers 0, so the group's value decides, not the entry's place.
  groups[0].columnPosition[0] = 3;
  groups[1].columnPosition[0] = 0;
  EXPECT_EQ(nav::moveTarget(t, 3, nav::kDown, 0), 5);  // column 1 of B, top row
  groups[0].columnPosition[0] = 0;
  EXPECT_EQ(nav::moveTarget(t, 3, nav::kDown, 0), 4);  // the column the cursor came from
}

TEST(NavGroupEntry, SidewaysMovesFollowTheLinksOnly) {
  GridFixture f(2, 2);
  f.g.columnPosition[0] = 1;
  // The remembered column 1 would give cell (0,1); a sideways move has to ignore it and keep the
  // linked cell.
  f.t.e[0].right = f.cell(0, 0);
  EXPECT_EQ(nav::moveTarget(f.t, 0, nav::kRight, 0), f.cell(0, 0));
}

TEST(NavGroup, RowsStartEmptyAndSetRowIsChecked) {
  NavGroup g;
  EXPECT_EQ(g.at(0, 0), -1);
  g.allocate(2, 3);
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(g.at(j, k), -1);
  // The return value is the number of places stored: 0 for a row outside the grid, and 3 when five
  // values are offered to three columns.
  EXPECT_EQ(g.setRow(0, 3, 7, 8, 9), 3);
  EXPECT_EQ(g.setRow(2, 3, 1, 2, 3), 0);
  EXPECT_EQ(g.setRow(-1, 1, 1), 0);
  EXPECT_EQ(g.setRow(1, 5, 1, 2, 3, 4, 5), 3);  // only the columns that exist
  EXPECT_EQ(g.setRow(1, 0), 0);
  EXPECT_EQ(g.at(0, 2), 9);
  EXPECT_EQ(g.at(1, 2), 3);
  EXPECT_EQ(g.at(2, 0), -1);
  EXPECT_EQ(g.at(0, 3), -1);
  g.allocate(-1, 4);
  EXPECT_EQ(g.rowCount(), 0);
}

TEST(NavGroup, AssignGroupsSkipsPlacesOutsideTheTable) {
  Ent entries[3];
  NavGroup g;
  g.allocate(2, 2);
  g.setRow(0, 2, 0, 7);   // 7 is no entry
  g.setRow(1, 2, -4, 2);  // nor is -4
  nav::assignGroups(entries, 3, &g, 1);
  EXPECT_EQ(entries[0].group, &g);
  EXPECT_EQ(entries[2].row, 1);
  EXPECT_EQ(entries[2].column, 1);
  EXPECT_EQ(entries[1].group, nullptr);
}

TEST(ActingCursor, Table) {
  struct Case {
    int forced, lastPlayer;
    bool perPlayer;
    int cursors, expected;
  };
  // A forced cursor of 0 or more wins. Otherwise the last player is used, falling back to 0 when
  // it is -1, or when it is 1 with perPlayer set but only one cursor present.
  const Case cases[] = {{1, 0, true, 2, 1},   {0, 1, true, 2, 0},  {-1, 1, true, 2, 1},
                        {-1, 1, true, 1, 0},  {-1, 1, false, 1, 1}, {-1, -1, true, 2, 0},
                        {-1, -1, false, 1, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(nav::actingCursor(c.forced, c.lastPlayer, c.perPlayer, c.cursors), c.expected);
}

}  // namespace
