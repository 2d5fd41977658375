// The painter: what the window shows and what was drawn into it. The grid
// last presented, laid out in the window (centred, or in the row layout of
// a 23-row window) with the border colour around it; or, while the window
// cannot show the grid, the size notice. It keeps the grid as curses holds
// it, so that a draw sends again only the rows that changed, and draws the
// PC's cursor into its cell where the terminal can underline. The terminal
// machine decides when to draw and holds the signals meanwhile.
#pragma once

// Curses' wide-character interface, without its function-like macros (the
// build defines NCURSES_WIDECHAR and NCURSES_NOMACROS for the back end).
#include <curses.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/key_stroke.h"
#include "platform/screen_grid.h"
#include "platform/terminal/renditions.h"
#include "platform/terminal/row_layout.h"
#include "platform/terminal/screen_diff.h"
#include "platform/terminal/size_notice.h"

namespace quelt {

// Colour pairs are made on first use, so a Painter is made once curses has
// started its colours.
class Painter {
 public:
  // `depth` and `pairs`: what the terminal offers (pairs 0 in monochrome).
  // `underlineShows`: the PC's cursor can be drawn as an underline.
  Painter(bool monochrome, ColourDepth depth, int pairs, bool underlineShows);

  // The grid to show from now on.
  void Take(const ScreenGrid& grid) {
    grid_ = grid;
    haveGrid_ = true;
  }
  bool HasGrid() const { return haveGrid_; }
  // Draws the grid into the `held` cells curses holds (LINES x COLS), or
  // the notice where `window` (the window as the terminal reports it)
  // cannot show it or curses could not follow its size (`cannotFollow`),
  // and refreshes. Only with a grid.
  void Draw(WindowSize window, WindowSize held, bool cannotFollow);
  // What the last draw showed; kNone: the grid.
  Notice Shown() const { return notice_; }
  // What curses holds is no longer known (a size change, a stop, Ctrl-L):
  // the next draw sends every cell.
  void ForgetDrawn() { drawnValid_ = false; }
  // A click on the terminal's cell as a click on the grid's cell, as the
  // last draw laid it out, or a stroke of no key at all off the grid (the
  // border, the margins).
  KeyStroke OnGrid(KeyStroke click) const;

 private:
  struct WindowCell {
    int y;  // 0-based window row and column
    int x;
  };
  void DrawGrid();
  void DrawNotice(WindowSize window);
  std::optional<WindowCell> CursorPlace(const RowLayout& rows, int left) const;
  // Which grid row each window row shows, and the window column (0-based)
  // of the grid's first column.
  RowLayout Rows() const;
  int GridLeft() const;
  // Window columns span.first..span.last of grid row `row` (0-based; outside
  // the grid: the border) as curses cells, the cursor's mark on window
  // column `cursorX` (-1: not in this row).
  void LayRow(int row, int left, Span span, int cursorX, std::vector<cchar_t>& line);
  // One curses cell: a character in a look, and `mark` (the cursor's) on it.
  static void SetCell(cchar_t& cell, wchar_t character, const Look& look, attr_t mark = A_NORMAL);

  Renditions renditions_;
  WindowSize held_{0, 0};  // the cells curses holds, as of the last draw
  // The PC's cursor, an underline in the colour of the character under it,
  // drawn into the cell; A_NORMAL where the terminal cannot underline, and
  // its own cursor shows instead.
  attr_t cursorMark_;
  std::array<wchar_t, 256> glyphs_{};  // the character each code shows
  ScreenGrid grid_;  // the grid last presented
  bool haveGrid_ = false;
  Notice notice_ = Notice::kNone;  // what the last draw showed
  // The grid as stdscr holds it, so that a draw touches only the rows that
  // changed: curses then compares and sends just those. Not valid before the
  // first draw, after a window size change or the notice.
  ScreenGrid drawn_;
  bool drawnValid_ = false;
  RowLayout drawnRows_;  // the rows as stdscr holds them
  std::optional<WindowCell> drawnMark_;  // where stdscr holds the cursor's mark
};

}  // namespace quelt
