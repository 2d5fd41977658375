// Painting: the grid's cells as curses cells, the glyph of each character
// code and the look of each attribute byte. The terminal machine's drawing
// (the grid centred in the window, or the size notice) uses it.
#pragma once

// Curses' wide-character interface, without its function-like macros (the
// build defines NCURSES_WIDECHAR and NCURSES_NOMACROS for the back end).
#include <curses.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen_grid.h"
#include "platform/terminal/renditions.h"
#include "platform/terminal/screen_diff.h"

namespace quelt {

// Colour pairs are made on first use, so a Painter is made once curses has
// started its colours.
class Painter {
 public:
  Painter(bool monochrome, int colours, int pairs);

  // Window columns span.first..span.last of grid row `row` (0-based; outside
  // the grid: the border) as curses cells, the cursor's mark on window
  // column `cursorX` (-1: not in this row).
  void LayRow(const ScreenGrid& grid, int row, int left, Span span, int cursorX, std::vector<cchar_t>& line);

  // One curses cell: a character in a look, and `mark` (the cursor's) on it.
  static void SetCell(cchar_t& cell, wchar_t character, const Look& look, attr_t mark = A_NORMAL);

  Renditions renditions;
  // The PC's cursor, an underline in the colour of the character under it,
  // drawn into the cell; A_NORMAL where the terminal cannot underline, and
  // its own cursor shows instead.
  attr_t cursorMark = A_NORMAL;

 private:
  std::array<wchar_t, 256> glyphs_{};  // the character each code shows
};

}  // namespace quelt
