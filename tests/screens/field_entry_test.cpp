// Tests for field entry: key scripts typed into one field of a 40-column
// screen, with what the field variables, the screen and the tone show after.
#include "screens/field_entry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/screens/screen_text.h"
#include "platform/scripted_machine.h"

namespace quelt {
namespace {

using testing::CellText;
using testing::Script;

// The field lies on row SelectedItem + 2 = 5. The cells around it are filled
// with "#" first, so a field not shown blank, or written past its width, shows.
constexpr int kItem = 3;
constexpr int kRow = kItem + 2;
constexpr int kColumn = 31;

struct EntryCase {
  std::string name;
  Script script;
  int width;
  bool badBefore;  // BadNumber left over from an earlier entry
  std::string text;
  double value;
  bool bad;
  int tones;
  std::string screen;  // the field with one cell either side
  int cursorColumn;
};

class FieldEntryTest : public ::testing::Test {
 protected:
  void RunEntry(const EntryCase& entry) {
    screen = std::make_unique<TextConsole>(machine);
    state = RunState{};
    TextConsole& console = *screen;
    console.Start();
    console.SetScreenWidth(40);
    console.MoveCursor(kRow, kColumn - 1);
    console.WriteText(std::string(static_cast<std::size_t>(entry.width) + 2, '#'));
    console.SetColours(9, 0);
    state.SelectedItem = kItem;
    FieldVariables& field = state.field;
    field.FieldColumn = kColumn;
    field.FieldWidth = static_cast<int16_t>(entry.width);
    field.FieldText = "old";
    field.FieldValue = 99;
    field.BadNumber = entry.badBefore;
    testing::Queue(machine, entry.script);
    FieldEntry(console, state);
  }

  ScriptedMachine machine;
  std::unique_ptr<TextConsole> screen;
  RunState state;
};

TEST_F(FieldEntryTest, EndsAsTheKeysSay) {
  using namespace keys;
  const std::vector<EntryCase> cases = {
      {"third digit refused", {"123", Enter}, 3, true, "12 ", 12, false, 0, "#12 #", 33},
      {"width 4 takes three", {"1234", Enter}, 4, true, "123 ", 123, false, 0, "#123 #", 34},
      {"backspace rubs out the last", {"12", Backspace, Enter}, 3, true, "1  ", 1, false, 0, "#1  #", 32},
      {"backspace then more", {"12", Backspace, "5", Enter}, 3, true, "15 ", 15, false, 0, "#15 #", 33},
      {"backspace on a full field", {"12", Backspace, Backspace, Backspace, "3", Enter}, 3, true, "3  ", 3, false, 0,
       "#3  #", 32},
      {"backspace with nothing typed", {Backspace, Enter}, 3, true, "   ", 0, true, 0, "#   #", 31},
      {"everything rubbed out", {"1", Backspace, Enter}, 3, true, "   ", 0, true, 0, "#   #", 31},
      {"blank enter keeps BadNumber true", {Enter}, 3, true, "   ", 0, true, 0, "#   #", 31},
      {"blank enter keeps BadNumber false", {Enter}, 3, false, "   ", 0, false, 0, "#   #", 31},
      {"two blanks and enter", {"  ", Enter}, 3, true, "   ", 0, true, 0, "#   #", 33},
      {"esc after a digit", {"5", Esc}, 3, true, "5  ", -27, false, 0, "#5  #", 32},
      {"esc at once", {Esc}, 3, true, "   ", -27, false, 0, "#   #", 31},
      {"rejected text, then blank enter", {"x", Enter, Enter}, 3, false, "   ", 0, true, 1, "#   #", 31},
      {"rejected text, then a number", {"1-", Enter, "8", Enter}, 3, false, "8  ", 8, false, 1, "#8  #", 32},
      {"keys without meaning", {Up, F(1), Tab, CtrlC, "7", Left, F(10), Enter}, 3, true, "7  ", 7, false, 0,
       "#7  #", 32},
      {"typed -27", {"-27", Enter}, 4, true, "-27 ", -27, false, 0, "#-27 #", 34},
      {"fraction", {"6.5", Enter}, 4, true, "6.5 ", 6.5, false, 0, "#6.5 #", 34},
  };
  for (const EntryCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    machine = ScriptedMachine();
    RunEntry(entry);
    const FieldVariables& field = state.field;
    EXPECT_EQ(field.FieldText, entry.text);
    EXPECT_EQ(field.FieldValue, entry.value);
    EXPECT_EQ(field.BadNumber, entry.bad);
    EXPECT_EQ(machine.tones(), entry.tones);
    const ScreenGrid& grid = screen->grid();
    EXPECT_EQ(CellText(grid, kRow, kColumn - 1, kColumn + entry.width), entry.screen);
    EXPECT_EQ(grid.cursorRow, kRow);
    EXPECT_EQ(grid.cursorColumn, entry.cursorColumn);
    EXPECT_EQ(machine.keysLeft(), 0u);
  }
}

// The field takes the caller's colours, and a rejected text is blanked on the
// screen before the next key is read.
TEST_F(FieldEntryTest, ShowsTheFieldInTheCallersColoursAndBlanksARejectedText) {
  RunEntry({"", {"x", keys::Enter, "4", keys::Enter}, 3, false, "", 0, false, 0, "", 0});
  const auto& waits = machine.presented();
  ASSERT_EQ(waits.size(), 4u);
  EXPECT_EQ(CellText(waits[0], kRow, kColumn - 1, kColumn + 3), "#   #");
  EXPECT_EQ(CellText(waits[1], kRow, kColumn - 1, kColumn + 3), "#x  #");
  EXPECT_EQ(CellText(waits[2], kRow, kColumn - 1, kColumn + 3), "#   #");
  EXPECT_EQ(waits[2].cursorColumn, kColumn);
  EXPECT_EQ(machine.tonesAtWait()[2], 1);
  EXPECT_EQ(testing::Attributes(screen->grid(), kRow, kColumn, kColumn + 2), "09 09 09");
}

}  // namespace
}  // namespace quelt
