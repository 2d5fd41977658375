// Tests for the display kinds and edit modes: the words each is named by,
// the decision between the kinds, and a table that takes its kind and item
// only in that order.
#include "shared/display_kind.h"

#include <gtest/gtest.h>

#include <optional>

#include "shared/edit_mode.h"
#include "shared/run_state.h"

namespace quelt {
namespace {

template <typename Kind, typename Item>
concept IndexesTable = requires(AttributeTable table, Kind kind, Item item) { table.at(kind, item); };

static_assert(IndexesTable<DisplayKind, int>);
static_assert(!IndexesTable<int, DisplayKind>, "kind and item swapped");
static_assert(!IndexesTable<int, int>, "a plain number is no kind");

constexpr DisplayKind A = DisplayKind::kMonochromeAdapter;
constexpr DisplayKind S = DisplayKind::kSingleColourMonitor;
constexpr DisplayKind M = DisplayKind::kMultiColourMonitor;

TEST(DisplayKind, EachKindIsNamedBackByItsKey) {
  for (const DisplayKind kind : kDisplayKinds) EXPECT_EQ(DisplayKindNamed(WordsOf(kind).key), kind);
  EXPECT_EQ(DisplayKindNamed("single"), S);
  for (const char* word : {"", "Single", "single-colour", "mono", "multi "}) {
    EXPECT_EQ(DisplayKindNamed(word), std::nullopt) << word;
  }
}

TEST(DisplayKind, TheCommandLineThenTheEquipmentThenTheAnswerDecide) {
  struct Case {
    std::optional<DisplayKind> chosen;
    bool monochromeEquipment;
    std::optional<bool> multiColourMonitor;
    std::optional<DisplayKind> kind;
  };
  const Case cases[] = {
      {{}, true, {}, A},         {{}, true, true, A},  // the adapter is never asked about
      {{}, false, {}, {}},       {{}, false, true, M}, {{}, false, false, S},
      {S, true, {}, S},          {M, false, {}, M},    {A, false, {}, A},
      {S, false, true, S},  // a chosen kind stands for the answer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideDisplayKind(c.chosen, c.monochromeEquipment, c.multiColourMonitor), c.kind);
  }
}

TEST(EditMode, WordsAndToggle) {
  EXPECT_STREQ(WordsOf(EditMode::kInsert).shown, "INSERT");
  EXPECT_STREQ(WordsOf(EditMode::kReplace).shown, "REPLACE");
  for (const char* word : {"insert", "INSERT", "Insert"}) EXPECT_EQ(EditModeNamed(word), EditMode::kInsert) << word;
  EXPECT_EQ(EditModeNamed("rePlace"), EditMode::kReplace);
  for (const char* word : {"", "ins", "overwrite", "insert "}) EXPECT_EQ(EditModeNamed(word), std::nullopt) << word;
  EXPECT_EQ(Toggled(EditMode::kInsert), EditMode::kReplace);
  EXPECT_EQ(Toggled(Toggled(EditMode::kInsert)), EditMode::kInsert);
}

}  // namespace
}  // namespace quelt
