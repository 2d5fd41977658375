// Today's date as the start-up file's header line carries it.
#pragma once

#include <string>

#include "platform/clock.h"

namespace quelt {

// "MM-DD-YYYY"
std::string TodayDate(const Clock& clock);

}  // namespace quelt
