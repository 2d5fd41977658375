// The program on a terminal: the command line, the working directory, the
// check and the set job without a terminal, the terminal back end and the
// run, and what is said on standard output and standard error after the
// terminal is given back. Every line said there may carry bytes from
// outside (a name, a file's text, a link's target, a word of the command
// line, the environment), so each goes out through PrintableText, once.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/printable_text.h"
#include "driver/check_forms.h"
#include "driver/check_path.h"
#include "driver/command_line.h"
#include "driver/get_command.h"
#include "driver/run.h"
#include "driver/set_command.h"
#include "driver/set_json.h"
#include "driver/standard_descriptors.h"
#include "platform/file_system.h"
#include "platform/signal_removals.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/type_colours.h"
#include "startup_file/check.h"
#include "startup_file/common.h"
#include "startup_file/json_report.h"
#include "startup_file/place.h"
#include "startup_file/unified_diff.h"

namespace {

// One line on standard error.
void Complain(std::string_view line) { std::fputs((quelt::PrintableText(line) + "\n").c_str(), stderr); }

// Under --format=json every run answers with one object: a run that fails
// before it has a report of its own gives {"error":{"message":...}}, the
// members of the error that the reports carry.
void SayJsonError(bool json, const std::string& message) {
  if (!json) return;
  const std::string object =
      "{\"error\":{\"message\":" + quelt::JsonString(message) + ",\"address\":null,\"detail\":null}}\n";
  std::fputs(object.c_str(), stdout);
  std::fflush(stdout);
}

int UsageError(const std::string& error, bool json) {
  Complain("quelt: " + error);
  Complain("Try 'quelt --help' for more information.");
  SayJsonError(json, error);
  return 2;
}

// A failure before the action could start (a directory that cannot be
// entered or opened): status 1.
int CannotStart(const std::string& message, bool json) {
  Complain("quelt: " + message);
  SayJsonError(json, message);
  return 1;
}

bool Json(const quelt::Options& options) { return options.form == quelt::Options::Form::kJson; }

int WriteError(int error) {
  Complain(std::string("quelt: write error: ") + std::strerror(error));
  return 1;
}

// Writes the program's own `text` to standard output; a failed write (a
// full disk, a closed pipe) is an error, exit status 1.
int Say(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  return WriteError(errno);
}

// One line on standard output.
int SayLine(std::string_view line) { return Say(quelt::PrintableText(line) + "\n"); }

// Each line of `text` (every one ended by a line end) by `say`, in turn;
// the first non-zero result ends it.
template <typename SayOne>
int EachLine(std::string_view text, SayOne say) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (const int failed = say(text.substr(0, end))) return failed;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return 0;
}

// Whether --check colours its values: asked for, or left to the terminal,
// as ls and grep do (standard output a terminal, NO_COLOR unset or empty,
// TERM set and not dumb).
bool CheckColours(quelt::Options::Colour colour) {
  if (colour != quelt::Options::Colour::kAuto) return colour == quelt::Options::Colour::kAlways;
  const char* noColor = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) == 1 && (noColor == nullptr || *noColor == '\0') && term != nullptr &&
         *term != '\0' && std::string_view(term) != "dumb";
}

// How messages name a path the user gave after -C DIR: from DIR, so that
// in a loop over many directories each error says which.
std::string UnderDirectory(const quelt::Options& options, const std::string& path) {
  if (options.directory.empty() || path.starts_with("/")) return path;
  return options.directory + (options.directory.ends_with('/') ? "" : "/") + path;
}

// One file of --check FILE...: read as check_path.h says, named from -C's
// directory. The status, 0 or 1.
int CheckOne(const quelt::Options& options, const std::string& path, quelt::CheckReport& report) {
  return quelt::CheckPath(path, UnderDirectory(options, path), report);
}

// --check FILE...: each file in turn, in the form asked for. 1 when any
// file would stop a run or cannot be read.
int Check(const quelt::Options& options, quelt::FileSystem*) {
  const std::vector<std::string>& files = options.checkFiles;
  const bool colour = options.form == quelt::Options::Form::kText && CheckColours(options.colour);
  const quelt::ColourDepth depth = quelt::DepthFor(colour ? quelt::TypeColours() : 0, options.ownPalette);
  const std::unique_ptr<quelt::CheckForm> form = quelt::MakeCheckForm(options.form, colour, files.size(), depth);
  int status = 0;
  for (const std::string& file : files) {
    status |= CheckOne(options, file, form->Next());
    if (const int writeError = form->Finish()) return WriteError(writeError);
  }
  return status;
}

