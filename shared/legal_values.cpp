// The editors' legal values, in one table per kind and two ranges.
#include "shared/legal_values.h"

#include <algorithm>
#include <array>

#include "shared/number_check.h"
#include "shared/number_conversion.h"
#include "shared/run_state.h"

namespace quelt {

namespace {

// Judges attribute values, builds them from colour pairs and words the legal ones for messages.
// LegalRendition and LegalValuesText read the same lists, so a changed list alters check and
// message together. TypedNumber only converts text; whether its result is legal is a separate
// question.
constexpr std::array<int16_t, 6> kAdapterRenditions = {1, 7, 9, 15, 112, 120};
constexpr std::array<int16_t, 4> kSingleColourRenditions = {7, 15, 112, 120};

}  // namespace

// Any kind but the adapter gets the single-colour list, the multi-colour monitor included. The
// span views static storage, so it stays valid.
std::span<const int16_t> LegalRenditions(DisplayKind kind) {
  if (kind == DisplayKind::kMonochromeAdapter) return kAdapterRenditions;
  return kSingleColourRenditions;
}

bool LegalRendition(DisplayKind kind, int16_t value) {
  const auto legal = LegalRenditions(kind);
  return std::find(legal.begin(), legal.end(), value) != legal.end();
}

bool LegalForeground(int16_t value) { return value >= 0 && value <= kHighestForeground; }

bool LegalBackground(int16_t value) { return value >= 0 && value <= kHighestBackground; }

// Only the double zero is refused: 0 on 7 passes and makes 112.
bool LegalColourPair(int16_t foreground, int16_t background) {
  return LegalForeground(foreground) && LegalBackground(background) && (foreground != 0 || background != 0);
}

// Checks no range itself; a legal pair gives at most 7 * 16 + 15 = 127.
int16_t ColourAttribute(int16_t foreground, int16_t background) {
  return static_cast<int16_t>(background * 16 + foreground);
}

std::optional<int16_t> TypedNumber(std::string_view text) {
  // Blanks are caught first because the number check would return 0 for them, like a typed 0.
  if (text.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
  const std::optional<double> number = NumberSyntaxCheck(text);
  if (!number) return std::nullopt;
  // "2.5" gives 3, while "40000" passes the check but comes back empty here.
  return RoundToInteger(*number);
}

std::string LegalValuesText(DisplayKind kind) {
  if (kind == DisplayKind::kMultiColourMonitor) {
    return "a foreground 0-" + std::to_string(kHighestForeground) + " and a background 0-" +
           std::to_string(kHighestBackground) + ", not 0 on 0";
  }
  const auto legal = LegalRenditions(kind);
  std::string text;
  for (std::size_t i = 0; i < legal.size(); ++i) {
    if (i > 0) text += i + 1 == legal.size() ? " or " : ", ";
    text += std::to_string(legal[i]);
  }
  return text;
}

}  // namespace quelt
