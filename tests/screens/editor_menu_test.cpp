// The editors' menu for every display kind: keys without a meaning there
// change nothing; a mouse click on a panel line acts as its key, a click on
// the indicator toggles, anything else (or a click while a field is open)
// does nothing.
#include "screens/editor_menu.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/screens/editor_run.h"

namespace quelt {
namespace {

using keys::Click;
using keys::Enter;
using keys::Esc;

TEST(EditorMenu, IgnoresKeysWithoutMeaningInEveryKind) {
  // Arrows, F11 and F12, Tab, Enter, Backspace, Ctrl-C, letters, digits, and
  // the characters just outside the pasted range 188..197 that reads as F1..F10.
  using namespace keys;
  const testing::Script ignored = {Up,  Left, F(11), F(12),       Tab,         Enter, Backspace,
                                   CtrlC, "a", "5",  Char('\xc6'), Char('\xbb'), Esc};
  for (DisplayKind kind : {DisplayKind::kMonochromeAdapter, DisplayKind::kSingleColourMonitor, DisplayKind::kMultiColourMonitor}) {
    SCOPED_TRACE(WordsOf(kind).name);
    testing::EditorRun run(kind);
    ASSERT_EQ(run.Go(ignored).status, 0);
    EXPECT_EQ(run.machine.keysLeft(), 0u);
    // One wait at the menu for each key, Esc's the last; every one shows the
    // first screen with the cursor after the prompt.
    const std::size_t first = run.machine.presented().size() - ignored.size();
    ASSERT_EQ(first, kind == DisplayKind::kMonochromeAdapter ? 1u : 2u);
    for (std::size_t wait = 1; wait < ignored.size(); ++wait) {
      SCOPED_TRACE(wait);
      EXPECT_EQ(testing::ScreenRows(run.Wait(wait)), testing::ScreenRows(run.Wait(0)));
      EXPECT_EQ(run.Wait(wait).cells, run.Wait(0).cells);
      EXPECT_EQ(run.Wait(wait).cursorRow, 16);
      EXPECT_EQ(run.Wait(wait).cursorColumn, 25 + run.Offset());
    }
    EXPECT_EQ(run.machine.tones(), 0);
    EXPECT_EQ(run.run->state.currentAttributes, run.run->state.defaultAttributes);
    EXPECT_EQ(run.run->state.editMode, EditMode::kInsert);
    EXPECT_FALSE(run.dir.Exists("KORVANE.INI"));
  }
}

TEST(EditorMenu, ClicksActAsTheKeysOfTheirLines) {
  struct Case {
    const char* name;
    DisplayKind kind;
    testing::Script script;
    bool written;
    bool editDefault;
    int16_t itemOne;  // item 1's value for the kind
  };
  const int o = 19;  // the monochrome adapter's offset
  const std::vector<Case> cases = {
      {"line 9 toggles", DisplayKind::kMultiColourMonitor, {Click(11, 5), Esc}, false, false, 30},
      {"the indicator toggles", DisplayKind::kMultiColourMonitor, {Click(11, 30), Click(11, 36), Click(11, 37), Esc}, false,
       true, 30},
      {"line 10 writes", DisplayKind::kMultiColourMonitor, {Click(12, 2)}, true, true, 30},
      {"the esc line quits", DisplayKind::kMultiColourMonitor, {Click(14, 23)}, false, true, 30},
      {"line 1 edits item 1", DisplayKind::kMultiColourMonitor, {Click(3, 1), "5", Enter, Enter, Esc}, false, true, 21},
      {"past a line's text: nothing", DisplayKind::kMultiColourMonitor, {Click(3, 28), Click(14, 24), Esc}, false, true, 30},
      {"empty rows and the header: nothing", DisplayKind::kMultiColourMonitor, {Click(13, 3), Click(1, 3), Click(16, 25), Esc},
       false, true, 30},
      {"a click in an open field does nothing", DisplayKind::kMultiColourMonitor,
       {Click(3, 1), Click(12, 2), "5", Click(14, 3), Enter, Enter, Esc}, false, true, 21},
      {"offset: line 10 at column 20 writes", DisplayKind::kMonochromeAdapter, {Click(12, o + 1)}, true, true, 7},
      {"offset: the margin is no line", DisplayKind::kMonochromeAdapter, {Click(12, o), Click(14, 3), Esc}, false, true, 7},
      {"offset: the indicator", DisplayKind::kMonochromeAdapter, {Click(11, o + 30), Esc}, false, false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EditorRun run(c.kind);
    ASSERT_EQ(run.Go(c.script).status, 0);
    EXPECT_EQ(run.machine.keysLeft(), 0u);
    EXPECT_EQ(run.dir.Exists("KORVANE.INI"), c.written);
    EXPECT_EQ(run.run->state.editMode == EditMode::kInsert, c.editDefault);
    EXPECT_EQ(run.Attribute(1), c.itemOne);
  }
}

TEST(EditorMenu, AClickOnTheTitleContinues) {
  testing::ScriptedRun run;
  run.machine.Press(Click(5, 5)).Type("y").Press(Esc);
  EXPECT_EQ(run.Go().status, 0);
  EXPECT_EQ(run.run->state.displayKind, DisplayKind::kMultiColourMonitor);
}

}  // namespace
}  // namespace quelt
