// Which cells changed between the grid on the terminal and the next one, so
// that a redraw touches only those.
#pragma once

#include <optional>

#include "platform/screen_grid.h"

namespace quelt {

// Columns first..last of a row, 0-based and inclusive.
struct Span {
  int first;
  int last;
  bool operator==(const Span&) const = default;
};

// True when `after` can be drawn over `before` cell by cell: with the same
// width and border only the cells inside the grid can differ.
bool SameFrame(const ScreenGrid& before, const ScreenGrid& after);

// From the first to the last of the columns in which row `row` (0-based)
// differs, over the first after.width cells; nothing when they are the same.
// For grids of the same frame.
std::optional<Span> ChangedColumns(const ScreenGrid& before, const ScreenGrid& after, int row);

// `span` widened to take in `column` too; without a span, that column alone.
Span Widen(std::optional<Span> span, int column);

}  // namespace quelt