// The display kind --set or --get works on: the one asked for, else the
// equipment decision's, which needs a terminal and settles only the
// monochrome display adapter (on a colour adapter the monitor is the user's
// answer). Empty, with the usage error, when the command line must say it.
std::optional<quelt::DisplayKind> SetKind(const quelt::Options& options, std::string& usage,
                                          const std::string& option = "--set", const std::string& verb = "set") {
  if (options.displayKind) return options.displayKind;
  std::string reason;
  const std::optional<bool> monochrome = quelt::TerminalMachine::DecideMonochrome(reason);
  if (!monochrome) {
    usage = option + " needs --display=adapter, single or multi to know which display kind to " + verb + ": " + reason;
    return std::nullopt;
  }
  if (const auto kind = quelt::DecideDisplayKind({}, *monochrome)) return kind;
  usage = option + " on a colour terminal needs the monitor: --display=single (single-colour) or --display=multi "
          "(multi-colour), or --display=adapter";
  return std::nullopt;
}

// Lines for standard error, each after the program's name, as without a
// screen every error line is. Each line of `text` is printable already:
// escaped before it was joined to the next, so that no byte of a name in it
// can split it here.
void ComplainEach(std::string_view text) {
  EachLine(text, [](std::string_view line) {
    std::fputs(("quelt: " + std::string(line) + "\n").c_str(), stderr);
    return 0;
  });
}

// --set and --set --dry-run in the working directory. The display kind is
// needed only for a value that names none; the edit mode alone needs none.
int Set(const quelt::Options& options, quelt::FileSystem* here) {
  std::string usage;
  std::optional<quelt::DisplayKind> kind = options.displayKind;
  if (quelt::NeedsDisplayKind(options) && !(kind = SetKind(options, usage))) return UsageError(usage, Json(options));
  quelt::SetJob job;
  if (usage = quelt::MakeSetJob(options, kind, job); !usage.empty()) return UsageError(usage, Json(options));
  const quelt::SetReport report = quelt::RunSetJob(*here, quelt::SystemClock(), job);
  ComplainEach(report.error);
  // The JSON answer is ASCII already: its strings escape every other byte.
  if (Json(options)) {
    const int said = Say(quelt::SetJson(job, report, job.directoryShown + quelt::kStartupFileName));
    return report.status != 0 ? report.status : said;
  }
  int said = EachLine(report.text, SayLine);
  if (said == 0 && options.diff && report.changed) {
    // As git and patch -p1 name a file: a new one comes from /dev/null.
    const std::string from = report.created ? "/dev/null" : std::string("a/") + quelt::kStartupFileName;
    said = EachLine(quelt::UnifiedDiff(report.before, report.after, from, std::string("b/") + quelt::kStartupFileName),
                    SayLine);
  }
  return report.status != 0 ? report.status : said;
}

// --get ITEM... and --list, of KORVANE.INI or the file --file names: the
// kind is needed only for an element's value.
int Get(const quelt::Options& options, quelt::FileSystem* here) {
  quelt::GetJob job;
  bool values = false;
  for (const quelt::GetItem& item : options.gets) values = values || item != quelt::kGetEditMode;
  if (values) {
    std::string usage;
    const std::optional<quelt::DisplayKind> kind = SetKind(options, usage, "--get", "read");
    if (!kind) return UsageError(usage, false);
    job.kind = *kind;
  }
  job.items = options.gets;
  job.list = options.list;
  job.directoryShown = options.directory.empty() || options.directory.ends_with('/') ? options.directory
                                                                                      : options.directory + "/";
  const quelt::GetReport report =
      options.file.empty() ? quelt::RunGetJob(*here, quelt::SystemClock(), job)
                           : quelt::RunGetJobOn(options.file, UnderDirectory(options, options.file), job);
  ComplainEach(report.error);
  const int said = EachLine(report.text, SayLine);
  return report.status != 0 ? report.status : said;
}

