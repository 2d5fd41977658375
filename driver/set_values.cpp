// The words of quelt --set. Values go through the number check and the legal
// lists the editors use, so that the command line takes exactly what an
// editor takes.
#include "driver/set_values.h"

#include <cctype>

#include "shared/legal_values.h"
#include "shared/defaults.h"
#include "shared/run_state.h"

namespace quelt {

namespace {

// Lower case, and each run of blanks, colons, hyphens and underscores one
// hyphen; none at either end.
std::string Normalised(std::string_view word) {
  std::string text;
  bool gap = false;
  for (const char ch : word) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == ' ' || ch == ':' || ch == '-' || ch == '_') {
      // A separator is only remembered here and written before the next ordinary character, so
      // leading and trailing ones vanish. In "Cmd window: frame" the colon and the blank after it
      // become one hyphen, giving "cmd-window-frame".
      gap = !text.empty();
      continue;
    }
    if (gap) text += '-';
    gap = false;
    text += static_cast<char>(std::tolower(byte));
  }
  return text;
}

// Only blanks at the ends are dropped and case is ignored, so " Default " matches.
bool IsDefault(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  constexpr std::string_view kDefault = "default";
  // Equal lengths keep the index into kDefault within range in the loop below.
  if (text.size() != kDefault.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != kDefault[i]) return false;
  }
  return true;
}

// "14/1", "14,1" or "14 on 1" split into its two texts.
std::optional<std::pair<std::string_view, std::string_view>> SplitPair(std::string_view text) {
  const size_t mark = text.find_first_of("/,");
  // A slash or comma wins over " on ". The halves are views into the caller's text with their
  // blanks kept, and either may be empty, as the second is for "14/".
  if (mark != std::string_view::npos) return std::pair{text.substr(0, mark), text.substr(mark + 1)};
  // The bounds keep text[at - 1] and text[at + 2] inside the text and leave at least one character
  // after the word. In "14 on 1" the match is at 3, giving "14" and "1"; "14 on " does not match.
  for (size_t at = 1; at + 3 < text.size(); ++at) {
    const bool word = text[at - 1] == ' ' && std::tolower(static_cast<unsigned char>(text[at])) == 'o' &&
                      std::tolower(static_cast<unsigned char>(text[at + 1])) == 'n' && text[at + 2] == ' ';
    if (word) return std::pair{text.substr(0, at - 1), text.substr(at + 3)};
  }
  return std::nullopt;
}

std::optional<int16_t> Colours(std::string_view text) {
  const auto pair = SplitPair(text);
  if (!pair) return std::nullopt;
  const auto foreground = TypedNumber(pair->first);
  const auto background = TypedNumber(pair->second);
  // Both numbers must be present before they are dereferenced, and the pair is judged as a whole.
  if (!foreground || !background || !LegalColourPair(*foreground, *background)) return std::nullopt;
  return ColourAttribute(*foreground, *background);
}

std::optional<int16_t> Rendition(DisplayKind kind, std::string_view text) {
  const auto value = TypedNumber(text);
  if (!value || !LegalRendition(kind, *value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Item> ItemNamed(std::string_view word) {
  // A single character is tried only as a letter, never as a name. The cast matters because
  // toupper is undefined for negative char values.
  if (word.size() == 1) return ItemLettered(static_cast<char>(std::toupper(static_cast<unsigned char>(word[0]))));
  const std::string wanted = Normalised(word);
  for (const Item item : kAllItems) {
    // Both sides have gone through Normalised, so they compare in the same form.
    if (ItemWord(item) == wanted) return item;
  }
  return std::nullopt;
}

std::string ItemWord(Item item) { return Normalised(item.name()); }

std::string ItemShown(Item item) { return std::string(1, item.letter()) + " (" + item.name() + ")"; }

std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

std::optional<int16_t> AttributeFromText(DisplayKind kind, Item item, std::string_view text, std::string& error) {
  // Tested before any number is parsed, so the built-in value is returned without a legality
  // check.
  if (IsDefault(text)) return BuiltinAttribute(kind, item.number());
  const auto value = kind == DisplayKind::kMultiColourMonitor ? Colours(text) : Rendition(kind, text);
  if (value) return value;
  // `error` is written only on refusal; on success the caller's string stays untouched.
  error = ItemShown(item) + " " + WordsOf(kind).onKind + ": " + Quoted(text) + " is not legal; use ";
  if (kind == DisplayKind::kMultiColourMonitor) {
    error += LegalValuesText(kind) + ", as 15/1, 15,1 or '15 on 1', or default";
  } else {
    error += LegalValuesText(kind) + ", or default";
  }
  return std::nullopt;
}

std::string ValueWord(DisplayKind kind, int16_t attribute) {
  if (kind != DisplayKind::kMultiColourMonitor) return std::to_string(attribute);
  // The inverse of the packing: 79 gives 79 % 16 = 15 and 79 / 16 = 4, so "15/4".
  return std::to_string(attribute % 16) + "/" + std::to_string(attribute / 16);
}

}  // namespace quelt
