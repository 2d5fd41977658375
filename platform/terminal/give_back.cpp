// The give-back bytes: curses' ending written out, in the order it sends it,
// with the scroll region reset first (setting it moves the cursor home).
#include "platform/terminal/give_back.h"

// Last: term.h defines many lower-case macros.
#include <term.h>

namespace quelt {

namespace {

// A capability with two numeric parameters, expanded.
std::string WithParameters(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  const char* expanded = tiparm(capability.c_str(), first, second);
  return expanded == nullptr ? std::string() : WithoutPadding(expanded);
}

// The scroll region over all `rows` rows of the window.
std::string WholeScrollRegion(const GiveBackCapabilities& caps, int rows) {
  if (rows < 1) return {};
  return WithParameters(caps.csr, 0, rows - 1);
}

}  // namespace

std::string WithoutPadding(const std::string& capability) {
  std::string text;
  for (size_t i = 0; i < capability.size(); ++i) {
    if (capability.compare(i, 2, "$<") == 0) {
      const size_t end = capability.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    text += capability[i];
  }
  return text;
}

std::string GiveBackBytes(const GiveBackCapabilities& caps, int rows, bool mouse) {
  std::string bytes = mouse ? kMouseReportsOff : "";
  bytes += WithoutPadding(caps.sgr0) + WithoutPadding(caps.op);
  bytes += WholeScrollRegion(caps, rows);
  if (rows >= 1) bytes += WithParameters(caps.cup, rows - 1, 0) + WithoutPadding(caps.el);
  return bytes + WithoutPadding(caps.cnorm) + WithoutPadding(caps.rmkx) + WithoutPadding(caps.rmcup);
}

}  // namespace quelt
