// The display kinds' words, in one table, and the decision between them.
#include "shared/display_kind.h"

namespace quelt {

namespace {

// Turns a display kind into its words and a key back into its kind, and settles which kind
// applies. Both lookups go through KindIndex, so the rows must keep the order of the enumerators.
constexpr std::array<DisplayKindWords, kKinds> kWords = {{
    {"adapter", "adapter", "on the monochrome display adapter"},
    {"single", "single-colour", "on a single-colour monitor"},
    {"multi", "multi-colour", "on a multi-colour monitor"},
}};

}  // namespace

// A value cast from outside 1..3 makes at() throw std::out_of_range.
const DisplayKindWords& WordsOf(DisplayKind kind) { return kWords.at(KindIndex(kind)); }

// Matches the exact key, capitals included: "single" is found, "Single" is not.
std::optional<DisplayKind> DisplayKindNamed(std::string_view key) {
  for (const DisplayKind kind : kDisplayKinds) {
    if (key == WordsOf(kind).key) return kind;
  }
  return std::nullopt;
}

std::optional<DisplayKind> DecideDisplayKind(std::optional<DisplayKind> chosen, bool monochromeEquipment,
                                             std::optional<bool> multiColourMonitor) {
  if (chosen) return chosen;
  if (monochromeEquipment) return DisplayKind::kMonochromeAdapter;
  // Must precede the dereference below, which needs an answer to be present.
  if (!multiColourMonitor) return std::nullopt;
  return *multiColourMonitor ? DisplayKind::kMultiColourMonitor : DisplayKind::kSingleColourMonitor;
}

}  // namespace quelt
