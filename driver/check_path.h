// A start-up file named on the command line (--check FILE, --file=FILE),
// read as --check reads it: "-" and /dev/stdin are standard input; a pipe
// behind /dev/fd/N or /proc/self/fd/N (bash's <(...)) is read as standard
// input is, under the same bounds; any other path is a directory, found
// and opened as a run finds its start-up file (the link rule included),
// and a name in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/error_stop.h"
#include "shared/run_state.h"
#include "startup_file/check.h"

namespace quelt {

// The descriptor N when `path` is /dev/fd/N or /proc/self/fd/N and N is an
// open pipe or socket of this process; empty for anything else (a file
// behind such a path goes by its name, under the link rule).
std::optional<int> PipeBehind(std::string_view path);

// Reads `path` for `report`; `shown` is how messages name it. 0 the file
// reads, 1 it would stop a run or cannot be read.
int CheckPath(const std::string& path, const std::string& shown, CheckReport& report);

// A report that keeps what a run would start with, or why it could not.
class StateReport : public SilentCheckReport {
 public:
  void Table(const RunState& state) override { state_ = state; }
  void Stopped(const ErrorStop& stop) override;
  void DirectoryRefused(std::string_view shown, int error) override;
  const std::optional<RunState>& state() const { return state_; }
  const std::optional<ErrorStop>& stop() const { return stop_; }
  // The error lines, each ended by "\n", as a run's error stop gives them,
  // each made printable already.
  const std::string& error() const { return error_; }

 private:
  std::optional<RunState> state_;
  std::optional<ErrorStop> stop_;
  std::string error_;
};

}  // namespace quelt
