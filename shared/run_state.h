// The state of one run: the named values the driver creates at start, the two
// attribute tables, and the variables the editors share with field entry.
// Kinds and items are 1-based, as the user sees them; use the accessors.
// shared/ holds what the screens, the start-up file and the driver all use;
// it sits below them and above console/ and platform/, and uses neither.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quelt {

// Display kinds.
constexpr int16_t kMonochromeAdapter = 1;
constexpr int16_t kSingleColourMonitor = 2;
constexpr int16_t kMultiColourMonitor = 3;

constexpr int kKinds = 3;
constexpr int kItems = 8;

// The screen elements, in menu order; the item letter is '@' + item.
constexpr std::array<const char*, kItems> kScreenItemNames = {
    "Display utility: screen", "Display utility: fields", "Cmd window: frame", "Cmd window: interior",
    "Main screen: menu",       "Message stripe",          "Col headings stripe", "Output window",
};

// The display kinds as reports and messages name them.
constexpr std::array<const char*, kKinds> kDisplayKindNames = {"adapter", "single-colour", "multi-colour"};

// 3 x 8 attribute values, indexed by display kind (1..3) and screen item (1..8).
struct AttributeTable {
  std::array<std::array<int16_t, kItems>, kKinds> cells{};

  int16_t& at(int kind, int item) { return cells.at(kind - 1).at(item - 1); }
  int16_t at(int kind, int item) const { return cells.at(kind - 1).at(item - 1); }
  bool operator==(const AttributeTable&) const = default;
};

// The contract between an editor and field entry.
struct FieldVariables {
  int16_t FieldColumn = 0;
  int16_t FieldWidth = 0;
  std::string FieldText;
  double FieldValue = 0;
  bool BadNumber = false;
  // Set by the Esc key alone, so that a typed -27 stays a value.
  bool EndedByEsc = false;
};

// Which file was read, and as it was then: F10 replaces only that file. The
// change time is the system's own, which no user can set back.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct RunState {
  int16_t DisplayKind = kSingleColourMonitor;
  int16_t ColumnOffset = 0;
  bool EditDefault = true;  // true: INSERT, false: REPLACE
  bool StartupFileFound = false;
  // Set by the reader: KORVANE.INI (a link's target) as it was read, and
  // its bytes when it is small enough to keep them all.
  std::optional<FileIdentity> StartupFileRead;
  std::optional<std::string> StartupFileContent;
  // Set by F10: the file it wrote, as a path from the working directory
  // (or from "/") through any symbolic links.
  std::string StartupFileWritten;
  // How messages name the working directory: empty for the current one, or
  // the path the user gave for it (-C DIR, --check DIR/KORVANE.INI) ending
  // in "/", so that among many directories each error says which.
  std::string DirectoryShown;
  AttributeTable DefaultAttributes;
  AttributeTable CurrentAttributes;

  // Belong to the editing screens.
  int16_t SelectedItem = 1;
  FieldVariables field;
};

}  // namespace quelt
