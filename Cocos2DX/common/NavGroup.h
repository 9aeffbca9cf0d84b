#pragma once

#include <vector>

// A grid of navigation entries (a group of buttons in rows and columns). The
// row and column positions of a cursor are the place of the last entry that
// cursor highlighted inside the grid. Cells start as -1 (no entry).
class NavGroup {
 public:
  NavGroup() = default;
  NavGroup(const NavGroup &) = delete;
  NavGroup &operator=(const NavGroup &) = delete;
  ~NavGroup() = default;

  // Sizes the grid; every cell becomes -1. Negative sizes count as 0.
  void allocate(int rows, int columns);

  // Writes `count` entry indexes (variadic ints) into row `row` from column 0.
  // Returns how many were written: 0 for a row outside the grid, and at most
  // the column count (the rest are ignored).
  int setRow(int row, int count, ...);

  // The entry at a place, or -1 outside the grid or for an empty cell.
  int at(int row, int column) const;

  int rowCount() const { return rows_; }
  int columnCount() const { return columns_; }

  int rowPosition[2] = {0, 0};
  int columnPosition[2] = {0, 0};

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<int> cells_;
};
