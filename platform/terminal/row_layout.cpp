// The rows of the grid in the window: centred, or, in a window one row
// short, the line of row 24 moved up into the blank row above it.
#include "platform/terminal/row_layout.h"

namespace quelt {

namespace {

// A row that shows nothing: every cell a blank character in one attribute.
bool BlankRow(const ScreenGrid& grid, int row) {
  const auto& cells = grid.cells[static_cast<size_t>(row)];
  for (int column = 0; column < grid.width; ++column) {
    const Cell& cell = cells[static_cast<size_t>(column)];
    const bool blank = cell.character == ' ' || cell.character == 0 || cell.character == 0xFF;
    if (!blank || cell.attribute != cells[0].attribute) return false;
  }
  return true;
}

constexpr int kRow23 = 22;  // 0-based
constexpr int kRow24 = 23;

}  // namespace

int RowLayout::GridRow(int y) const {
  const int row = y - top;
  return liftedRow >= 0 && row == liftedRow - 1 ? liftedRow : row;
}

int RowLayout::WindowRow(int row) const {
  if (liftedRow < 0) return top + row;
  if (row == liftedRow - 1) return -1;
  return top + (row == liftedRow ? row - 1 : row);
}

RowLayout LayOutRows(const ScreenGrid& grid, int windowRows) {
  if (windowRows >= kScreenRows) return RowLayout{(windowRows - kScreenRows) / 2, -1};
  if (windowRows > kFewestRows || BlankRow(grid, kRow24)) return RowLayout{0, -1};
  if (BlankRow(grid, kRow23)) return RowLayout{0, kRow24};
  return RowLayout{-1, -1};
}

}  // namespace quelt
