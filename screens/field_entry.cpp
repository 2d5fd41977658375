// Field entry: characters are appended at the end and rubbed out from the
// end; the cursor never moves inside the field.
#include "screens/field_entry.h"

#include <array>
#include <optional>
#include <string>

#include "shared/number_check.h"
#include "shared/number_conversion.h"

namespace quelt {
namespace {

enum class FieldKey { kEnter, kEsc, kBackspace, kCharacter, kIgnored };

struct FieldKeyRange {
  int low;
  int high;
  FieldKey key;
};

// Character codes as ReadKeyChars gives them (0 for keys without one); codes
// in no range, such as Tab, Ctrl-Break's 3 and that 0, are ignored.
constexpr std::array<FieldKeyRange, 4> kFieldKeys = {{
    {13, 13, FieldKey::kEnter},
    {27, 27, FieldKey::kEsc},
    {8, 8, FieldKey::kBackspace},
    {32, 255, FieldKey::kCharacter},
}};

FieldKey FieldKeyOf(int code) {
  for (const FieldKeyRange& range : kFieldKeys) {
    if (code >= range.low && code <= range.high) return range.key;
  }
  return FieldKey::kIgnored;
}

// One call's working state: the text typed so far, blank-filled to the
// field's width, and the next position p, 1-based, into it.
struct Entry {
  TextConsole& console;
  const FieldPlace& place;
  std::string text;
  int position = 1;
};

void ShowBlankField(Entry& entry) {
  const FieldPlace& place = entry.place;
  entry.console.MoveCursor(place.row, place.column);
  entry.text.assign(static_cast<std::size_t>(place.width), ' ');
  entry.console.WriteText(entry.text);
  entry.console.MoveCursor(place.row, place.column);
  entry.position = 1;
}

// Decided by the cursor's column, not by the position.
void RubOut(Entry& entry) {
  TextConsole& console = entry.console;
  if (console.CursorColumn() <= entry.place.column) return;
  --entry.position;
  entry.text.at(static_cast<std::size_t>(entry.position - 1)) = ' ';
  console.MoveCursor(entry.place.row, console.CursorColumn() - 1);
  console.WriteText(" ");
  console.MoveCursor(entry.place.row, console.CursorColumn() - 1);
}

// The field's last position always stays blank.
void Append(Entry& entry, char character) {
  if (entry.position >= entry.place.width) return;
  entry.console.WriteText(std::string(1, character));
  entry.text.at(static_cast<std::size_t>(entry.position - 1)) = character;
  ++entry.position;
}

// Reads keys until Enter or Esc; true for Enter.
bool ReadUntilEnd(Entry& entry) {
  for (;;) {
    const char character = entry.console.ReadKeyChars(1).at(0);
    switch (FieldKeyOf(static_cast<unsigned char>(character))) {
      case FieldKey::kEnter:
        return true;
      case FieldKey::kEsc:
        return false;
      case FieldKey::kBackspace:
        RubOut(entry);
        break;
      case FieldKey::kCharacter:
        Append(entry, character);
        break;
      case FieldKey::kIgnored:
        break;
    }
  }
}

bool AllBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

FieldOutcome FieldEntry(TextConsole& console, const FieldPlace& place) {
  Entry entry{console, place, {}};
  for (;;) {
    ShowBlankField(entry);
    if (!ReadUntilEnd(entry)) return {FieldEnding::kReset};
    // A blank field is not checked.
    if (AllBlank(entry.text)) return {FieldEnding::kKeep};
    if (const std::optional<double> number = NumberSyntaxCheck(entry.text)) {
      const std::optional<int16_t> value = RoundToInteger(*number);
      if (!value) return {FieldEnding::kBadNumber};
      return {FieldEnding::kValue, *value};
    }
    console.Beep();
  }
}

}  // namespace quelt
