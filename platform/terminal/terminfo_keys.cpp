// Key sequences from terminfo: which capability is which PC key.
#include "platform/terminal/terminfo_keys.h"

#include "platform/terminal/terminfo_string.h"

namespace quelt {
namespace {

// The terminfo capability that names a key's sequence.
struct KeyCapability {
  const char* name;
  KeyStroke stroke;
};

// Backspace and Enter come first: where an entry names DEL for another key
// as well, the Backspace key is the one that is pressed all the time.
constexpr KeyCapability kKeyCapabilities[] = {
    {"kbs", keys::Backspace}, {"kent", keys::Enter},
    {"kf1", keys::F(1)},      {"kf2", keys::F(2)},    {"kf3", keys::F(3)},    {"kf4", keys::F(4)},
    {"kf5", keys::F(5)},      {"kf6", keys::F(6)},    {"kf7", keys::F(7)},    {"kf8", keys::F(8)},
    {"kf9", keys::F(9)},      {"kf10", keys::F(10)},  {"kf11", keys::F(11)},  {"kf12", keys::F(12)},
    {"kcuu1", keys::Up},      {"kcud1", keys::Down},  {"kcub1", keys::Left},  {"kcuf1", keys::Right},
    {"khome", keys::Home},    {"kend", keys::End},    {"kpp", keys::PageUp},  {"knp", keys::PageDown},
    {"kich1", keys::Insert},  {"kdch1", keys::Delete},
};

}  // namespace

std::vector<KeySequence> TerminfoKeySequences(const std::function<std::string(const char*)>& lookup) {
  std::vector<KeySequence> sequences;
  for (const KeyCapability& capability : kKeyCapabilities) {
    std::string bytes = lookup(capability.name);
    if (!bytes.empty()) sequences.push_back({std::move(bytes), capability.stroke});
  }
  return sequences;
}

std::vector<KeySequence> KeyTableForCurrentTerminal() {
  std::vector<KeySequence> table = TerminfoKeySequences(TerminfoString);
  std::vector<KeySequence> builtin = BuiltinKeySequences();
  table.insert(table.end(), builtin.begin(), builtin.end());
  return table;
}

}  // namespace quelt
