// Tests for the monochrome attribute editor through whole scripted runs: on a
// monochrome adapter (kind 1, 80 columns, offset 19) and on a colour adapter
// answered "n" (kind 2, 40 columns, offset 0).
#include <gtest/gtest.h>

#include <array>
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

using MonochromeRun = testing::EditorRun;

struct FirstScreenCase {
  DisplayKind kind;
  int width;
  std::string itemSeven;  // the value row 9 shows
  std::string samples;    // row 22 from column o+13
  // One byte for each of 17 columns, one more than the longest sample text. Each sample is drawn
  // in its own value: 15 is 0f, 112 is 70 and 120 is 78. The blank after 15 is also 0f, while the
  // other blanks are 07.
  std::string sampleColours;
  std::string itemColours;  // the "X" of items 1 to 8
};

TEST(MonochromeEditor, DrawsItsFirstScreenAtEitherOffset) {
  // The two kinds differ in the value of item 7 and in the samples 1 and 9, which appear for the
  // monochrome adapter alone. On the other kind those cells stay blank in 07.
  const std::vector<FirstScreenCase> cases = {
      {DisplayKind::kMonochromeAdapter, 80, "  1", "7 15 112 120 1 9", "07 07 0f 0f 0f 70 70 70 07 78 78 78 07 01 07 09 07",
       "07 70 0f 07 70 70 01 70"},
      {DisplayKind::kSingleColourMonitor, 40, "  7", "7 15 112 120", "07 07 0f 0f 0f 70 70 70 07 78 78 78 07 07 07 07 07",
       "07 70 0f 07 70 70 07 70"},
  };
  for (const FirstScreenCase& entry : cases) {
    SCOPED_TRACE(WordsOf(entry.kind).name);
    MonochromeRun mono(entry.kind);
    // One Esc at the menu is enough to end the run, so the first wait shows the editor before any
    // edit.
    ASSERT_EQ(mono.Go({keys::Esc}).status, 0);
    const ScreenGrid& screen = mono.Wait(0);
    const int o = mono.Offset();
    const std::string m(static_cast<std::size_t>(o), ' ');
    EXPECT_EQ(screen.width, entry.width);
    const std::vector<std::string> expected = {
        m + " PF   Attribute             Parameter",
        "",
        m + "  1 Display utility: screen    7  X",
        m + "  2 Display utility: fields  112  X",
        m + "  3 Cmd window: frame         15  X",
        m + "  4 Cmd window: interior       7  X",
        m + "  5 Main screen: menu        112  X",
        m + "  6 Message stripe           112  X",
        m + "  7 Col headings stripe      " + entry.itemSeven + "  X",
        m + "  8 Output window            112  X",
        m + "  9 Cmd window edit default  INSERT",
        m + " 10 Write to file & exit",
        "",
        m + " <esc> No change & quit",
        "",
        m + "   Enter PF# or <esc>:",
        "",
        "",
        "",
        "",
        m + "  Parameters:",
        m + "            " + entry.samples,
        m + "            Default=<esc>",
        "",
        "",
    };
    EXPECT_EQ(ScreenRows(screen), expected);
    EXPECT_EQ(screen.cursorRow, 16);
    EXPECT_EQ(screen.cursorColumn, o + 25);
    EXPECT_TRUE(screen.cursorShown);
    EXPECT_EQ(Attributes(screen, 22, o + 13, o + 29), entry.sampleColours);
    std::string items;
    // Items 1 to 8 lie on rows 3 to 10, and column o + 35 holds the "X" that previews each value:
    // 112 gives 70, 15 gives 0f.
    for (int row = 3; row <= 10; ++row) items += (row == 3 ? "" : " ") + Attributes(screen, row, o + 35, o + 35);
    EXPECT_EQ(items, entry.itemColours);
    EXPECT_EQ(Attributes(screen, 1, o + 2, o + 3), "07 07");
    EXPECT_EQ(Attributes(screen, 23, o + 13, o + 13), "07");
  }
}

