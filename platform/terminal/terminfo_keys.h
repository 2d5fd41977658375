// Key sequences named by the terminal's terminfo entry, and the full key
// table for the current terminal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace quelt {

// The sequences of kf1..kf12, kcuu1, kcud1, kcub1, kcuf1, khome, kend, kpp,
// knp, kich1, kdch1, kent and kbs as lookup(capname) gives them; lookup
// returns an empty string for a capability the entry lacks.
std::vector<KeySequence> TerminfoKeySequences(const std::function<std::string(const char*)>& lookup);

// Terminfo sequences first, so they win where they disagree with the
// built-in ones, then the built-in ones. Call after setupterm or newterm.
std::vector<KeySequence> KeyTableForCurrentTerminal();

}  // namespace quelt
