// Tests for field entry: key scripts typed into one field of a 40-column
// screen, with the outcome each returns and what the screen and the tone show.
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

// The field lies on row 5. The cells around it are filled with "#" first,
// so a field not shown blank, or written past its width, shows.
constexpr int kRow = 5;
// With the marker cells on both sides, the widest field tried, 5, fills columns 30 to 36, so it
// never reaches the edge of the 40-column row.
constexpr int kColumn = 31;

constexpr FieldOutcome Value(int16_t value) { return {FieldEnding::kValue, value}; }
constexpr FieldOutcome kKeep{FieldEnding::kKeep};
constexpr FieldOutcome kReset{FieldEnding::kReset};
constexpr FieldOutcome kBadNumber{FieldEnding::kBadNumber};

struct EntryCase {
  std::string name;
  Script script;
  int width;
  FieldOutcome outcome;
  int tones;
  std::string screen;  // the field with one cell either side
  int cursorColumn;
};

class FieldEntryTest : public ::testing::Test {
 protected:
  // Paints width + 2 marker cells from one column left of the field, then queues the keys and
  // opens the field. For width 3 the markers cover columns 30 to 34 and the field 31 to 33. The
  // colours are set after the markers are written, so that the field is what takes 9 on 0. The
  // keys must be queued before FieldEntry runs, because it reads them before it returns.
  FieldOutcome RunEntry(const EntryCase& entry) {
    screen = std::make_unique<TextConsole>(machine);
    TextConsole& console = *screen;
    console.Start();
    console.SetScreenWidth(40);
    console.MoveCursor(kRow, kColumn - 1);
    console.WriteText(std::string(static_cast<std::size_t>(entry.width) + 2, '#'));
    console.SetColours(9, 0);
    testing::Queue(machine, entry.script);
    return FieldEntry(console, {kRow, kColumn, entry.width});
  }

  ScriptedMachine machine;
  // Kept as a member so a test can still read the grid after RunEntry returns. Being declared
  // after the machine it is built on, it is destroyed first.
  std::unique_ptr<TextConsole> screen;
};

TEST_F(FieldEntryTest, EndsAsTheKeysSay) {
  using namespace keys;
  // A field takes one character fewer than its width: "123" in width 3 stops at "12", which leaves
  // the cursor at 31 + 2 = 33. Text that is no number, such as "x", sounds a tone and stays in the
  // field, so those scripts need further keys. A well-formed number beyond 16 bits, such as 4E4 =
  // 40000, instead ends the field with kBadNumber and no tone, leaving the response to the caller.
  const std::vector<EntryCase> cases = {
      {"third digit refused", {"123", Enter}, 3, Value(12), 0, "#12 #", 33},
      {"width 4 takes three", {"1234", Enter}, 4, Value(123), 0, "#123 #", 34},
      {"backspace rubs out the last", {"12", Backspace, Enter}, 3, Value(1), 0, "#1  #", 32},
      {"backspace then more", {"12", Backspace, "5", Enter}, 3, Value(15), 0, "#15 #", 33},
      {"backspace on a full field", {"12", Backspace, Backspace, Backspace, "3", Enter}, 3, Value(3), 0, "#3  #", 32},
      {"backspace with nothing typed", {Backspace, Enter}, 3, kKeep, 0, "#   #", 31},
      {"everything rubbed out", {"1", Backspace, Enter}, 3, kKeep, 0, "#   #", 31},
      {"blank enter keeps", {Enter}, 3, kKeep, 0, "#   #", 31},
      {"two blanks and enter", {"  ", Enter}, 3, kKeep, 0, "#   #", 33},
      {"esc after a digit", {"5", Esc}, 3, kReset, 0, "#5  #", 32},
      {"esc at once", {Esc}, 3, kReset, 0, "#   #", 31},
      {"rejected text, then blank enter", {"x", Enter, Enter}, 3, kKeep, 1, "#   #", 31},
      {"rejected text, then a number", {"1-", Enter, "8", Enter}, 3, Value(8), 1, "#8  #", 32},
      {"rejected text, then esc", {"..", Enter, Esc}, 3, kReset, 1, "#   #", 31},
      {"keys without meaning", {Up, F(1), Tab, CtrlC, "7", Left, F(10), Enter}, 3, Value(7), 0, "#7  #", 32},
      {"typed -27 is a value, not esc", {"-27", Enter}, 4, Value(-27), 0, "#-27 #", 34},
      {"halves round away from zero", {"6.5", Enter}, 4, Value(7), 0, "#6.5 #", 34},
      {"negative halves too", {"-.5", Enter}, 4, Value(-1), 0, "#-.5 #", 34},
      {"below a half rounds down", {"7.4", Enter}, 4, Value(7), 0, "#7.4 #", 34},
      {"an exponent", {"1E2", Enter}, 4, Value(100), 0, "#1E2 #", 34},
      {"a number beyond 16 bits", {"4E4", Enter}, 4, kBadNumber, 0, "#4E4 #", 34},
      {"beyond 16 bits below zero", {"-1E5", Enter}, 5, kBadNumber, 0, "#-1E5 #", 35},
  };
  for (const EntryCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    // Tones, waits and queued keys belong to the machine, so a fresh one must be in place before
    // RunEntry queues this case's script.
    machine = ScriptedMachine();
    const FieldOutcome outcome = RunEntry(entry);
    EXPECT_EQ(outcome.ending, entry.outcome.ending);
    EXPECT_EQ(outcome.value, entry.outcome.value);
    EXPECT_EQ(machine.tones(), entry.tones);
    const ScreenGrid& grid = screen->grid();
    EXPECT_EQ(CellText(grid, kRow, kColumn - 1, kColumn + entry.width), entry.screen);
    EXPECT_EQ(grid.cursorRow, kRow);
    EXPECT_EQ(grid.cursorColumn, entry.cursorColumn);
    // A field that ended too early would leave keys in the queue even if its outcome happened to
    // match.
    EXPECT_EQ(machine.keysLeft(), 0u);
  }
}

// The field takes the caller's colours, and a rejected text is blanked on the
// screen before the next key is read.
TEST_F(FieldEntryTest, ShowsTheFieldInTheCallersColoursAndBlanksARejectedText) {
  // RunEntry uses just the script and the width, so the other members are fillers here. Four keys
  // give four waits: an empty field, "x", the blanked field, then "4".
  EXPECT_EQ(RunEntry({"", {"x", keys::Enter, "4", keys::Enter}, 3, {}, 0, "", 0}), Value(4));
  const auto& waits = machine.presented();
  // Asserted because the checks below index up to the third wait.
  ASSERT_EQ(waits.size(), 4u);
  EXPECT_EQ(CellText(waits[0], kRow, kColumn - 1, kColumn + 3), "#   #");
  EXPECT_EQ(CellText(waits[1], kRow, kColumn - 1, kColumn + 3), "#x  #");
  EXPECT_EQ(CellText(waits[2], kRow, kColumn - 1, kColumn + 3), "#   #");
  EXPECT_EQ(waits[2].cursorColumn, kColumn);
  // The tone has already sounded when the third key is awaited, so it belongs to the rejected "x"
  // and not to the "4" that follows.
  EXPECT_EQ(machine.tonesAtWait()[2], 1);
  EXPECT_EQ(testing::Attributes(screen->grid(), kRow, kColumn, kColumn + 2), "09 09 09");
}

}  // namespace
}  // namespace quelt
