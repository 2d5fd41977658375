// Field entry: characters are appended at the end and rubbed out from the
// end; the cursor never moves inside the field.
#include "screens/field_entry.h"

#include <array>
#include <string>

#include "screens/legal_values.h"
#include "screens/number_check.h"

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

// One call's working state: the next position p, 1-based, into FieldText.
struct Entry {
  TextConsole& console;
  RunState& state;
  int position = 1;

  FieldVariables& field() { return state.field; }
  int row() const { return state.SelectedItem + 2; }
};

void ShowBlankField(Entry& entry) {
  FieldVariables& field = entry.field();
  entry.console.MoveCursor(entry.row(), field.FieldColumn);
  field.FieldText.assign(static_cast<std::size_t>(field.FieldWidth), ' ');
  entry.console.WriteText(field.FieldText);
  entry.console.MoveCursor(entry.row(), field.FieldColumn);
  entry.position = 1;
}

// Decided by the cursor's column, not by the position.
void RubOut(Entry& entry) {
  TextConsole& console = entry.console;
  if (console.CursorColumn() <= entry.field().FieldColumn) return;
  --entry.position;
  entry.field().FieldText.at(static_cast<std::size_t>(entry.position - 1)) = ' ';
  console.MoveCursor(entry.row(), console.CursorColumn() - 1);
  console.WriteText(" ");
  console.MoveCursor(entry.row(), console.CursorColumn() - 1);
}

// The field's last position always stays blank.
void Append(Entry& entry, char character) {
  if (entry.position >= entry.field().FieldWidth) return;
  entry.console.WriteText(std::string(1, character));
  entry.field().FieldText.at(static_cast<std::size_t>(entry.position - 1)) = character;
  ++entry.position;
}

// Reads keys until Enter or Esc; true for Enter.
bool ReadUntilEnd(Entry& entry) {
  for (;;) {
    const char character = entry.console.ReadKeyChars(1).at(0);
    switch (FieldKeyOf(static_cast<unsigned char>(character))) {
      case FieldKey::kEnter:
        entry.field().FieldValue = 0;
        entry.field().EndedByEsc = false;
        return true;
      case FieldKey::kEsc:
        entry.field().FieldValue = -27;
        entry.field().BadNumber = false;
        entry.field().EndedByEsc = true;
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

void FieldEntry(TextConsole& console, RunState& state) {
  Entry entry{console, state};
  for (;;) {
    ShowBlankField(entry);
    if (!ReadUntilEnd(entry)) return;
    FieldVariables& field = state.field;
    // A blank field returns unchecked, so BadNumber keeps its earlier value.
    if (AllBlank(field.FieldText)) return;
    NumberSyntaxCheck(field);
    if (!field.BadNumber) return;
    console.Beep();
  }
}

bool EndedWithEsc(const FieldVariables& field) { return field.EndedByEsc; }

std::optional<int16_t> EnteredValue(const FieldVariables& field, int16_t kept) {
  if (AllBlank(field.FieldText)) return kept;
  return TypedNumber(field.FieldText);
}

}  // namespace quelt
