// Visible effects of the text console services on the grid.
#include "console/text_console.h"

#include <gtest/gtest.h>

#include "console/error_stop.h"
#include "platform/scripted_machine.h"

namespace quelt {
namespace {

// Works the text console through its public calls and then looks at the grid they leave:
// characters, attributes, cursor, border and width. A scripted machine takes the place of the
// hardware, supplying key strokes and keeping the screens presented. Start has to come before any
// output; SetUp sees to it for the fixture's tests, and the monochrome test calls it itself. Rows
// and columns count from 1 but the string from Row counts from 0, so column 75 is found at
// substr(74).
struct ConsoleFixture : ::testing::Test {
  ScriptedMachine machine;
  TextConsole console{machine};
  void SetUp() override { console.Start(); }
  std::string Row(int row) const { return console.grid().RowText(row); }
};

TEST_F(ConsoleFixture, StartsClearedInGreyOnBlackWithHiddenCursorAtHome) {
  const ScreenGrid& grid = console.grid();
  EXPECT_EQ(grid.width, 80);
  EXPECT_EQ(grid.cursorRow, 1);
  EXPECT_EQ(grid.cursorColumn, 1);
  EXPECT_FALSE(grid.cursorShown);
  // The last cell of the screen shows that the clearing went all the way.
  EXPECT_EQ(grid.at(25, 80), (Cell{' ', 0x07}));
}

TEST_F(ConsoleFixture, AttributeJoinsBlinkBackgroundAndForeground) {
  struct Case {
    int foreground, background;
    uint8_t attribute;
  };
  // Foregrounds 16-31 are 0-15 with blink: 31 on 7 gives 15 + 0x70 + 0x80 = 0xFF. A background
  // keeps its low three bits, so 12 counts as 4 and 9 on 12 gives 0x49.
  const Case cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {4, 7, 0x74}, {16, 0, 0x80}, {31, 7, 0xFF}, {9, 12, 0x49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.foreground << " on " << c.background);
    console.SetColours(c.foreground, c.background);
    console.WriteText("A");
    EXPECT_EQ(console.Attribute(), c.attribute);
    // The cursor has moved on past the "A", so the cell just written is one column to its left.
    EXPECT_EQ(console.grid().at(1, console.CursorColumn() - 1).attribute, c.attribute);
  }
}

TEST_F(ConsoleFixture, BorderRegisterTakesBitThreeOfTheBackground) {
  // An empty argument leaves its setting alone: the foreground is still 7 in the 0x17 checked
  // below.
  console.SetColours({}, {}, 4);
  EXPECT_EQ(console.grid().border, 4);
  console.SetColours({}, 9);  // border stays 4; bit 3 of the background goes to bit 4
  EXPECT_EQ(console.grid().border, 4);
  EXPECT_EQ(console.Attribute(), 0x17);  // background 9 shows as 1
}

TEST_F(ConsoleFixture, WritingTheLastColumnEndsTheLine) {
  console.SetScreenWidth(40);
  console.MoveCursor(3, 40);
  console.WriteText("X");
  EXPECT_EQ(console.grid().at(3, 40).character, 'X');
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleFixture, ATextThatDoesNotFitStartsOnTheNextLine) {
  // Columns 75 to 80 hold 6 characters and the text has 8, so it moves to row 6 as a whole and
  // leaves the rest of row 5 blank.
  console.MoveCursor(5, 75);
  console.WriteText("abcdefgh");
  EXPECT_EQ(Row(5).substr(74), "      ");
  EXPECT_EQ(Row(6).substr(0, 9), "abcdefgh ");
  // From column 1 a long text simply wraps.
  console.MoveCursor(8, 1);
  // 80 characters fill row 8 and the other 5 go to row 9.
  console.WriteText(std::string(85, 'z'));
  EXPECT_EQ(Row(9).substr(0, 6), "zzzzz ");
}

TEST_F(ConsoleFixture, LineEndFromRows24And25ScrollsRowsOneTo24) {
  console.MoveCursor(1, 1);
  console.WriteText("top");
  console.MoveCursor(24, 1);
  console.WriteText("bottom");
  console.MoveCursor(25, 1);
  console.WriteText("status");
  console.MoveCursor(24, 1);
  console.WriteLine("");
  EXPECT_EQ(Row(1).substr(0, 3), "   ");  // "top" scrolled away
  EXPECT_EQ(Row(23).substr(0, 6), "bottom");
  EXPECT_EQ(Row(24).substr(0, 6), "      ");
  EXPECT_EQ(Row(25).substr(0, 6), "status");  // row 25 stays
  EXPECT_EQ(console.CursorRow(), 24);
  console.MoveCursor(25, 80);
  // Filling column 80 ends the line, and from row 25 that scrolls rows 1 to 24 once more: "bottom"
  // goes from row 23 to 22, and the cursor lands on row 24, not 25.
  console.WriteText("!");
  EXPECT_EQ(console.CursorRow(), 24);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(Row(22).substr(0, 6), "bottom");
}

TEST_F(ConsoleFixture, NumberFieldRightAlignsInThreeColumnsThenTwoBlanks) {
  console.SetColours(9, 0);
  console.MoveCursor(3, 30);
  console.WriteNumberField({7, 0});
  EXPECT_EQ(Row(3).substr(29, 10), "  7    0  ");
  console.MoveCursor(4, 1);
  // A number of more than three characters is written in full behind a "%", not cut. The 23
  // characters compared stop before the last field's two blanks.
  console.WriteNumberField({-12, 255, 1234, -1234});
  EXPECT_EQ(Row(4).substr(0, 23), "-12  255  %1234  %-1234");
  // The field starts at column 30, so its right-aligned 7 stands in column 32.
  EXPECT_EQ(console.grid().at(3, 32).attribute, 0x09);
}

TEST_F(ConsoleFixture, ScreenWidthClearsAndKeepsColoursAndTextModeResetsThem) {
  console.SetColours(14, 1);
  console.WriteText("text");
  console.SetScreenWidth(40);
  EXPECT_EQ(console.grid().width, 40);
  EXPECT_EQ(Row(1).substr(0, 4), "    ");
  // Foreground 14 on background 1 is 0x1E, unchanged by the new width.
  EXPECT_EQ(console.Attribute(), 0x1E);
  console.SetScreenWidth(40);  // the same width: nothing
  EXPECT_EQ(console.grid().width, 40);
  console.SetTextMode();  // colour burst off at 40 columns: a new mode
  EXPECT_EQ(console.VideoMode(), 0);
  EXPECT_EQ(console.Attribute(), 0x07);
}

TEST(ConsoleMonochrome, ScreenWidthAndTextModeDoNothingOnAMonochromeAdapter) {
  ScriptedMachine machine(true);
  TextConsole console(machine);
  console.Start();
  console.WriteText("kept");
  console.SetTextMode();
  // Ignored, not refused: the width stays 80 and the text survives.
  console.SetScreenWidth(40);
  EXPECT_EQ(console.grid().width, 80);
  EXPECT_EQ(console.VideoMode(), 7);
  EXPECT_EQ(console.grid().RowText(1).substr(0, 4), "kept");
}

TEST_F(ConsoleFixture, OutOfRangeArgumentsStopWithIllegalFunctionCall) {
  // Needed for the column case, since column 41 is valid at width 80.
  console.SetScreenWidth(40);
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"row 26", [&] { console.MoveCursor(26, 1); }},
      {"row 0", [&] { console.MoveCursor(0, 1); }},
      {"column 41 at width 40", [&] { console.MoveCursor(1, 41); }},
      {"shown 256", [&] { console.MoveCursor(1, 1, 256); }},
      {"foreground 32", [&] { console.SetColours(32); }},
      {"background 16", [&] { console.SetColours({}, 16); }},
      {"border -1", [&] { console.SetColours({}, {}, -1); }},
      {"width 60", [&] { console.SetScreenWidth(60); }},
      {"no key strokes", [&] { console.ReadKeyChars(0); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    try {
      call();
      // Reached only when the call returns, so a value wrongly accepted fails the test under its
      // name.
      ADD_FAILURE() << "no error stop";
    } catch (const ErrorStop& stop) {
      EXPECT_EQ(stop.message(), "Illegal function call");
    }
  }
  console.MoveCursor(25, 1);  // the last row is valid
  EXPECT_EQ(console.CursorRow(), 25);
}

TEST_F(ConsoleFixture, ReadKeyCharsPresentsTheScreenAndGivesZeroForKeysWithoutCharacters) {
  machine.Press(keys::F(1)).Type("a").Press(keys::CtrlC);
  console.MoveCursor(20, 59, 1);
  // F1 has no character and gives a NUL, and Ctrl-C comes back as character 3 without ending the
  // read. The length is passed because the expected string begins with a NUL.
  EXPECT_EQ(console.ReadKeyChars(3), std::string("\0a\3", 3));
  // The screen is presented once for each of the three keys.
  ASSERT_EQ(machine.presented().size(), 3u);
  EXPECT_TRUE(machine.presented()[0].cursorShown);
  EXPECT_EQ(machine.presented()[0].cursorColumn, 59);
  EXPECT_EQ(Row(20).substr(58, 3), "   ");  // no echo
}

TEST_F(ConsoleFixture, EndProgramRestoresTheStartModeAndShowsTheCursor) {
  // Leaves the 80 columns of the start, so that EndProgram has a mode to restore.
  console.SetScreenWidth(40);
  console.WriteText("gone");
  console.EndProgram();
  EXPECT_EQ(console.grid().width, 80);
  EXPECT_TRUE(console.grid().cursorShown);
  EXPECT_EQ(console.CursorRow(), 1);
}

}  // namespace
}  // namespace quelt