// 120 is shown as the split of the value, 8 on 7, as its sample is.
TEST(MonochromeEditor, ShowsAnItemOf120InEightOnSeven) {
  MonochromeRun mono(DisplayKind::kMonochromeAdapter);
  ASSERT_EQ(mono.Go({keys::F(1), "120", keys::Enter, keys::Esc}).status, 0);
  // Each key read is one wait: 0 takes F1, 1 to 3 the digits and 4 the Enter, so 5 is the menu
  // redrawn with the new value.
  const ScreenGrid& screen = mono.Wait(5);
  EXPECT_EQ(CellText(screen, 3, 49, 54), "120  X");
  // 120 is 7 * 16 + 8, hence the byte 78. The sample checked next starts at column 19 + 22 = 41.
  EXPECT_EQ(Attributes(screen, 3, 54, 54), "78");
  EXPECT_EQ(Attributes(screen, 22, 41, 43), "78 78 78");
}

// The field opens at row item + 2, column o + 30, four cells wide,
// and the redrawn rows cover what was typed.
TEST(MonochromeEditor, PlacesTheFieldAndRedrawsTheRows) {
  for (DisplayKind kind : {DisplayKind::kMonochromeAdapter, DisplayKind::kSingleColourMonitor}) {
    SCOPED_TRACE(WordsOf(kind).name);
    MonochromeRun mono(kind);
    // Wait 0 takes F4, waits 1 to 3 are inside the field, wait 4 is the menu after Esc and wait 5
    // the menu after F9. The typed 15 is dropped and item 4 shows its built-in 7 again.
    ASSERT_EQ(mono.Go({keys::F(4), "15", keys::Esc, keys::F(9), keys::Esc}).status, 0);
    const int o = mono.Offset();
    EXPECT_EQ(mono.Wait(1).cursorRow, 6);
    EXPECT_EQ(mono.Wait(1).cursorColumn, o + 30);
    // The "15" stands at the left of the field, while the menu right-aligns values in three cells,
    // so the redraw at wait 4 must replace both digits to show "  7".
    EXPECT_EQ(CellText(mono.Wait(3), 6, o + 29, o + 35), " 15   X");
    for (std::size_t wait : {0u, 4u, 5u}) {
      SCOPED_TRACE(wait);
      EXPECT_EQ(mono.Wait(wait).cursorRow, 16);
      EXPECT_EQ(mono.Wait(wait).cursorColumn, o + 25);
      EXPECT_TRUE(mono.Wait(wait).cursorShown);
    }
    EXPECT_EQ(CellText(mono.Wait(4), 6, o + 30, o + 35), "  7  X");
    // F9 opens no field: it switches the edit default from INSERT at once, and the next wait is at
    // the menu again.
    EXPECT_EQ(CellText(mono.Wait(5), 11, o + 30, o + 36), "REPLACE");
    EXPECT_EQ(mono.machine.tones(), 0);
  }
}

struct EditCase {
  std::string name;
  DisplayKind kind;
  std::string startupFile;
  Script script;  // after the editor is shown; ends with Esc at the menu
  int item;
  // All three kinds are compared, so an edit that also reached a kind not in force would fail the
  // case.
  std::array<int16_t, 3> values;  // the item's values for kinds 1, 2, 3
  int tones;
};

