// Syntax check for a number typed into an attribute field.
#pragma once

#include <optional>
#include <string_view>

namespace quelt {

// The number `text` stands for when it is a well-formed decimal number of
// bounded size, between blanks; 0 for blanks alone. Empty when the check
// rejects it.
std::optional<double> NumberSyntaxCheck(std::string_view text);

}  // namespace quelt
