// Whole runs through the start-up sequence with the scripted machine: the
// title, the built-in tables, the display choice and the monitor question.
#include <gtest/gtest.h>

#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::ScriptedRun;

std::string Cut(const ScreenGrid& grid, int row, int column, size_t length) {
  return grid.RowText(row).substr(column - 1, length);
}

TEST(Startup, TitleScreenShowsItsLinesInWhiteAndWaitsAtRow20Column59) {
  ScriptedRun run;
  run.machine.Type(" ").Type("y").Press(keys::Esc);
  run.Go();
  const ScreenGrid& title = run.machine.presented().at(0);
  EXPECT_EQ(title.width, 80);
  EXPECT_EQ(Cut(title, 10, 35, 10), "QUELT v2.0");
  EXPECT_EQ(Cut(title, 12, 27, 25).size(), 25u);
  EXPECT_NE(Cut(title, 12, 27, 1), " ");
  EXPECT_NE(Cut(title, 12, 51, 1), " ");
  EXPECT_EQ(Cut(title, 14, 18, 44), "This program creates or revises KORVANE.INI,");
  EXPECT_EQ(Cut(title, 15, 25, 30), "the start-up file for KORVANE.");
  EXPECT_EQ(Cut(title, 20, 40, 19), "Press any key ...  ");
  EXPECT_EQ(title.at(10, 35).attribute, 0x0F);
  EXPECT_EQ(title.at(20, 40).attribute, 0x07);
  EXPECT_EQ(title.border, 4);
  EXPECT_TRUE(title.cursorShown);
  EXPECT_EQ(title.cursorRow, 20);
  EXPECT_EQ(title.cursorColumn, 59);
}

TEST(Startup, ColourAdapterAsksUntilYesOrNoOn40Columns) {
  ScriptedRun run;
  run.machine.Press(keys::F(1))  // any key at the title, and it is not passed on
      .Press(keys::Enter)
      .Press(keys::Esc)
      .Type("7")
      .Press(keys::F(3))
      .Type("q")
      .Type("Y")
      .Press(keys::Esc);
  const RunOutcome outcome = run.Go();
  EXPECT_EQ(outcome.status, 0);
  const auto& screens = run.machine.presented();
  ASSERT_GE(screens.size(), 7u);
  for (size_t i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(screens[i].width, 40);
    EXPECT_EQ(screens[i].border, 0);
    EXPECT_EQ(Cut(screens[i], 12, 2, 35), "Is your monitor multi-color? (y/n) ");
    EXPECT_EQ(screens[i].RowText(10), std::string(40, ' '));  // the title is gone
    EXPECT_EQ(screens[i].cursorColumn, 37);
    EXPECT_EQ(screens[i].cursorRow, 12);
  }
  EXPECT_EQ(run.run->state.displayKind, DisplayKind::kMultiColourMonitor);
  EXPECT_EQ(run.run->state.columnOffset, 0);
  EXPECT_EQ(run.machine.tones(), 0);
}

TEST(Startup, AnswersPickTheDisplayKind) {
  struct Case {
    char answer;
    DisplayKind kind;
  };
  for (const Case c : {Case{'y', DisplayKind::kMultiColourMonitor}, Case{'Y', DisplayKind::kMultiColourMonitor}, Case{'n', DisplayKind::kSingleColourMonitor}, Case{'N', DisplayKind::kSingleColourMonitor}}) {
    SCOPED_TRACE(c.answer);
    ScriptedRun run;
    run.machine.Type("x").Type(std::string(1, c.answer)).Press(keys::Esc);
    EXPECT_EQ(run.Go().status, 0);
    EXPECT_EQ(run.run->state.displayKind, c.kind);
    EXPECT_EQ(run.run->state.columnOffset, 0);
  }
}

// A display kind from the command line stands for the equipment and the
// answer: no question, that kind's editor and width. (The colour kinds are
// refused before the run on a terminal without colours.)
TEST(Startup, AChosenDisplayKindAsksNothing) {
  struct Case {
    bool monochromeMachine;
    DisplayKind kind;
    int width;
    int16_t offset;
  };
  for (const Case c : {Case{false, DisplayKind::kMonochromeAdapter, 80, 19}, Case{false, DisplayKind::kSingleColourMonitor, 40, 0},
                       Case{false, DisplayKind::kMultiColourMonitor, 40, 0}, Case{true, DisplayKind::kMonochromeAdapter, 80, 19}}) {
    SCOPED_TRACE(WordsOf(c.kind).name);
    ScriptedRun run(c.monochromeMachine);
    run.machine.Type("x").Press(keys::Esc);
    EXPECT_EQ(run.Go({c.kind}).status, 0);
    EXPECT_EQ(run.run->state.displayKind, c.kind);
    EXPECT_EQ(run.run->state.columnOffset, c.offset);
    ASSERT_EQ(run.machine.presented().size(), 2u);  // the title, then the editor's menu
    EXPECT_EQ(run.machine.presented()[1].width, c.width);
  }
}