// Item 3's built-in values are 15, 15, 78; item 7's are 1, 7, 112.
TEST(MonochromeEditor, EditsAnItem) {
  using namespace keys;
  constexpr DisplayKind k1 = DisplayKind::kMonochromeAdapter;
  constexpr DisplayKind k2 = DisplayKind::kSingleColourMonitor;
  // The "&C" line sets item 3 for kinds 1, 2 and 3 in that order. 30 is refused by the monochrome
  // editor, so Enter on the untouched value must sound a tone and keep the field open.
  const std::string file30 = "&C 30,30,30\r\n";
  // Each value differs from the built-in 15, 15, 78, so the kind that Esc put back can be told
  // from the two it left alone.
  const std::string fileMixed = "&C 1,112,30\r\n";
  // Rounding comes before the legality check: 8.5 becomes 9, which kind 1 takes and kind 2
  // refuses. Each refusal sounds one tone and leaves the field open for another try. Where a
  // script ends in two Escs, the first restores the built-in value and closes the field, and the
  // second leaves the menu. In the last case nothing opens a field, so the typed 15 changes
  // nothing and item 1 keeps its built-in values.
  const std::vector<EditCase> cases = {
      {"enter keeps a legal value", k1, "", {F(3), Enter, Esc}, 3, {15, 15, 78}, 0},
      {"enter keeps item 7 on kind 1", k1, "", {F(7), Enter, Esc}, 7, {1, 7, 112}, 0},
      {"enter keeps item 7 on kind 2", k2, "", {F(7), Enter, Esc}, 7, {1, 7, 112}, 0},
      {"a legal value typed", k1, "", {F(3), "112", Enter, Esc}, 3, {112, 15, 78}, 0},
      {"kept 30 refused until legal", k1, file30, {F(3), Enter, Enter, "7", Enter, Esc}, 3, {7, 30, 30}, 2},
      {"kept 30 refused, then esc", k1, file30, {F(3), Enter, Esc, Esc}, 3, {15, 30, 30}, 1},
      {"esc restores kind 1 only", k1, fileMixed, {F(3), Esc, Esc}, 3, {15, 112, 30}, 0},
      {"esc restores kind 2 only", k2, fileMixed, {F(3), Esc, Esc}, 3, {1, 15, 30}, 0},
      {"esc after typing", k1, fileMixed, {F(3), "9", Esc, Esc}, 3, {15, 112, 30}, 0},
      {"typed -27 is a value, refused", k1, fileMixed, {F(3), "-27", Enter, Esc, Esc}, 3, {15, 112, 30}, 1},
      {"kind 1 takes 1 and 9", k1, "", {F(3), "1", Enter, F(3), "9", Enter, Esc}, 3, {9, 15, 78}, 0},
      {"kind 1 refuses 0", k1, "", {F(3), "0", Enter, "1", Enter, Esc}, 3, {1, 15, 78}, 1},
      {"kind 2 refuses 1, 9 and 0", k2, "", {F(3), "1", Enter, "9", Enter, "0", Enter, "120", Enter, Esc}, 3,
       {15, 120, 78}, 3},
      {"6.5 gives 7", k2, "", {F(3), "6.5", Enter, Esc}, 3, {15, 7, 78}, 0},
      {"7.4 gives 7", k1, "", {F(3), "7.4", Enter, Esc}, 3, {7, 15, 78}, 0},
      {"8.5 gives 9 on kind 1", k1, "", {F(3), "8.5", Enter, Esc}, 3, {9, 15, 78}, 0},
      {"8.5 refused on kind 2", k2, "", {F(3), "8.5", Enter, "15", Enter, Esc}, 3, {15, 15, 78}, 1},
      {"-.5 gives -1, refused", k1, "", {F(3), "-.5", Enter, Enter, Esc}, 3, {15, 15, 78}, 1},
      {"4E4 and 9E9 refused", k1, "", {F(3), "4E4", Enter, "9E9", Enter, "120", Enter, Esc}, 3, {120, 15, 78}, 2},
      {"1E2 refused", k2, "", {F(3), "1E2", Enter, "7", Enter, Esc}, 3, {15, 7, 78}, 1},
      {"bad text refused inside the field", k1, "", {F(3), "7x", Enter, "7", Enter, Esc}, 3, {7, 15, 78}, 1},
      {"typed codes 188-197 are no function keys", k1, "",
       {Char('\xc5'), Char('\xbc'), "15", Enter, Esc}, 1, {7, 7, 30}, 0},
  };
  for (const EditCase& edit : cases) {
    SCOPED_TRACE(edit.name);
    MonochromeRun mono(edit.kind, edit.startupFile);
    // Taken after the constructor has written any start-up file and before the run, so the later
    // comparison shows that leaving with Esc writes nothing to disk.
    const std::string disk = mono.dir.Listing();
    ASSERT_EQ(mono.Go(edit.script).status, 0);
    EXPECT_EQ(mono.Kinds(edit.item), edit.values);
    EXPECT_EQ(mono.machine.tones(), edit.tones);
    EXPECT_EQ(mono.dir.Listing(), disk);
    EXPECT_EQ(mono.machine.keysLeft(), 0u);
  }
}

// F10 writes the kind 1 change; kind 3 is not in force, so no "%C" line.
TEST(MonochromeEditor, WritesTheFileOnF10) {
  MonochromeRun mono(DisplayKind::kMonochromeAdapter);
  // F10 ends the run itself, so no Esc follows. The line for item 3 carries the values of all
  // three kinds, although only the first was changed from 15 to 120.
  ASSERT_EQ(mono.Go({keys::F(3), "120", keys::Enter, keys::F(10)}).status, 0);
  EXPECT_EQ(testing::UpToMark(mono.dir.Read("KORVANE.INI")),
            "KORVANE Start-up file created/revised 12-22-2026\r\n&C 120,15,78\r\n\x1a");
}

}  // namespace
}  // namespace quelt
