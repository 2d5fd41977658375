// The colours of TERM's entry, looked up with setupterm alone.
#include "platform/terminal/type_colours.h"

#include <curses.h>
#include <unistd.h>

#include <cstdlib>

// Last: term.h defines many lower-case macros.
#include <term.h>

namespace quelt {

int TypeColours() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return 0;
  int status = 0;
  // The descriptor is asked for the window's size alone; no terminal is
  // needed.
  if (setupterm(type, STDOUT_FILENO, &status) != OK) return 0;
  const int colours = tigetnum("colors");
  del_curterm(cur_term);
  return colours > 0 ? colours : 0;
}

}  // namespace quelt
