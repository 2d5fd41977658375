// How many terminal cells a road of keys changes: the same keys run through
// the scripted machine, each presented grid laid into an 80x25 window as the
// terminal back end lays it, and compared cell by cell with the one before.
// This is the least any terminal update could send.
#pragma once

#include <vector>

#include "platform/key_stroke.h"

namespace quelt::bench {

// Cells that differ between successive screens: changes[i] is between the
// screen shown for key wait i and the one before (the first against an
// empty window).
std::vector<int> CellChangesAlong(const std::vector<KeyStroke>& keys);

}  // namespace quelt::bench
