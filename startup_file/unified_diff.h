// The start-up file before and after a change as a unified diff, the form
// diff -u, git and patch read: a file of a few lines needs no library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelt {

// The lines of a start-up file's bytes as the reader ends them: up to the
// first 1Ah byte, each ended by CR LF, a CR alone or an LF alone; a last
// line without an end counts too. A line is kept whole (NULs and all), as
// the file holds it.
std::vector<std::string> StartupFileLines(std::string_view bytes);

// The unified diff from `before` to `after`, three lines of context, under
// the headers "--- FROM" and "+++ TO"; each line of it ends with "\n".
// Empty when the two are the same. The lines are given as they are: the
// caller makes them printable. Memory stays in proportion to the shorter
// side (Hirschberg's division of the longest common subsequence).
std::string UnifiedDiff(const std::vector<std::string>& before, const std::vector<std::string>& after,
                        std::string_view from, std::string_view to);

}  // namespace quelt
