// Which grid row each window row shows. From 24 rows up the grid stands
// centred (row 25, which no screen uses, may fall below the window). A
// 23-row window (an 80x24 terminal under a status line) shows rows 1-23
// where row 24 is blank; where row 24 holds a line and row 23 is blank, the
// line shows one row higher, in row 23's place; where both hold one, rows
// 2-24 show.
#pragma once

#include "platform/screen_grid.h"

namespace quelt {

// The fewest rows a window can show every screen in.
constexpr int kFewestRows = kScreenRows - 2;

struct RowLayout {
  int top = 0;         // window row (0-based) of grid row 1, negative when row 1 is above the window
  int liftedRow = -1;  // grid row (0-based) shown in the place of the row above it; -1: none
  bool operator==(const RowLayout&) const = default;

  // The grid row (0-based) that window row `y` (0-based) shows; outside
  // 0..kScreenRows-1 for the border.
  int GridRow(int y) const;
  // The window row (0-based) that shows grid row `row` (0-based); -1 for a
  // row that a lifted row covers.
  int WindowRow(int row) const;
};

// The layout for `grid` in a window `windowRows` high.
RowLayout LayOutRows(const ScreenGrid& grid, int windowRows);

}  // namespace quelt
