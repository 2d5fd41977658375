// A string capability of the terminfo entry loaded (by setupterm or newterm).
#pragma once

#include <string>

namespace quelt {

// The capability as the entry has it, padding included; "" where the entry
// lacks it or it is not a string capability.
std::string TerminfoString(const char* name);

}  // namespace quelt
