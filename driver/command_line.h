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
  int item = 0;  // 1..8
  std::string value;
};

struct Options {
  enum class Action { kRun, kCheck, kSet, kGet, kHelp, kVersion };
  enum class Format { kText, kJson };
  enum class Colour { kAuto, kAlways, kNever };
  Action action = Action::kRun;
  std::vector<std::string> checkFiles;    // --check [FILE]...: KORVANE.INI when none is named
  Format format = Format::kText;          // --format, with --check or --set
  bool brief = false;                     // --brief, with --check: one line a file
  bool quiet = false;                     // -q, with --check: the exit status alone
  std::vector<int> gets;                  // --get, in the order given: 1..8, kGetEditMode, kGetAll
  Colour colour = Colour::kAuto;          // --color, with --check
  std::string directory;                  // -C DIR: work there
  std::optional<DisplayKind> displayKind; // --display: no equipment decision, no question
  bool mouse = true;                      // --no-mouse turns it off
  bool ownPalette = false;                // --palette=terminal, else QUELT_PALETTE=terminal
  std::vector<Setting> settings;          // --set, in the order given
  std::optional<EditMode> editMode;       // --edit-mode
  bool dryRun = false;                    // --dry-run
};

struct ParsedCommandLine {
  Options options;
  std::string error;  // a usage error, without the program's name; empty when none
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

// The --help text.
extern const char* const kHelpText;

}  // namespace quelt
