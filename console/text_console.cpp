// Text console services over a grid of cells.
#include "console/text_console.h"

#include <string>

#include "console/error_stop.h"

namespace quelt {

namespace {

// Keeps a PC text screen in memory: writes, colour changes and cursor moves alter only the grid
// and the colour state. Present hands the grid to the machine, and ReadKeyStroke calls it before
// each wait. Text runs from WriteText through PutCharacter to LineEnd and ScrollUp, and each cell
// keeps the attribute current when it was written. Calls that check their arguments do so before
// they change any state.
constexpr uint16_t kConsoleModule = 0x0031;
enum Operation : uint16_t {
  kMoveCursor = 1,
  kSetColours,
  kSetScreenWidth,
  kReadKeyChars,
};

constexpr int kMonochromeMode = 7;
constexpr int kColour80Mode = 3;

int WidthOfMode(int mode) { return (mode == 0 || mode == 1) ? 40 : 80; }
bool ColourBurstOff(int mode) { return mode == 0 || mode == 2; }

void Check(bool valid, Operation operation) {
  if (!valid) RaiseError(ErrorCode::kIllegalFunctionCall, {kConsoleModule, operation});
}

// An absent value passes, since the callers then leave that setting as it is.
bool InRange(std::optional<int> value, int low, int high) { return !value || (*value >= low && *value <= high); }

}  // namespace

TextConsole::TextConsole(Machine& machine) : machine_(machine) {}

void TextConsole::Start() {
  startMode_ = machine_.MonochromeAdapter() ? kMonochromeMode : kColour80Mode;
  foreground_ = 7;
  background_ = 0;
  border_ = 0;
  borderRegister_ = 0;
  SelectMode(startMode_);
  grid_.cursorShown = false;
}

// Foreground 30 on background 1 gives 128 + 16 + 14 = 158. Bit 3 of the background is dropped
// here; SetColours puts it in the border register.
uint8_t TextConsole::Attribute() const {
  const int blink = foreground_ >= 16 ? 128 : 0;
  return static_cast<uint8_t>(blink + (background_ % 8) * 16 + foreground_ % 16);
}

void TextConsole::MoveCursor(std::optional<int> row, std::optional<int> column, std::optional<int> shown) {
  Check(InRange(row, 1, kScreenRows) && InRange(column, 1, grid_.width) && InRange(shown, 0, 255), kMoveCursor);
  if (row) grid_.cursorRow = *row;
  if (column) grid_.cursorColumn = *column;
  if (shown) grid_.cursorShown = *shown != 0;
}

void TextConsole::SetColours(std::optional<int> foreground, std::optional<int> background,
                             std::optional<int> border) {
  Check(InRange(foreground, 0, 31) && InRange(background, 0, 15) && InRange(border, 0, 15), kSetColours);
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
  if (border) border_ = *border;
  // Background 9 with border 4 gives 4 + 16 = 20, of which the grid gets the low four bits, 4.
  borderRegister_ = border_ + 16 * ((background_ >> 3) & 1);
  grid_.border = static_cast<uint8_t>(borderRegister_ & 15);
}

void TextConsole::FillScreen() {
  for (auto& row : grid_.cells) {
    for (auto& cell : row) cell = Cell{' ', Attribute()};
  }
}

void TextConsole::ClearScreen() {
  FillScreen();
  grid_.cursorRow = 1;
  grid_.cursorColumn = 1;
}

// A mode change resets colours, clears the screen and homes the cursor.
void TextConsole::SelectMode(int mode) {
  mode_ = mode;
  grid_.width = WidthOfMode(mode);
  foreground_ = 7;
  background_ = 0;
  border_ = 0;
  // With no values given, this only recomputes the border register and the grid's border from the
  // fields just reset.
  SetColours({}, {}, {});
  ClearScreen();
}

void TextConsole::SetTextMode() {
  if (machine_.MonochromeAdapter()) return;
  const int mode = grid_.width == 40 ? 0 : 2;
  if (mode != mode_) SelectMode(mode);
}

void TextConsole::SetScreenWidth(int width) {
  Check(width == 40 || width == 80, kSetScreenWidth);
  if (machine_.MonochromeAdapter() || width == grid_.width) return;
  const bool burstOff = ColourBurstOff(mode_);
  // Keeps the burst setting across widths: from 80 to 40 columns, mode 3 becomes 1 and mode 2
  // becomes 0. Colours stay, unlike in SelectMode.
  mode_ = width == 40 ? (burstOff ? 0 : 1) : (burstOff ? 2 : 3);
  grid_.width = width;
  ClearScreen();
}

void TextConsole::ScrollUp() {
  // Copies upwards in ascending order, so each row is read before it is overwritten.
  for (int row = 1; row < kScreenRows - 1; ++row) grid_.cells.at(row - 1) = grid_.cells.at(row);
  for (auto& cell : grid_.cells.at(kScreenRows - 2)) cell = Cell{' ', Attribute()};
}

// A line end goes to column 1 of the next row; from row 24 or 25 it scrolls
// rows 1-24 and leaves the cursor in row 24 (row 25 stays).
void TextConsole::LineEnd() {
  grid_.cursorColumn = 1;
  if (grid_.cursorRow >= kScreenRows - 1) {
    ScrollUp();
    grid_.cursorRow = kScreenRows - 1;
    return;
  }
  ++grid_.cursorRow;
}

void TextConsole::PutCharacter(uint8_t character) {
  grid_.at(grid_.cursorRow, grid_.cursorColumn) = Cell{character, Attribute()};
  if (grid_.cursorColumn == grid_.width) {
    LineEnd();
    return;
  }
  ++grid_.cursorColumn;
}

void TextConsole::WriteText(std::string_view text) {
  const int left = grid_.width - grid_.cursorColumn + 1;
  // Text too long for the rest of the row starts on the next one; at column 71 of 80, ten
  // characters still fit. From column 1 it wraps in PutCharacter instead.
  if (static_cast<int>(text.size()) > left && grid_.cursorColumn != 1) LineEnd();
  for (char character : text) PutCharacter(static_cast<uint8_t>(character));
}

void TextConsole::WriteLine(std::string_view text) {
  WriteText(text);
  LineEnd();
}

void TextConsole::WriteNumberField(std::initializer_list<int> values) {
  for (int value : values) {
    std::string digits = std::to_string(value);
    // 7 becomes "  7" and 1234 becomes "%1234", which is wider than the field but loses no digit.
    if (digits.size() > 3) digits.insert(0, "%");
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
    WriteText(digits + "  ");
  }
}

void TextConsole::Present() { machine_.Present(grid_); }

KeyStroke TextConsole::ReadKeyStroke() {
  Present();
  return machine_.ReadKeyStroke();
}

std::string TextConsole::ReadKeyChars(int count) {
  Check(count >= 1 && count <= 255, kReadKeyChars);
  std::string characters;
  for (int i = 0; i < count; ++i) characters += static_cast<char>(ReadKeyStroke().character);
  return characters;
}

void TextConsole::Beep() { machine_.Tone(); }

void TextConsole::EndProgram() {
  // Comes before the mode change, which would clear the screen and home the cursor.
  LineEnd();
  if (mode_ != startMode_) SelectMode(startMode_);
  grid_.cursorShown = true;
}

}  // namespace quelt
