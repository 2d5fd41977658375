// quelt --set --format=json: the answer of one run as one JSON object on one
// line, for configuration management to key on instead of comparing text:
//   {"file":..., "created":..., "changed":..., "changes":[{"item":...,
//    "kind":..., "from":..., "to":...}], "dryRun":..., "error":...}
// and with --diff "diff":{"before":..., "after":...} before "error".
// doc/quelt.1 describes each member.
#pragma once

#include <string>

#include "driver/set_command.h"

namespace quelt {

// The object for `report` of `job`, with its line end; `file` is the
// start-up file as the user named it.
std::string SetJson(const SetJob& job, const SetReport& report, const std::string& file);

}  // namespace quelt
