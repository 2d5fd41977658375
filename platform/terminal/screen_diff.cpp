// Changed cells between two grids: the span from the first to the last
// difference in a row, found from both ends.
#include "platform/terminal/screen_diff.h"

#include <algorithm>

namespace quelt {

bool SameFrame(const ScreenGrid& before, const ScreenGrid& after) {
  return before.width == after.width && before.border == after.border;
}

std::optional<Span> ChangedColumns(const ScreenGrid& before, const ScreenGrid& after, int row) {
  const auto& was = before.cells[row];
  const auto& now = after.cells[row];
  const auto end = now.begin() + after.width;
  const auto changed = std::mismatch(now.begin(), end, was.begin()).first;
  if (changed == end) return std::nullopt;
  int last = after.width - 1;
  while (now[last] == was[last]) --last;
  return Span{static_cast<int>(changed - now.begin()), last};
}

Span Widen(std::optional<Span> span, int column) {
  if (!span) return Span{column, column};
  return Span{std::min(span->first, column), std::max(span->last, column)};
}

}  // namespace quelt
