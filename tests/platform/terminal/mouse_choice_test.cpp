// When the program asks for mouse reports: the forms the decoder takes
// whole, and never where the older report's start is a key.
#include "platform/terminal/mouse_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminfo_keys.h"

namespace quelt {
namespace {

// The key table a terminal whose entry names these function keys gets.
std::vector<KeySequence> Keys(const std::string& f1) {
  return TerminfoKeySequences([&](const char* name) { return std::string(name) == "kf1" ? f1 : std::string(); });
}

TEST(MouseChoiceTest, ReportFormsTheDecoderTakesWhole) {
  const std::vector<KeySequence> xtermKeys = Keys("\x1bOP");
  const std::vector<KeySequence> scoKeys = Keys("\x1b[M");
  struct Case {
    const char* name;
    MouseTerminal terminal;
    bool asks;
  };
  const Case cases[] = {
      {"xterm: SGR mouse key", {"\x1b[<", "xterm-256color", false, &xtermKeys}, true},
      {"urxvt: older form", {"\x1b[M", "rxvt-unicode-256color", false, &xtermKeys}, true},
      {"screen entry outside GNU screen: older form", {"\x1b[M", "screen-256color", false, &xtermKeys}, true},
      {"tmux by its type", {"\x1b[M", "tmux-256color", false, &xtermKeys}, true},
      {"inside tmux, any type", {"", "vt100", true, &xtermKeys}, true},
      {"no mouse key", {"", "vt100", false, &xtermKeys}, false},
      {"another mouse key", {"\x1b[<0", "odd", false, &xtermKeys}, false},
      {"no key table given", {"\x1b[M", "screen", false, nullptr}, true},
      {"SCO F1 is the older report's start", {"\x1b[M", "scoansi", false, &scoKeys}, false},
      {"SCO F1 inside tmux", {"\x1b[<", "xterm-sco", true, &scoKeys}, false},
      // GNU screen holds a lone Esc while it reports clicks.
      {"inside GNU screen", {"\x1b[M", "screen-256color", false, &xtermKeys, true}, false},
      {"inside GNU screen, any type", {"\x1b[<", "xterm-256color", false, &xtermKeys, true}, false},
      {"GNU screen inside tmux", {"\x1b[M", "screen", true, &xtermKeys, true}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(AsksForMouse(c.terminal), c.asks) << c.name;
}

}  // namespace
}  // namespace quelt
