// A string capability of the terminfo entry loaded, as tigetstr gives it,
// with tigetstr's two answers for "none" (absent, not a string) as "".
#include "platform/terminal/terminfo_string.h"

// Last: term.h defines many lower-case macros.
#include <term.h>

namespace quelt {

std::string TerminfoString(const char* name) {
  // Older curses headers declare the parameter without const.
  const char* value = tigetstr(const_cast<char*>(name));
  // nullptr: the entry lacks it; (char*)-1: not a string capability.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

}  // namespace quelt
