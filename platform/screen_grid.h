// The PC text screen as plain data: 25 rows of up to 80 cells, each a
// character code (code page 437) and an attribute byte, with a cursor and a
// border colour. Rows and columns are 1-based, as on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quelt {

constexpr int kScreenRows = 25;
constexpr int kMaxColumns = 80;

// Attribute byte: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
constexpr uint8_t kNormalAttribute = 0x07;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = kNormalAttribute;
  bool operator==(const Cell&) const = default;
};

struct ScreenGrid {
  int width = 80;  // 40 or 80
  std::array<std::array<Cell, kMaxColumns>, kScreenRows> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorShown = false;
  uint8_t border = 0;  // colour 0..15 shown around the screen on a colour adapter

  Cell& at(int row, int column) { return cells.at(row - 1).at(column - 1); }
  const Cell& at(int row, int column) const { return cells.at(row - 1).at(column - 1); }

  // The characters of one row, `width` of them.
  std::string RowText(int row) const {
    std::string text;
    for (int column = 1; column <= width; ++column) text += static_cast<char>(at(row, column).character);
    return text;
  }
};

}  // namespace quelt