TEST(Startup, MonochromeAdapterAsksNothingAndKeeps80Columns) {
  ScriptedRun run(true);
  run.machine.Type("x").Press(keys::Esc);
  EXPECT_EQ(run.Go().status, 0);
  EXPECT_EQ(run.run->state.displayKind, DisplayKind::kMonochromeAdapter);
  EXPECT_EQ(run.run->state.columnOffset, 19);
  for (const auto& screen : run.machine.presented()) {
    EXPECT_EQ(screen.width, 80);
    EXPECT_EQ(screen.RowText(12).find("multi-color"), std::string::npos);
  }
}

TEST(Startup, WithoutAStartupFileTheBuiltinTablesStandAndEscLeavesTheDiskAlone) {
  ScriptedRun run;
  run.dir.Write("KORVANE.XNI", "stale scratch");
  std::filesystem::create_directory(run.dir / "KORVANE.INI");  // a directory is no start-up file
  const std::string before = run.dir.Listing();
  run.machine.Type("xy").Press(keys::Esc);
  EXPECT_EQ(run.Go().status, 0);
  const RunState& state = run.run->state;
  EXPECT_FALSE(state.startupFileFound);
  EXPECT_EQ(state.editMode, EditMode::kInsert);
  EXPECT_EQ(state.currentAttributes, state.defaultAttributes);
  EXPECT_EQ(run.dir.Listing(), before);
}

// A quit request (Esc while the window hides the screen) at any key wait:
// status 0, nothing written, the video mode of the start back and the
// cursor shown; the keys after it are never read.
TEST(Startup, AQuitRequestAtAnyWaitEndsTheRunUnwritten) {
  struct Case {
    const char* name;
    bool monochrome;
    std::vector<KeyStroke> before;
  };
  const Case cases[] = {
      {"at the title", false, {}},
      {"at the monitor question", false, {keys::Char('x')}},
      {"at the colour menu after an edit", false,
       {keys::Char('x'), keys::Char('y'), keys::F(3), keys::Char('1'), keys::Char('5'), keys::Enter, keys::Enter}},
      {"inside a field", false, {keys::Char('x'), keys::Char('y'), keys::F(3), keys::Char('1')}},
      {"at the monochrome menu after F9", true, {keys::Char('x'), keys::F(9)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRun run(c.monochrome);
    run.dir.Write("KORVANE.INI", "&C 4,4,4\r\n");
    run.dir.Write("KORVANE.XNI", "stale scratch");
    const std::string before = run.dir.Listing();
    for (const KeyStroke& key : c.before) run.machine.Press(key);
    run.machine.AskToQuit().Press(keys::F(10)).Press(keys::Esc);
    const RunOutcome outcome = run.Go();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(run.machine.keysLeft(), 2u);
    EXPECT_EQ(run.dir.Listing(), before);
    EXPECT_EQ(run.run->console.VideoMode(), c.monochrome ? 7 : 3);
    EXPECT_EQ(run.Screen().width, 80);
    EXPECT_TRUE(run.Screen().cursorShown);
  }
}

TEST(Startup, AnErrorStopShowsItsLineAndEndsWithStatusOne) {
  ScriptedRun run;
  // A number too large for 16 bits stops the run before any editor.
  run.dir.Write("KORVANE.INI", "&C 4E4\r\n");
  run.machine.Type("x").Type("y").Press(keys::Esc);
  const RunOutcome outcome = run.Go();
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.error->message(), "Overflow");
  const ScreenGrid& screen = run.Screen();
  bool shown = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    shown = shown || screen.RowText(row).rfind("Overflow at address ", 0) == 0;
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(screen.cursorShown);
  EXPECT_EQ(run.dir.Read("KORVANE.INI"), "&C 4E4\r\n");
}

}  // namespace
}  // namespace quelt
