// The words of --set: items by letter and by name, and values judged for
// each display kind; then the same texts typed into the editors, which must
// take or refuse each exactly as --set does.
#include "driver/set_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/defaults.h"
#include "tests/screens/editor_run.h"

namespace quelt {
namespace {

// An item is named by its letter in either case or by its full name. Case, surrounding blanks and
// the kind of separator don't matter, but the breaks between words do: "cmdwindowframe" is
// refused, and so are a partial name and one with an extra word. "@" and "I" are the characters
// just outside A to H, so they check both ends of the letter range.
TEST(SetValues, ItemsByLetterAndName) {
  const std::pair<std::string, int> cases[] = {
      {"A", 1},
      {"h", 8},
      {"C", 3},
      {"cmd-window-frame", 3},
      {"Cmd window: frame", 3},
      {"CMD_WINDOW_FRAME", 3},
      {"  cmd -- window :: frame ", 3},
      {"display-utility-screen", 1},
      {"col-headings-stripe", 7},
      {"output-window", 8},
      {"message-stripe", 6},
      {"I", 0},
      {"@", 0},
      {"", 0},
      {"AB", 0},
      {"cmd-window", 0},
      {"cmdwindowframe", 0},
      {"cmd-window-frame-x", 0},
  };
  // A refused word becomes Item(0), so the rows with 0 expect a refusal; real items start at 1.
  for (const auto& [word, item] : cases) EXPECT_EQ(ItemNamed(word).value_or(Item(0)).number(), item) << word;
  // Round trip: the word printed for an item must be read back as that same item. An empty
  // optional equals no item, so a refusal fails here too.
  for (const Item item : kAllItems) EXPECT_EQ(ItemNamed(ItemWord(item)), item);
}

struct ValueCase {
  DisplayKind kind;
  std::string text;
  // In the refusal-message test this field holds the item number instead, as every row there is
  // refused anyway.
  int16_t value;  // -1: refused
};

// Fractions are rounded first and judged afterwards: on the adapter 0.5 becomes 1 and is taken,
// while 119.4 becomes 119 and is refused. A colour pair gives foreground + 16 * background, so
// 14/1 is 14 + 16 = 30 and 14.5/0.5 is 15 + 16 = 31. Range checks also follow rounding: 15.4 is
// still 15, but 15.5 becomes 16 and is refused.
TEST(SetValues, EachKindTakesWhatItsEditorTakes) {
  const ValueCase cases[] = {
      // The adapter: its six renditions, fractions rounded halves away from zero.
      {DisplayKind::kMonochromeAdapter, "1", 1},
      {DisplayKind::kMonochromeAdapter, "9", 9},
      {DisplayKind::kMonochromeAdapter, "120", 120},
      {DisplayKind::kMonochromeAdapter, " 15 ", 15},
      {DisplayKind::kMonochromeAdapter, "8.5", 9},
      {DisplayKind::kMonochromeAdapter, "0.5", 1},
      {DisplayKind::kMonochromeAdapter, "111.5", 112},
      {DisplayKind::kMonochromeAdapter, "1.12E2", 112},
      {DisplayKind::kMonochromeAdapter, "+7", 7},
      {DisplayKind::kMonochromeAdapter, "007", 7},
      {DisplayKind::kMonochromeAdapter, "2", -1},
      {DisplayKind::kMonochromeAdapter, "0.4", -1},
      {DisplayKind::kMonochromeAdapter, "119.4", -1},
      {DisplayKind::kMonochromeAdapter, "-7", -1},
      {DisplayKind::kMonochromeAdapter, "4E4", -1},  // beyond 16 bits
      {DisplayKind::kMonochromeAdapter, "1E99", -1},
      {DisplayKind::kMonochromeAdapter, "7/0", -1},
      {DisplayKind::kMonochromeAdapter, "7 on 0", -1},
      {DisplayKind::kMonochromeAdapter, "seven", -1},
      {DisplayKind::kMonochromeAdapter, "", -1},
      {DisplayKind::kMonochromeAdapter, "  ", -1},
      {DisplayKind::kMonochromeAdapter, "default", 7},
      // A single-colour monitor: four renditions, 1 and 9 not among them.
      {DisplayKind::kSingleColourMonitor, "7", 7},
      {DisplayKind::kSingleColourMonitor, "112", 112},
      {DisplayKind::kSingleColourMonitor, "1", -1},
      {DisplayKind::kSingleColourMonitor, "9", -1},
      {DisplayKind::kSingleColourMonitor, "6.5", 7},
      {DisplayKind::kSingleColourMonitor, "DEFAULT", 7},
      // The multi-colour monitor: a pair in three forms.
      {DisplayKind::kMultiColourMonitor, "14/1", 30},
      {DisplayKind::kMultiColourMonitor, "14,1", 30},
      {DisplayKind::kMultiColourMonitor, "14 on 1", 30},
      {DisplayKind::kMultiColourMonitor, "14 ON 1", 30},
      {DisplayKind::kMultiColourMonitor, " 15 / 7 ", 127},
      {DisplayKind::kMultiColourMonitor, "0/1", 16},
      {DisplayKind::kMultiColourMonitor, "1/0", 1},
      {DisplayKind::kMultiColourMonitor, "14.5/0.5", 31},
      {DisplayKind::kMultiColourMonitor, "15.4/6.6", 127},
      {DisplayKind::kMultiColourMonitor, "0/0", -1},
      {DisplayKind::kMultiColourMonitor, "0.4/0.4", -1},  // rounds to 0 on 0
      {DisplayKind::kMultiColourMonitor, "16/0", -1},
      {DisplayKind::kMultiColourMonitor, "15.5/0", -1},
      {DisplayKind::kMultiColourMonitor, "0/8", -1},
      {DisplayKind::kMultiColourMonitor, "-1/1", -1},
      {DisplayKind::kMultiColourMonitor, "30", -1},  // the attribute byte is not a form
      {DisplayKind::kMultiColourMonitor, "14/", -1},
      {DisplayKind::kMultiColourMonitor, "/1", -1},
      {DisplayKind::kMultiColourMonitor, "14on1", -1},
      {DisplayKind::kMultiColourMonitor, "14 of 1", -1},
      {DisplayKind::kMultiColourMonitor, "1/2/3", -1},
      {DisplayKind::kMultiColourMonitor, "1,2,3", -1},
      {DisplayKind::kMultiColourMonitor, "default", 30},
      {DisplayKind::kMultiColourMonitor, "default/1", -1},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(WordsOf(c.kind).name) + " '" + c.text + "'");
    std::string error;
    // The "default" rows expect item 1's built-in values (7, 7 and 30), so they depend on the item
    // passed here.
    const auto value = AttributeFromText(c.kind, Item(1), c.text, error);
    // No legal value is negative, so -1 can stand for a refusal without hiding a result.
    EXPECT_EQ(value.value_or(-1), c.value);
    // The error text must be filled exactly when the value is refused. The string is new for each
    // case, so no earlier message can satisfy this.
    EXPECT_EQ(error.empty(), c.value >= 0);
  }
}

// The table above tries "default" for item 1 alone; this covers every kind and item, and so
// catches a default that ignores which item was asked for.
TEST(SetValues, DefaultIsEachCellsBuiltInValue) {
  for (const DisplayKind kind : kDisplayKinds) {
    for (const Item item : kAllItems) {
      std::string error;
      EXPECT_EQ(AttributeFromText(kind, item, "default", error), BuiltinAttribute(kind, item.number()));
    }
  }
}

TEST(SetValues, ARefusalNamesTheItemTheTextAndWhatIsLegal) {
  // The list of legal values must follow the display kind: the single-colour message leaves out 1
  // and 9, and the multi-colour one describes a pair. Item numbers 3, 7 and 1 appear as letters C,
  // G and A.
  const std::pair<ValueCase, std::string> cases[] = {
      {{DisplayKind::kMonochromeAdapter, "2", 3},
       "C (Cmd window: frame) on the monochrome display adapter: '2' is not legal; use 1, 7, 9, 15, 112 or 120, "
       "or default"},
      {{DisplayKind::kSingleColourMonitor, "9", 7},
       "G (Col headings stripe) on a single-colour monitor: '9' is not legal; use 7, 15, 112 or 120, or default"},
      {{DisplayKind::kMultiColourMonitor, "0 on 0", 1},
       "A (Display utility: screen) on a multi-colour monitor: '0 on 0' is not legal; use a foreground 0-15 and a "
       "background 0-7, not 0 on 0, as 15/1, 15,1 or '15 on 1', or default"},
      {{DisplayKind::kMultiColourMonitor, "\x1b[2J", 1},
       "A (Display utility: screen) on a multi-colour monitor: '\x1b[2J' is not legal; use a foreground 0-15 and a "
       "background 0-7, not 0 on 0, as 15/1, 15,1 or '15 on 1', or default"},
  };
  for (const auto& [c, message] : cases) {
    std::string error;
    EXPECT_FALSE(AttributeFromText(c.kind, Item(c.value), c.text, error));
    // The whole message is compared, so a change of wording, item name or kind name has to be made
    // here as well.
    EXPECT_EQ(error, message);
  }
}

// What an editor made of a text typed into item 1's field: the value, or -1
// when it refused it (a tone, and Esc then left the built-in value).
int16_t TypedIntoMonochromeEditor(DisplayKind kind, const std::string& text) {
  // A new run for each text, so that tones and attributes left by one text can't affect the next.
  testing::EditorRun run(kind);
  const auto outcome = run.Go({keys::F(1), text.c_str(), keys::Enter, keys::Esc, keys::Esc});
  EXPECT_EQ(outcome.status, 0);
  // The tone has to decide, not the attribute: typing 7 where the built-in value is 7 leaves the
  // same attribute as a refusal would.
  if (run.machine.tones() > 0) {
    EXPECT_EQ(run.Attribute(1), BuiltinAttribute(kind, 1));
    return -1;
  }
  return run.Attribute(1);
}

// Foreground and background are separate fields, each ended with Enter, and leaving takes one Esc
// more than in the monochrome editor. A tone from either field makes the whole pair count as
// refused.
int16_t TypedIntoColourEditor(const std::string& foreground, const std::string& background) {
  testing::EditorRun run(DisplayKind::kMultiColourMonitor);
  const auto outcome = run.Go({keys::F(1), foreground.c_str(), keys::Enter, background.c_str(), keys::Enter,
                               keys::Esc, keys::Esc, keys::Esc});
  EXPECT_EQ(outcome.status, 0);
  if (run.machine.tones() > 0) {
    EXPECT_EQ(run.Attribute(1), BuiltinAttribute(DisplayKind::kMultiColourMonitor, 1));
    return -1;
  }
  return run.Attribute(1);
}

// Uses item 1 and -1 for a refusal, as the two editor helpers do, so the results compare directly.
// The error text is dropped.
int16_t FromCommandLine(DisplayKind kind, const std::string& text) {
  std::string error;
  return AttributeFromText(kind, Item(1), text, error).value_or(-1);
}

// Texts that fit the editors' fields (three characters for a rendition, two
// for a colour); a blank field keeps the value there and is no value for
// --set, so none is blank.
TEST(SetValues, AgreesWithTheMonochromeEditorOnEveryText) {
  // No expected values are given, since this test proves agreement only; the right values are
  // pinned in the table of EachKindTakesWhatItsEditorTakes. Several texts separate the two kinds:
  // 8.5 rounds to 9, which the adapter takes and the single-colour monitor refuses.
  const std::vector<std::string> texts = {"1",  "7",   "9",   "15",  "112", "120", "0",   "2",  "8",   "16",
                                          "113", "-1",  "-27", "7.4", "7.5", "6.5", "8.5", ".5", "1e2", "1E1",
                                          "+15", "015", "7 ",  " 9",  "x",   "7x",  "1.1", "1..", "e2", "..",  "999",
                                          "4E4", "1-",  "+-1", "0.5"};
  // The multi-colour monitor is left out because its editor takes two fields; the next test covers
  // it.
  for (const DisplayKind kind : {DisplayKind::kMonochromeAdapter, DisplayKind::kSingleColourMonitor}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(WordsOf(kind).name) + " '" + text + "'");
      EXPECT_EQ(FromCommandLine(kind, text), TypedIntoMonochromeEditor(kind, text));
    }
  }
}

// Every part is tried on both sides, 13 * 13 = 169 pairs, because the limits differ: 8 and 15 are
// legal as a foreground but not as a background, and 0 is refused only when both sides are 0.
TEST(SetValues, AgreesWithTheColourEditorOnEveryPair) {
  const std::vector<std::string> parts = {"0", "1", "7", "8", "15", "16", "-1", ".5", "7.", "1e", "x", "+7", "00"};
  for (const std::string& foreground : parts) {
    for (const std::string& background : parts) {
      SCOPED_TRACE("'" + foreground + "' on '" + background + "'");
      // Only the "/" form is joined here; the comma and "on" forms are checked in the table above.
      EXPECT_EQ(FromCommandLine(DisplayKind::kMultiColourMonitor, foreground + "/" + background),
                TypedIntoColourEditor(foreground, background));
    }
  }
}

}  // namespace
}  // namespace quelt
