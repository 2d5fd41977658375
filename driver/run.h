// One run of the program: its state and the services it works through.
// Every procedure of the program takes the run by reference, so a whole run
// can be driven from a test with the scripted machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/error_stop.h"
#include "console/file_services.h"
#include "console/text_console.h"
#include "shared/run_state.h"
#include "platform/file_system.h"
#include "platform/machine.h"
#include "startup_file/place.h"

namespace quelt {

// What the command line chose for a run.
struct RunSettings {
  // Set: this display kind, without the equipment decision and the question.
  std::optional<DisplayKind> displayKind;
};

struct Run {
  Run(Machine& machine, FileSystem& fileSystem, RunSettings settings = {})
      : console(machine), files(fileSystem, machine), settings(settings) {}

  TextConsole console;
  FileServices files;
  RunSettings settings;
  RunState state;
};

// How a run ended.
struct RunOutcome {
  int status = 0;                  // 0 normal end, 1 error stop
  bool written = false;            // F10 put the new start-up file in place (also with an error stop after that)
  std::optional<ErrorStop> error;  // set by the error stop
  std::string writtenFile;         // F10: the file written (RunState::startupFileWritten)
};

// The start-up file as a run reads it before any editor: whether there is
// one, then its values over the built-in ones already in state, through a
// link only where F10 would write through it. quelt --set reads this way too.
void ReadStartupFileAtStart(FileServices& files, RunState& state);
// The same, keeping the file it opened (none when there is no file), still
// open, with where it was found, for a write that is to go where the
// reading was and a diff from the bytes read (quelt --set).
void ReadStartupFileAtStart(FileServices& files, RunState& state, std::optional<OpenedStartupFile>& opened);

// The program's entry: the start-up sequence, then the editor that suits the
// display, until Esc, F10 or an error stop.
RunOutcome RunProgram(Machine& machine, FileSystem& fileSystem, RunSettings settings = {});
// The same over a run built by the caller, whose state a test can inspect.
RunOutcome RunProgram(Run& run);

}  // namespace quelt
