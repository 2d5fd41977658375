// The command window's edit mode, which the start-up file sets and F9
// toggles, and the one table of the words that name it.
#pragma once

#include <optional>
#include <string_view>

namespace quelt {

enum class EditMode { kInsert, kReplace };

struct EditModeWords {
  const char* shown;  // the indicator's and the reports' word: "INSERT"
  const char* key;    // --edit-mode's and --get's word: "insert"
};

const EditModeWords& WordsOf(EditMode mode);

// The mode --edit-mode names by its key, in either case; empty for any
// other word.
std::optional<EditMode> EditModeNamed(std::string_view word);

// F9's toggle.
constexpr EditMode Toggled(EditMode mode) {
  return mode == EditMode::kInsert ? EditMode::kReplace : EditMode::kInsert;
}

}  // namespace quelt
