// The terminal type, read from its terminfo entry with setupterm alone
// before anything is written: colours, the mouse, the key sequences and the
// give-back strings, or the one-line refusal where the type cannot serve.
#include "platform/terminal/terminal_type.h"

#include <curses.h>

#include <cstdlib>

#include "platform/terminal/mouse_choice.h"
#include "platform/terminal/terminfo_keys.h"
#include "platform/terminal/terminfo_string.h"

// Last: term.h defines many lower-case macros.
#include <term.h>

namespace quelt {

namespace {

// An environment variable counts when set and not empty.
bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// The capabilities the give-back bytes are made of.
GiveBackCapabilities GiveBackCapabilitiesOfTerminal() {
  // Matched by position, so the order here must follow that of GiveBackCapabilities.
  return {TerminfoString("sgr0"), TerminfoString("op"),    TerminfoString("csr"),  TerminfoString("cup"),
          TerminfoString("el"),   TerminfoString("cnorm"), TerminfoString("rmkx"), TerminfoString("rmcup")};
}

}  // namespace

std::optional<TerminalType> CheckTerminalType(int tty, const TerminalOptions& options, std::string& error) {
  const char* type = std::getenv("TERM");
  if (type == nullptr) {
    error = "TERM is not set; set it to the type of your terminal";
    return std::nullopt;
  }
  if (*type == '\0') {
    error = "TERM is set but empty; set it to the type of your terminal, such as xterm-256color";
    return std::nullopt;
  }
  int status = 0;
  if (setupterm(type, tty, &status) != OK) {
    // setupterm's status 1: the entry is found, but for a printing terminal.
    const std::string name(type);
    error = status == 1 ? "terminal type '" + name + "' is a printing terminal and cannot move the cursor; QUELT needs a full-screen terminal"
                        : "unknown terminal type '" + name + "'";
    return std::nullopt;
  }
  TerminalType found;
  const bool addressable = !TerminfoString("cup").empty();
  const int colours = tigetnum("colors");
  found.monochrome =
      options.monochromeAdapter || colours < 8 || (options.honourNoColor && Set(std::getenv("NO_COLOR")));
  found.giveBack = GiveBackCapabilitiesOfTerminal();
  found.keys = KeyTableForCurrentTerminal();
  const std::string mouseKey = TerminfoString("kmous");
  found.mouse = options.mouse && AsksForMouse({mouseKey, type, Set(std::getenv("TMUX")), &found.keys, Set(std::getenv("STY"))});
  del_curterm(cur_term);
  if (!addressable) {
    error = "terminal type '" + std::string(type) + "' cannot move the cursor; QUELT needs a full-screen terminal";
    return std::nullopt;
  }
  if (options.needColours && colours < 8) {
    error = "terminal type '" + std::string(type) + "' cannot show colours; that display kind needs them";
    return std::nullopt;
  }
  return found;
}

}  // namespace quelt
