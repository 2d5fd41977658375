// The program's command line: what a run was asked to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/run_state.h"

namespace quelt {

// One --set ITEM=VALUE: the item it names, and the value's text, judged
// once the display kind is known.
struct Setting {
  Item item{1};
  std::string value;
  std::optional<DisplayKind> kind;  // KIND.ITEM=VALUE: the kind the argument names
};

// What one --get names: an item's value, the edit mode, or every item's.
struct GetItem {
  enum class What : uint8_t { kItem, kEditMode, kAll };
  What what = What::kItem;
  std::optional<Item> item;  // kItem's
  constexpr bool operator==(const GetItem&) const = default;
};
constexpr GetItem kGetEditMode{GetItem::What::kEditMode, std::nullopt};
constexpr GetItem kGetAll{GetItem::What::kAll, std::nullopt};
constexpr GetItem GetOf(Item item) { return {GetItem::What::kItem, item}; }

struct Options {
  enum class Action { kRun, kCheck, kSet, kDryRun, kGet, kHelp, kVersion };
  // The form of the answer, one of them: --check takes each, --set text or
  // JSON.
  enum class Form { kText, kBrief, kJson, kQuiet };
  enum class Colour { kAuto, kAlways, kNever };
  Action action = Action::kRun;
  std::vector<std::string> checkFiles;    // --check [FILE]...: KORVANE.INI when none is named
  Form form = Form::kText;                // --format=text|json; with --check also --brief (one line a
                                          // file) or -q (the exit status alone)
  std::vector<GetItem> gets;              // --get, in the order given
  bool list = false;                      // --list: every value of every kind and the edit mode
  std::string file;                       // --file, with --get or --list: the file read ("-" standard input)
  Colour colour = Colour::kAuto;          // --color, with --check's text form
  std::string directory;                  // -C DIR: work there
  std::optional<DisplayKind> displayKind; // --display: no equipment decision, no question
  bool mouse = true;                      // --no-mouse turns it off
  bool ownPalette = false;                // --palette=terminal, else QUELT_PALETTE=terminal
  std::vector<Setting> settings;          // --set, in the order given
  std::optional<EditMode> editMode;       // --edit-mode
  bool dryRun = false;                    // --dry-run: the action kDryRun
  bool diff = false;                      // --diff, with --set: the file's unified diff
};

struct ParsedCommandLine {
  Options options;
  std::string error;  // a usage error, without the program's name; empty when none
  bool json = false;  // --format=json was asked for, seen also when a usage error stopped the reading
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

// The --help text.
extern const char* const kHelpText;

}  // namespace quelt
