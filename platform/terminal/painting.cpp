// The painter: the grid's cells as curses cells (the glyph of each
// character code, the look of each attribute byte), its rows laid out in
// the window with the border colour around them, only the rows that changed
// sent again, the cursor drawn into its cell; or, while the window cannot
// show the grid, the notice.
#include "platform/terminal/painting.h"

#include <cwchar>
#include <optional>
#include <string>

#include "platform/cp437.h"

namespace quelt {

namespace {

// The character a cell shows. Where the locale cannot show the PC glyph in
// one column (a non-UTF-8 locale), a '?' keeps the layout.
wchar_t Glyph(uint8_t code) {
  const auto glyph = static_cast<wchar_t>(Cp437ToUnicode(code));
  if (glyph < 0x20 || glyph == 0x7F) return L' ';  // a control character would move the cursor
  return ::wcwidth(glyph) == 1 ? glyph : L'?';
}

// The curses attributes of a look's rendition:: bits.
attr_t CursesAttributes(uint8_t attributes) {
  attr_t curses = A_NORMAL;
  if ((attributes & rendition::kBold) != 0) curses |= A_BOLD;
  if ((attributes & rendition::kBlink) != 0) curses |= A_BLINK;
  if ((attributes & rendition::kUnderline) != 0) curses |= A_UNDERLINE;
  if ((attributes & rendition::kReverse) != 0) curses |= A_REVERSE;
  return curses;
}

}  // namespace

Painter::Painter(bool monochrome, ColourDepth depth, int pairs, bool underlineShows)
    : renditions_(monochrome, depth, pairs,
                  [](short pair, int foreground, int background) {
                    return init_extended_pair(pair, foreground, background) == OK;
                  }),
      cursorMark_(underlineShows ? A_UNDERLINE : A_NORMAL) {
  // Looked up once: wcwidth for every cell of every screen costs more than
  // the rest of the drawing.
  for (int code = 0; code < 256; ++code) glyphs_[code] = Glyph(static_cast<uint8_t>(code));
}

// Most of a screen is runs of one blank, so a repeated cell is copied
// rather than made again.
void Painter::LayRow(int row, int left, Span span, int cursorX, std::vector<cchar_t>& line) {
  const bool inGridRow = row >= 0 && row < kScreenRows;
  const Look border = renditions_.ForBorder(grid_.border);
  bool previousInside = false;
  Cell previous;
  for (int x = span.first; x <= span.last; ++x) {
    const int column = x - left;
    const bool inside = inGridRow && column >= 0 && column < grid_.width;
    const Cell cell = inside ? grid_.cells[row][column] : Cell{' ', 0};
    const bool marked = x == cursorX;
    if (x > span.first && !marked && x - 1 != cursorX && inside == previousInside && cell == previous) {
      line[x] = line[x - 1];
      continue;
    }
    previousInside = inside;
    previous = cell;
    const Look look = inside ? renditions_.ForAttribute(cell.attribute) : border;
    SetCell(line[x], look.blank ? L' ' : glyphs_[cell.character], look, marked ? cursorMark_ : A_NORMAL);
  }
}

void Painter::SetCell(cchar_t& cell, wchar_t character, const Look& look, attr_t mark) {
  const wchar_t text[2] = {character, L'\0'};
  setcchar(&cell, text, CursesAttributes(look.attributes) | mark, look.pair, nullptr);
}

void Painter::Draw(WindowSize window, WindowSize held, bool cannotFollow) {
  held_ = held;
  notice_ = cannotFollow ? Notice::kCannotFollow : NoticeFor(grid_.width, window);
  if (notice_ != Notice::kNone) {
    DrawNotice(window);
  } else {
    DrawGrid();
  }
  refresh();
}

RowLayout Painter::Rows() const { return LayOutRows(grid_, held_.height); }

int Painter::GridLeft() const { return (held_.width - grid_.width) / 2; }

void Painter::DrawGrid() {
  const RowLayout rows = Rows();
  const int left = GridLeft();
  const bool whole = !drawnValid_ || !SameFrame(drawn_, grid_) || rows != drawnRows_;
  const std::optional<WindowCell> place = CursorPlace(rows, left);
  const std::optional<WindowCell> mark = cursorMark_ != A_NORMAL ? place : std::nullopt;
  std::vector<cchar_t> line(static_cast<size_t>(held_.width));
  for (int y = 0; y < held_.height; ++y) {
    const int row = rows.GridRow(y);  // 0-based
    const bool inGrid = row >= 0 && row < kScreenRows;
    // Unless the whole window is drawn, only the span of changed cells and
    // of the cursor's mark, where it was and where it goes.
    Span span{0, held_.width - 1};
    if (!whole) {
      std::optional<Span> changed = inGrid ? ChangedColumns(drawn_, grid_, row) : std::nullopt;
      if (changed) changed = Span{left + changed->first, left + changed->last};
      for (const std::optional<WindowCell>& cell : {drawnMark_, mark}) {
        if (cell && cell->y == y) changed = Widen(changed, cell->x);
      }
      if (!changed) continue;
      span = *changed;
    }
    LayRow(row, left, span, mark && mark->y == y ? mark->x : -1, line);
    mvadd_wchnstr(y, span.first, line.data() + span.first, span.last - span.first + 1);
  }
  drawnValid_ = true;
  drawn_ = grid_;
  drawnRows_ = rows;
  drawnMark_ = mark;
  if (place) move(place->y, place->x);
  // The terminal's own cursor only where the mark cannot be drawn.
  curs_set(place && !mark ? 1 : 0);
}

// The window cell of the grid's cursor, when it is shown and in the window.
std::optional<Painter::WindowCell> Painter::CursorPlace(const RowLayout& rows, int left) const {
  const int y = rows.WindowRow(grid_.cursorRow - 1);
  const int x = left + grid_.cursorColumn - 1;
  if (!grid_.cursorShown || y < 0 || y >= held_.height || x < 0 || x >= held_.width) return std::nullopt;
  return WindowCell{y, x};
}

void Painter::DrawNotice(WindowSize window) {
  const std::vector<std::string> rows = SizeNotice(notice_, grid_.width, window, held_);
  const Look look = renditions_.ForAttribute(kNormalAttribute);
  std::vector<cchar_t> cells;
  for (int y = 0; y < held_.height; ++y) {
    const std::string& text = rows[static_cast<size_t>(y)];
    cells.resize(text.size());
    for (size_t x = 0; x < text.size(); ++x) SetCell(cells[x], static_cast<wchar_t>(text[x]), look);
    mvadd_wchnstr(y, 0, cells.data(), static_cast<int>(cells.size()));
  }
  drawnValid_ = false;
  curs_set(0);
}

KeyStroke Painter::OnGrid(KeyStroke click) const {
  if (!haveGrid_) return KeyStroke{};
  const int row = Rows().GridRow(click.clickRow - 1) + 1;
  const int column = click.clickColumn - GridLeft();
  if (row < 1 || row > kScreenRows || column < 1 || column > grid_.width) return KeyStroke{};
  return keys::Click(row, column);
}

}  // namespace quelt
