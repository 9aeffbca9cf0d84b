/*
 * Keeps the grid row by row in one flat vector; allocate must come before setRow, because an
 * unsized grid rejects every row.
 */
#include "Cocos2DX/common/NavGroup.h"

#include <cstdarg>
#include <cstddef>

void NavGroup::allocate(int rows, int columns) {
  rows_ = rows > 0 ? rows : 0;
  columns_ = columns > 0 ? columns : 0;
  cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), -1);
}

int NavGroup::setRow(int row, int count, ...) {
  if (row < 0 || row >= rows_ || count <= 0) return 0;
  // The cap keeps a long list from spilling into the next row: with 3 columns, row 1 owns cells 3
  // to 5.
  const int n = count < columns_ ? count : columns_;
  va_list args;
  va_start(args, count);
  for (int k = 0; k < n; ++k) cells_[static_cast<std::size_t>(row) * columns_ + k] = va_arg(args, int);
  va_end(args);
  return n;
}

int NavGroup::at(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return -1;
  return cells_[static_cast<std::size_t>(row) * columns_ + column];
}
