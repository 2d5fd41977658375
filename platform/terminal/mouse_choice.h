// Whether the program asks the terminal for mouse reports, from what its
// terminfo entry and the environment say about the reports it would send.
#pragma once

#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace quelt {

// What is known of the terminal: its entry's mouse key (kmous), its type,
// whether the program runs inside tmux ($TMUX set), its key table, and
// whether it runs inside GNU screen ($STY set).
struct MouseTerminal {
  std::string_view mouseKey;
  std::string_view type;
  bool insideTmux = false;
  const std::vector<KeySequence>* keys = nullptr;
  bool insideGnuScreen = false;
};

// True when reports are to be asked for (buttons, SGR form asked too): the
// terminal sends the SGR form (its mouse key is the SGR report's start, it
// is tmux, or the program runs inside tmux, which sends that form whatever
// TERM says), or its entry names the older form, which the decoder then
// takes whole. Never where a key of the table is the older report's start
// (ESC [ M, F1 on SCO consoles): a report could not be told from the key.
// Never inside GNU screen either: while a program there has the mouse,
// screen holds a lone Esc until the next key comes, so Esc would not end a
// run; and the only form screen passes on is the older one it asks for.
bool AsksForMouse(const MouseTerminal& terminal);

}  // namespace quelt
