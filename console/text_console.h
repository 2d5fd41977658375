// Text console services: the PC text screen of 25 rows by 40 or 80 columns as
// a grid of cells, with a cursor, colours, a border and the video mode, and
// keyboard reads of whole key strokes. Rows and columns are 1-based. Nothing
// here talks to the terminal: the machine presents the grid before each wait.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "platform/screen_grid.h"

namespace quelt {

class TextConsole {
 public:
  explicit TextConsole(Machine& machine);

  // The current video mode selected again: screen cleared, colours 7, 0, 0,
  // cursor at 1, 1, hidden.
  void Start();

  void MoveCursor(std::optional<int> row, std::optional<int> column = {}, std::optional<int> shown = {});
  void SetColours(std::optional<int> foreground, std::optional<int> background = {},
                  std::optional<int> border = {});
  void ClearScreen();
  // Text mode without colour burst (mode 0 at 40 columns, 2 at 80), page 0.
  void SetTextMode();
  void SetScreenWidth(int width);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text);
  // The picture "###_  ": each value right-aligned in 3 columns, then 2 blanks.
  void WriteNumberField(std::initializer_list<int> values);
  // n key strokes, not echoed; a key without a character gives code 0.
  std::string ReadKeyChars(int count);
  // One whole key stroke, for the key reader.
  KeyStroke ReadKeyStroke();
  int CursorColumn() const { return grid_.cursorColumn; }
  int CursorRow() const { return grid_.cursorRow; }
  void Beep();
  // The console's part of a normal end: a line end, the video mode the run
  // started in, the cursor shown.
  void EndProgram();

  // Hands the screen to the machine; done before every key wait.
  void Present();

  const ScreenGrid& grid() const { return grid_; }
  int VideoMode() const { return mode_; }
  bool Monochrome() const { return machine_.MonochromeAdapter(); }
  uint8_t Attribute() const;

 private:
  void PutCharacter(uint8_t character);
  void LineEnd();
  void ScrollUp();
  void FillScreen();
  void SelectMode(int mode);

  Machine& machine_;
  ScreenGrid grid_;
  int foreground_ = 7;
  int background_ = 0;
  int border_ = 0;
  int borderRegister_ = 0;
  int mode_ = 3;
  int startMode_ = 3;
};

}  // namespace quelt
