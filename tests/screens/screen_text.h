// Test support for the editing screens: the screen as rows of text and of
// colours, and key scripts written as a mix of named keys and typed texts.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted_machine.h"
#include "platform/screen_grid.h"

namespace quelt::testing {

// Every row of the screen, without its trailing blanks.
inline std::vector<std::string> ScreenRows(const ScreenGrid& grid) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text = grid.RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

// The characters of columns from..to of one row.
inline std::string CellText(const ScreenGrid& grid, int row, int from, int to) {
  return grid.RowText(row).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

// The attribute bytes of columns from..to of one row, as two hex digits each,
// separated by blanks: "07 0f 70".
inline std::string Attributes(const ScreenGrid& grid, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", grid.at(row, column).attribute);
    if (!text.empty()) text += ' ';
    text += pair;
  }
  return text;
}

// One step of a key script: a named key, or a text typed character by character.
struct Step {
  Step(KeyStroke stroke) : strokes{stroke} {}  // NOLINT: scripts read better without casts
  Step(const char* text) {                     // NOLINT
    for (char c : std::string_view(text)) strokes.push_back(keys::Char(c));
  }
  std::vector<KeyStroke> strokes;
};

using Script = std::vector<Step>;

// A written start-up file up to and including its first end-of-file mark;
// the bytes after the mark carry no meaning.
inline std::string UpToMark(const std::string& bytes) {
  const std::size_t mark = bytes.find('\x1a');
  return mark == std::string::npos ? bytes : bytes.substr(0, mark + 1);
}

inline void Queue(ScriptedMachine& machine, const Script& script) {
  for (const Step& step : script) {
    for (KeyStroke stroke : step.strokes) machine.Press(stroke);
  }
}

}  // namespace quelt::testing
