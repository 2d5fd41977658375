// Key sequences from terminfo: which capability is which PC key.
#include "platform/terminal/terminfo_keys.h"

#include <cstdint>

// Last: term.h defines many lower-case macros.
#include <term.h>

namespace quelt {
namespace {

struct Capability {
  const char* name;
  KeyStroke stroke;
};

constexpr KeyStroke Key(uint8_t scanCode) { return {0, scanCode}; }
constexpr KeyStroke FunctionKey(int n) { return Key(scan::FunctionKey(n)); }

// Backspace and Enter come first: where an entry names DEL for another key
// as well, the Backspace key is the one that is pressed all the time.
constexpr Capability kCapabilities[] = {
    {"kbs", {8, scan::kBackspace}}, {"kent", {13, scan::kEnter}},
    {"kf1", FunctionKey(1)},   {"kf2", FunctionKey(2)},   {"kf3", FunctionKey(3)},   {"kf4", FunctionKey(4)},
    {"kf5", FunctionKey(5)},   {"kf6", FunctionKey(6)},   {"kf7", FunctionKey(7)},   {"kf8", FunctionKey(8)},
    {"kf9", FunctionKey(9)},   {"kf10", FunctionKey(10)}, {"kf11", FunctionKey(11)}, {"kf12", FunctionKey(12)},
    {"kcuu1", Key(scan::kUp)},   {"kcud1", Key(scan::kDown)}, {"kcub1", Key(scan::kLeft)},
    {"kcuf1", Key(scan::kRight)}, {"khome", Key(scan::kHome)}, {"kend", Key(scan::kEnd)},
    {"kpp", Key(scan::kPageUp)},  {"knp", Key(scan::kPageDown)}, {"kich1", Key(scan::kInsert)},
    {"kdch1", Key(scan::kDelete)},
};

std::string TigetstrOrEmpty(const char* name) {
  // Older curses headers declare the parameter without const.
  const char* value = tigetstr(const_cast<char*>(name));
  // nullptr: the entry lacks it; (char*)-1: not a string capability.
  if (value == nullptr || reinterpret_cast<intptr_t>(value) == -1) return {};
  return value;
}

}  // namespace

std::vector<KeySequence> TerminfoKeySequences(const std::function<std::string(const char*)>& lookup) {
  std::vector<KeySequence> sequences;
  for (const Capability& capability : kCapabilities) {
    std::string bytes = lookup(capability.name);
    if (!bytes.empty()) sequences.push_back({std::move(bytes), capability.stroke});
  }
  return sequences;
}

std::vector<KeySequence> KeyTableForCurrentTerminal() {
  std::vector<KeySequence> table = TerminfoKeySequences(TigetstrOrEmpty);
  std::vector<KeySequence> builtin = BuiltinKeySequences();
  table.insert(table.end(), builtin.begin(), builtin.end());
  return table;
}

}  // namespace quelt
