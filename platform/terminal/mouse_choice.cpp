// The choice of mouse reports: the form the terminal answers in must be one
// the decoder takes whole, so that no report's bytes can pass for typed keys.
#include "platform/terminal/mouse_choice.h"

#include <algorithm>

namespace quelt {

namespace {

constexpr std::string_view kSgrReportStart = "\x1b[<";
constexpr std::string_view kOlderReportStart = "\x1b[M";

}  // namespace

bool AsksForMouse(const MouseTerminal& terminal) {
  if (terminal.insideGnuScreen) return false;
  if (terminal.keys != nullptr &&
      std::any_of(terminal.keys->begin(), terminal.keys->end(),
                  [](const KeySequence& key) { return key.bytes == kOlderReportStart; })) {
    return false;
  }
  return terminal.insideTmux || terminal.type.starts_with("tmux") || terminal.mouseKey == kSgrReportStart ||
         terminal.mouseKey == kOlderReportStart;
}

}  // namespace quelt
