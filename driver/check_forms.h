// The forms of quelt --check's answer: text, brief, JSON or quiet, each one
// object that reports the files checked in turn.
#pragma once

#include <cstddef>
#include <memory>

#include "driver/command_line.h"
#include "platform/pc_palette.h"
#include "startup_file/check.h"

namespace quelt {

class CheckForm {
 public:
  virtual ~CheckForm() = default;
  // The report for the next file.
  virtual CheckReport& Next() = 0;
  // After each file: its report flushed; the errno of the first failed
  // write of the answer, or 0.
  virtual int Finish() = 0;
};

// The form `form` on standard output and standard error for `files` files;
// `colour`: the text form shows each value in its own colours, the PC
// colours as `depth` has them.
std::unique_ptr<CheckForm> MakeCheckForm(Options::Form form, bool colour, size_t files,
                                         ColourDepth depth = ColourDepth::kSixteen);

}  // namespace quelt
