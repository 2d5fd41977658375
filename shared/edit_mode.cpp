// The edit modes' words, in one table.
#include "shared/edit_mode.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <string>

namespace quelt {

namespace {

// Gives an edit mode's words and finds the mode for a typed word; the enumerator's value is the
// row index, so rows and enumerators must keep the same order.
constexpr std::array<EditModeWords, 2> kWords = {{
    {"INSERT", "insert"},
    {"REPLACE", "replace"},
}};

}  // namespace

const EditModeWords& WordsOf(EditMode mode) { return kWords.at(static_cast<std::size_t>(mode)); }

std::optional<EditMode> EditModeNamed(std::string_view word) {
  std::string lower;
  // The unsigned cast keeps bytes above 127 from reaching std::tolower as negative values, where
  // its behaviour is undefined.
  for (const char ch : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const EditMode mode : {EditMode::kInsert, EditMode::kReplace}) {
    if (lower == WordsOf(mode).key) return mode;
  }
  return std::nullopt;
}

}  // namespace quelt
