// The program's command line: what a run was asked to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quelt {

struct Options {
  enum class Action { kRun, kCheck, kHelp, kVersion };
  Action action = Action::kRun;
  std::string checkFile = "KORVANE.INI";  // --check [FILE]
  std::string directory;                  // -C DIR: work there
  std::optional<int16_t> displayKind;     // --display: no equipment decision, no question
  bool mouse = true;                      // --no-mouse turns it off
};

struct ParsedCommandLine {
  Options options;
  std::string error;  // a usage error, without the program's name; empty when none
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

// The --help text.
extern const char* const kHelpText;

}  // namespace quelt
