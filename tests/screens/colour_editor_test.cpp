// Tests for the colour attribute editor through whole scripted runs on a
// colour adapter answered "y": its first screen, and item edits ending in Esc
// (the disk left as it was) or F10 (the start-up file written).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screens/screen_text.h"
#include "tests/screens/editor_run.h"

namespace quelt {
namespace {

using testing::Attributes;
using testing::CellText;
using testing::Script;
using testing::ScreenRows;

constexpr DisplayKind kKind = DisplayKind::kMultiColourMonitor;

// A run that reaches the colour editor: any key at the title, then "y".
struct ColourRun : testing::EditorRun {
  explicit ColourRun(const std::string& startupFile = "") : EditorRun(kKind, startupFile) {}
};

std::string Repeated(const std::string& pair, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i == 0 ? "" : " ") + pair;
  return text;
}

TEST(ColourEditor, DrawsItsFirstScreen) {
  ColourRun colour;
  ASSERT_EQ(colour.Go({keys::Esc}).status, 0);
  const ScreenGrid& screen = colour.Wait(0);
  EXPECT_EQ(screen.width, 40);
  const std::vector<std::string> expected = {
      " PF   Attribute             Fore Back",
      "",
      "  1 Display utility: screen   14    1  X",
      "  2 Display utility: fields   12    0  X",
      "  3 Cmd window: frame         14    4  X",
      "  4 Cmd window: interior       7    4  X",
      "  5 Main screen: menu          7    6  X",
      "  6 Message stripe             8    5  X",
      "  7 Col headings stripe        0    7  X",
      "  8 Output window             14    1  X",
      "  9 Cmd window edit default  INSERT",
      " 10 Write to file & exit",
      "",
      " <esc> No change & quit",
      "",
      "   Enter PF# or <esc>:",
      "",
      "",
      "            Legal values:   0-15  0-7",
      "",
      "",
      "  1 2 3 4 5 6 7 8 9 10 11 12 13 14 15",
      "",
      "    Black=0  Gray=8  Default=<esc>",
      "",
  };
  EXPECT_EQ(ScreenRows(screen), expected);
  EXPECT_EQ(screen.cursorRow, 16);
  EXPECT_EQ(screen.cursorColumn, 25);
  EXPECT_TRUE(screen.cursorShown);

  EXPECT_EQ(Attributes(screen, 1, 1, 38), Repeated("04", 37) + " 07");
  EXPECT_EQ(Attributes(screen, 3, 1, 40), Repeated("09", 27) + " 07 07 " + Repeated("09", 10) + " 1e");
  EXPECT_EQ(Attributes(screen, 11, 28, 37), "07 07 " + Repeated("09", 7) + " 07");
  EXPECT_EQ(Attributes(screen, 16, 1, 22), Repeated("09", 22));
  EXPECT_EQ(Attributes(screen, 19, 1, 37), Repeated("07", 37));
  EXPECT_EQ(Attributes(screen, 22, 1, 40),
            "07 01 01 02 02 03 03 04 04 05 05 06 06 07 07 08 08 09 09 0a 0a 0a 0b 0b 0b "
            "0c 0c 0c 0d 0d 0d 0e 0e 0e 0f 0f 0f 07 07 07");
  EXPECT_EQ(Attributes(screen, 24, 5, 34), Repeated("07", 30));
  // The samples in the items' own colours: 30, 12, 78, 71, 103, 88, 112, 30.
  std::vector<std::string> samples;
  for (int row = 3; row <= 10; ++row) samples.push_back(Attributes(screen, row, 40, 40));
  EXPECT_EQ(samples, (std::vector<std::string>{"1e", "0c", "4e", "47", "67", "58", "70", "1e"}));
}

// The road of a typical run: item 3 read from the file, its foreground
// changed, the background kept, and the file written again.
TEST(ColourEditor, ChangesAForegroundAndWritesTheFile) {
  ColourRun colour("&C 15,15,30\r\n\x1a");
  const Script script = {keys::F(3), "15", keys::Enter, keys::Enter, keys::F(10)};
  ASSERT_EQ(colour.Go(script).status, 0);
  const auto& waits = colour.machine.presented();
  // Title, question, menu, F3's foreground field (three keys), background field, menu.
  ASSERT_EQ(waits.size(), 8u);
  EXPECT_EQ(CellText(waits[2], 5, 30, 40), " 14    1  X");
  EXPECT_EQ(waits[3].cursorRow, 5);
  EXPECT_EQ(waits[3].cursorColumn, 31);
  EXPECT_EQ(CellText(waits[5], 5, 30, 40), " 15    1  X");
  EXPECT_EQ(waits[6].cursorColumn, 36);
  EXPECT_EQ(CellText(waits[7], 5, 30, 40), " 15    1  X");
  EXPECT_EQ(Attributes(waits[7], 5, 40, 40), "1f");
  EXPECT_EQ(colour.Attribute(3), 31);
  EXPECT_EQ(testing::UpToMark(colour.dir.Read("KORVANE.INI")),
            "KORVANE Start-up file created/revised 12-22-2026\r\n%C\r\n&C 15,15,31\r\n\x1a");
  EXPECT_FALSE(colour.dir.Exists("KORVANE.XNI"));
}

struct EditCase {
  std::string name;
  std::string startupFile;
  Script script;  // after the editor is shown; ends with Esc at the menu
  int item;
  int16_t attribute;
  int tones;
};

// Item 3's built-in value is 78 (14 on 4); the file can give it 30 (14 on 1)
// or 200 (8 on 12, a background beyond 7).
TEST(ColourEditor, EditsAnItem) {
  using namespace keys;
  const std::string file30 = "&C 15,15,30\r\n";
  const std::string file200 = "&C 15,15,200\r\n";
  const std::vector<EditCase> cases = {
      {"enter on both fields keeps the item", file30, {F(3), Enter, Enter, Esc}, 3, 30, 0},
      {"esc in the foreground resets at once", file30, {F(3), Esc, Esc}, 3, 78, 0},
      {"esc in the background drops the foreground", file30, {F(3), "5", Enter, Esc, Esc}, 3, 78, 0},
      {"new foreground, background kept", "", {F(3), "3", Enter, Enter, Esc}, 3, 67, 0},
      {"new background, foreground kept", "", {F(3), Enter, "2", Enter, Esc}, 3, 46, 0},
      {"foreground 16 refused", "", {F(3), "16", Enter, "3", Enter, Enter, Esc}, 3, 67, 1},
      {"foreground -1 refused", "", {F(3), "-1", Enter, "3", Enter, Enter, Esc}, 3, 67, 1},
      {"background 8 refused, foreground kept", "", {F(3), "5", Enter, "8", Enter, "2", Enter, Esc}, 3, 37, 1},
      {"bad background text refused", "", {F(3), "5", Enter, "x", Enter, "2", Enter, Esc}, 3, 37, 1},
      {".5 rounds to 1", "", {F(3), ".5", Enter, ".5", Enter, Esc}, 3, 17, 0},
      {"1. gives 1", "", {F(3), "1.", Enter, "1.", Enter, Esc}, 3, 17, 0},
      {"kept background 12 refused until changed", file200, {F(3), Enter, Enter, Enter, "3", Enter, Esc}, 3, 56,
       2},
      {"kept background 12 refused, then esc", file200, {F(3), Enter, Enter, Esc, Esc}, 3, 78, 1},
      {"f8 edits item 8", "", {F(8), "0", Enter, "1", Enter, Esc}, 8, 16, 0},
      // 0 on 0 would be written as 0, which the reader does not take back.
      {"0 on 0 refused, background again", "", {F(8), "0", Enter, "0", Enter, "1", Enter, Esc}, 8, 16, 1},
      {"0 on 0 refused, then esc", "", {F(8), "0", Enter, "0", Enter, Esc, Esc}, 8, 30, 1},
      {"foreground 0 on a kept background 0 refused", "&H 1,1,5\r\n", {F(8), "0", Enter, Enter, "1", Enter, Esc},
       8, 16, 1},
      {"typed -27 refused like any value", "", {F(3), "-27", Enter, Esc, Esc}, 3, 78, 1},
      {"typed codes 188-197 are no function keys", "", {Char('\xc5'), Char('\xbe'), "5", Enter, Enter, Esc}, 1, 30,
       0},
  };
  for (const EditCase& edit : cases) {
    SCOPED_TRACE(edit.name);
    ColourRun colour(edit.startupFile);
    const std::string disk = colour.dir.Listing();
    ASSERT_EQ(colour.Go(edit.script).status, 0);
    EXPECT_EQ(colour.Attribute(edit.item), edit.attribute);
    EXPECT_EQ(colour.machine.tones(), edit.tones);
    EXPECT_EQ(colour.dir.Listing(), disk);
    EXPECT_EQ(colour.machine.keysLeft(), 0u);
    // Only the edited item changed.
    for (int item = 1; item <= kItems; ++item) {
      if (item == edit.item) continue;
      EXPECT_EQ(colour.Attribute(item), colour.run->state.defaultAttributes.at(kKind, item)) << item;
    }
  }
}

// After the tone the same field is entered again, at the same place, blank.
TEST(ColourEditor, RepeatsOnlyTheRefusedField) {
  ColourRun colour;
  ASSERT_EQ(colour.Go({keys::F(3), "5", keys::Enter, "8", keys::Enter, "2", keys::Enter, keys::Esc}).status, 0);
  const auto& waits = colour.machine.presented();
  const auto& tones = colour.machine.tonesAtWait();
  // Menu, "5", Enter, then the background field: "8", Enter, then again: "2", Enter, menu.
  ASSERT_EQ(waits.size(), 10u);
  EXPECT_EQ(tones[6], 0);
  EXPECT_EQ(tones[7], 1);
  EXPECT_EQ(waits[7].cursorRow, 5);
  EXPECT_EQ(waits[7].cursorColumn, 36);
  EXPECT_EQ(CellText(waits[7], 5, 31, 38), "5       ");
  EXPECT_EQ(CellText(waits[9], 5, 30, 40), "  5    2  X");
}

// F9 turns the indicator over and back; code 189 gives F9's key code too.
TEST(ColourEditor, TogglesTheEditDefault) {
  ColourRun colour;
  ASSERT_EQ(colour.Go({keys::F(9), keys::F(9), keys::F(9), keys::Esc}).status, 0);
  const auto& waits = colour.machine.presented();
  ASSERT_EQ(waits.size(), 6u);
  EXPECT_EQ(CellText(waits[2], 11, 30, 36), "INSERT ");
  EXPECT_EQ(CellText(waits[3], 11, 30, 36), "REPLACE");
  EXPECT_EQ(CellText(waits[4], 11, 30, 36), "INSERT ");
  EXPECT_EQ(CellText(waits[5], 11, 30, 36), "REPLACE");
  EXPECT_EQ(Attributes(waits[5], 11, 30, 36), Repeated("09", 7));
  EXPECT_EQ(waits[5].cursorRow, 16);
  EXPECT_EQ(waits[5].cursorColumn, 25);
  EXPECT_EQ(colour.run->state.editMode, EditMode::kReplace);
}

// Pasted box-drawing text holds codes 188..197, whose signed values equal
// the function keys' codes: at the menu they are ignored, nothing written.
TEST(ColourEditor, PastedCharactersNeverWriteOrToggle) {
  ColourRun colour;
  std::vector<testing::Step> script;
  for (int code = 188; code <= 197; ++code) script.push_back(keys::Char(static_cast<char>(code)));
  script.push_back(keys::Esc);
  ASSERT_EQ(colour.Go(script).status, 0);
  EXPECT_FALSE(colour.dir.Exists("KORVANE.INI"));
  EXPECT_EQ(colour.run->state.editMode, EditMode::kInsert);
  EXPECT_EQ(colour.machine.tones(), 0);
  EXPECT_EQ(colour.machine.presented().size(), 13u);  // title, question, the menu for each key
}

}  // namespace
}  // namespace quelt