std::string CurrentDirectory() {
  std::string path(4096, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return ".";
  path.resize(std::strlen(path.c_str()));
  return path;
}

// The screen.
int Edit(const quelt::Options& options, quelt::FileSystem* here) {
  quelt::TerminalOptions terminalOptions;
  // A display kind asked for by name overrides NO_COLOR; the colour
  // adapter's kinds need a terminal with colours.
  terminalOptions.honourNoColor = !options.displayKind;
  terminalOptions.needColours = options.displayKind && *options.displayKind != quelt::DisplayKind::kMonochromeAdapter;
  terminalOptions.monochromeAdapter = options.displayKind == quelt::DisplayKind::kMonochromeAdapter;
  terminalOptions.mouse = options.mouse;
  terminalOptions.ownPalette = options.ownPalette;
  std::string error;
  auto terminal = quelt::TerminalMachine::Open(error, terminalOptions);
  if (!terminal) {
    Complain("quelt: " + error);
    return 1;
  }
  const quelt::RunOutcome outcome = quelt::RunProgram(*terminal, *here, {options.displayKind});
  terminal->Restore();
  if (outcome.error) {
    Complain(outcome.error->Line());
    if (!outcome.error->detail.empty()) Complain(outcome.error->detail);
  }
  if (outcome.written) {
    std::string directory = CurrentDirectory();
    if (directory.back() != '/') directory += '/';
    // Through a link, the file replaced is the link's target; its path comes
    // from link texts.
    const std::string& file = outcome.writtenFile.empty() ? quelt::kStartupFileName : outcome.writtenFile;
    std::string line = "quelt: wrote " + quelt::PathFrom(directory, file);
    if (file != quelt::kStartupFileName) line += " through the link " + directory + quelt::kStartupFileName;
    if (const int failed = SayLine(line)) return failed;
  }
  return outcome.status;
}

int Help(const quelt::Options&, quelt::FileSystem*) { return Say(quelt::kHelpText); }

int Version(const quelt::Options&, quelt::FileSystem*) { return Say(std::string("quelt ") + QUELT_VERSION + "\n"); }

// What an action needs before its handler runs.
struct ActionRow {
  quelt::Options::Action action;
  bool entersDirectory;  // -C DIR is entered first, reached as the start-up file is
  bool worksHere;        // the working directory is opened as the handler's file system
  bool removesWhatItMade;  // a signal that ends the program takes the files it made away with it
  int (*handler)(const quelt::Options& options, quelt::FileSystem* here);  // here: null unless worksHere
};

// One row per action. --check opens each file's own directory; a dry run
// makes nothing a signal would leave.
constexpr ActionRow kActions[] = {
    {quelt::Options::Action::kHelp, false, false, false, Help},
    {quelt::Options::Action::kVersion, false, false, false, Version},
    {quelt::Options::Action::kCheck, true, false, false, Check},
    {quelt::Options::Action::kSet, true, true, true, Set},
    {quelt::Options::Action::kDryRun, true, true, false, Set},
    {quelt::Options::Action::kGet, true, true, false, Get},
    {quelt::Options::Action::kRun, true, true, true, Edit},
};

// Every signal that ends the program by default takes away the files the
// action made (an unfinished KORVANE.XNI, the lock file), the screen's and
// --set's alike, and then ends it; the screen adds the terminal's give-back
// to the same handlers when it opens.
void EndingsRemoveWhatWasMade() {
  quelt::terminal_signals::SetCleanup(quelt::RemoveRegisteredFilesNow);
  quelt::terminal_signals::InstallEndings();
}

// The row's needs, in order, then its handler.
int RunAction(const ActionRow& row, const quelt::Options& options) {
  if (row.entersDirectory && !options.directory.empty()) {
    if (const std::string refused = quelt::EnterDirectory(options.directory); !refused.empty()) {
      return CannotStart("cannot change to directory '" + options.directory + "': " + refused, Json(options));
    }
  }
  std::optional<quelt::PosixFileSystem> here;
  if (row.worksHere) {
    if (const int error = here.emplace().OpenError(); error != 0) {
      return CannotStart(std::string("cannot work in the current directory: ") + std::strerror(error), Json(options));
    }
  }
  if (row.removesWhatItMade) EndingsRemoveWhatWasMade();
  return row.handler(options, here ? &*here : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no file may take a closed standard descriptor.
  if (!quelt::OpenClosedStandardDescriptors()) {
    Complain("quelt: a standard descriptor (0, 1 or 2) is closed and /dev/null cannot be opened in its place");
    return 1;
  }
  // The locale tells which characters of names and texts are printable,
  // and the curses back end what the terminal takes.
  std::setlocale(LC_ALL, "");
  const quelt::ParsedCommandLine parsed = quelt::ParseCommandLine(argc, argv);
  if (!parsed.error.empty()) return UsageError(parsed.error, parsed.json);
  for (const ActionRow& row : kActions) {
    if (row.action == parsed.options.action) return RunAction(row, parsed.options);
  }
  return UsageError("no action", parsed.json);
}
