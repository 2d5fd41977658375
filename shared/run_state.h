// The state of one run: the named values the driver creates at start and the
// two attribute tables. Items are 1-based, as the user sees them; use the
// accessors.
// shared/ holds what the screens, the start-up file and the driver all use;
// it sits below them and above console/ and platform/, and uses neither.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "shared/display_kind.h"
#include "shared/edit_mode.h"
#include "shared/item.h"

namespace quelt {

// 3 x 8 attribute values, indexed by display kind and screen item (1..8).
struct AttributeTable {
  std::array<std::array<int16_t, kItems>, kKinds> cells{};

  int16_t& at(DisplayKind kind, int item) { return cells.at(KindIndex(kind)).at(item - 1); }
  int16_t at(DisplayKind kind, int item) const { return cells.at(KindIndex(kind)).at(item - 1); }
  int16_t& at(DisplayKind kind, Item item) { return at(kind, item.number()); }
  int16_t at(DisplayKind kind, Item item) const { return at(kind, item.number()); }
  bool operator==(const AttributeTable&) const = default;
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

// What the bytes of a file read were, without a copy of them: how many,
// and their 128-bit hash (console/byte_hash.h).
struct ContentDigest {
  uint64_t count = 0;
  std::array<uint64_t, 2> hash{};
  bool operator==(const ContentDigest&) const = default;
};

struct RunState {
  DisplayKind displayKind = DisplayKind::kSingleColourMonitor;
  int16_t columnOffset = 0;
  EditMode editMode = EditMode::kInsert;
  bool startupFileFound = false;
  // Set by the reader: KORVANE.INI (a link's target) as it was read, and
  // the digest of the bytes it read (all of them, unless a 1Ah mark ended
  // the reading early).
  std::optional<FileIdentity> startupFileRead;
  std::optional<ContentDigest> startupFileDigest;
  // Set by F10: the file it wrote, as a path from the working directory
  // (or from "/") through any symbolic links.
  std::string startupFileWritten;
  // How messages name the working directory: empty for the current one, or
  // the path the user gave for it (-C DIR, --check DIR/KORVANE.INI) ending
  // in "/", so that among many directories each error says which.
  std::string directoryShown;
  AttributeTable defaultAttributes;
  AttributeTable currentAttributes;
};

}  // namespace quelt
