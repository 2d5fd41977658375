// The colours the terminal type in TERM offers, for output that colours
// text without taking the terminal (quelt --check --color).
#pragma once

namespace quelt {

// The entry's colors number; 0 where TERM is unset, unknown or has none.
// Nothing is written and the entry is unloaded again.
int TypeColours();

}  // namespace quelt
