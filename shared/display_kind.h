// The three display kinds, the one table of the words that name them, and
// the one rule that decides which kind a run edits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quelt {

// The value is the kind's place in the start-up file's item lines, 1..3.
enum class DisplayKind : int16_t {
  kMonochromeAdapter = 1,
  kSingleColourMonitor = 2,
  kMultiColourMonitor = 3,
};

constexpr int kKinds = 3;

// In the order of the start-up file's fields.
constexpr std::array<DisplayKind, kKinds> kDisplayKinds = {
    DisplayKind::kMonochromeAdapter, DisplayKind::kSingleColourMonitor, DisplayKind::kMultiColourMonitor};

// The kind's place in arrays kept for each kind, 0..2.
constexpr std::size_t KindIndex(DisplayKind kind) { return static_cast<std::size_t>(kind) - 1; }

struct DisplayKindWords {
  const char* key;     // --display's word and the JSON reports' key: "single"
  const char* name;    // the text reports': "single-colour"
  const char* onKind;  // the messages': "on a single-colour monitor"
};

const DisplayKindWords& WordsOf(DisplayKind kind);

// The kind --display names by its key; empty for any other word.
std::optional<DisplayKind> DisplayKindNamed(std::string_view key);

// The kind a run edits. A kind the command line chose stands for both the
// equipment decision and the user's answer. Otherwise monochrome equipment
// is the monochrome display adapter; on a colour adapter only the user can
// say which monitor it drives, so the kind is empty until
// `multiColourMonitor` gives that answer.
std::optional<DisplayKind> DecideDisplayKind(std::optional<DisplayKind> chosen, bool monochromeEquipment,
                                             std::optional<bool> multiColourMonitor = {});

}  // namespace quelt
