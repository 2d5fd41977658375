// The program on a terminal: the command line, the working directory, the
// check and the set job without a terminal, the terminal back end and the
// run, and what is said on standard output and standard error after the
// terminal is given back. Every line said there may carry bytes from
// outside (a name, a file's text, a link's target, a word of the command
// line, the environment), so each goes out through PrintableText, once.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/printable_text.h"
#include "driver/command_line.h"
#include "driver/get_command.h"
#include "driver/run.h"
#include "driver/set_command.h"
#include "driver/set_json.h"
#include "platform/file_system.h"
#include "platform/signal_removals.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/type_colours.h"
#include "startup_file/brief_report.h"
#include "startup_file/check.h"
#include "startup_file/common.h"
#include "startup_file/json_report.h"
#include "startup_file/place.h"
#include "startup_file/text_report.h"

namespace {

// One line on standard error.
void Complain(std::string_view line) { std::fputs((quelt::PrintableText(line) + "\n").c_str(), stderr); }

int UsageError(const std::string& error) {
  Complain("quelt: " + error);
  Complain("Try 'quelt --help' for more information.");
  return 2;
}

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

// One file of --check FILE...: the directory part of FILE becomes the file
// system's, the rest is the name the reader opens; "-" and /dev/stdin are
// standard input, read as it is given. The status, 0 or 1.
int CheckOne(const quelt::Options& options, const std::string& path, quelt::CheckReport& report) {
  if (path == "-" || path == "/dev/stdin") {
    quelt::PosixFileSystem here;
    return quelt::CheckInput(here, STDIN_FILENO, path == "-" ? "standard input" : path, report);
  }
  const std::string shown = UnderDirectory(options, path);
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  quelt::PosixFileSystem fileSystem(directory.c_str());
  if (fileSystem.OpenError() != 0) {
    report.Begin(shown);
    report.DirectoryRefused(shown, fileSystem.OpenError());
    return 1;
  }
  return quelt::CheckStartupFile(fileSystem, name, shown, report);
}

// --check FILE...: each file in turn; as text, several reports are parted
// by an empty line and each opens with its file's name. 1 when any file
// would stop a run or cannot be read.
int Check(const quelt::Options& options) {
  const std::vector<std::string>& files = options.checkFiles;
  int status = 0;
  int writeError = 0;
  if (options.quiet) {
    quelt::SilentCheckReport report;
    for (const std::string& file : files) status |= CheckOne(options, file, report);
  } else if (options.brief) {
    quelt::StreamReportSink sink(stdout, stderr);
    quelt::BriefCheckReport report(sink);
    for (const std::string& file : files) {
      status |= CheckOne(options, file, report);
      if ((writeError = sink.Finish()) != 0) break;
    }
  } else if (options.format == quelt::Options::Format::kJson) {
    quelt::JsonCheckReport report(stdout, stderr);
    for (const std::string& file : files) {
      status |= CheckOne(options, file, report);
      if ((writeError = report.Finish()) != 0) break;
    }
  } else {
    const bool colour = CheckColours(options.colour);
    const quelt::ColourDepth depth = quelt::DepthFor(colour ? quelt::TypeColours() : 0, options.ownPalette);
    quelt::StreamReportSink sink(stdout, stderr, colour, depth);
    for (size_t index = 0; index < files.size(); ++index) {
      if (index > 0) sink.Out("");
      quelt::TextCheckReport report(sink, files.size() > 1);
      status |= CheckOne(options, files[index], report);
      if ((writeError = sink.Finish()) != 0) break;
    }
  }
  if (writeError != 0) return WriteError(writeError);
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
// screen every error line is.
void ComplainEach(std::string_view text) {
  EachLine(text, [](std::string_view line) {
    Complain("quelt: " + std::string(line));
    return 0;
  });
}

// A signal that ends a --set in the middle of its write takes the
// unfinished KORVANE.XNI and the lock file away, as in a run, then ends the
// program as the signal would have.
void EndBySignal(int signal) {
  quelt::RemoveRegisteredFilesNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

int Set(const quelt::Options& options) {
  std::string usage;
  const std::optional<quelt::DisplayKind> kind = SetKind(options, usage);
  if (!kind) return UsageError(usage);
  quelt::SetJob job;
  if (usage = quelt::MakeSetJob(options, *kind, job); !usage.empty()) return UsageError(usage);
  quelt::PosixFileSystem fileSystem;
  if (fileSystem.OpenError() != 0) {
    Complain(std::string("quelt: cannot work in the current directory: ") + std::strerror(fileSystem.OpenError()));
    return 1;
  }
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) std::signal(signal, EndBySignal);
  // A file size limit makes the write fail with EFBIG ("Disk full"), as in a run.
  std::signal(SIGXFSZ, SIG_IGN);
  const quelt::SetReport report = quelt::RunSetJob(fileSystem, quelt::SystemClock(), job);
  ComplainEach(report.error);
  // The JSON answer is ASCII already: its strings escape every other byte.
  const int said = options.format == quelt::Options::Format::kJson
                       ? Say(quelt::SetJson(job, report, job.directoryShown + quelt::kStartupFileName))
                       : EachLine(report.text, SayLine);
  return report.status != 0 ? report.status : said;
}

// --get ITEM...: the kind is needed only for an element's value.
int Get(const quelt::Options& options) {
  quelt::GetJob job;
  bool values = false;
  for (const int item : options.gets) values = values || item != quelt::kGetEditMode;
  if (values) {
    std::string usage;
    const std::optional<quelt::DisplayKind> kind = SetKind(options, usage, "--get", "read");
    if (!kind) return UsageError(usage);
    job.kind = *kind;
  }
  job.items = options.gets;
  job.directoryShown = options.directory.empty() || options.directory.ends_with('/') ? options.directory
                                                                                      : options.directory + "/";
  quelt::PosixFileSystem fileSystem;
  if (fileSystem.OpenError() != 0) {
    Complain(std::string("quelt: cannot work in the current directory: ") + std::strerror(fileSystem.OpenError()));
    return 1;
  }
  const quelt::GetReport report = quelt::RunGetJob(fileSystem, quelt::SystemClock(), job);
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

int Edit(const quelt::Options& options) {
  quelt::PosixFileSystem fileSystem;
  if (fileSystem.OpenError() != 0) {
    Complain(std::string("quelt: cannot work in the current directory: ") + std::strerror(fileSystem.OpenError()));
    return 1;
  }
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
  // A signal during F10's write takes the unfinished KORVANE.XNI away with it.
  quelt::TerminalMachine::SetSignalCleanup(quelt::RemoveRegisteredFilesNow);
  const quelt::RunOutcome outcome = quelt::RunProgram(*terminal, fileSystem, {options.displayKind});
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

}  // namespace

int main(int argc, char** argv) {
  // The locale tells which characters of names and texts are printable,
  // and the curses back end what the terminal takes.
  std::setlocale(LC_ALL, "");
  const quelt::ParsedCommandLine parsed = quelt::ParseCommandLine(argc, argv);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const quelt::Options& options = parsed.options;
  switch (options.action) {
    case quelt::Options::Action::kHelp:
      return Say(quelt::kHelpText);
    case quelt::Options::Action::kVersion:
      return Say(std::string("quelt ") + QUELT_VERSION + "\n");
    default:
      break;
  }
  // Reached as the start-up file is: no link on the way that the link rule refuses.
  if (!options.directory.empty()) {
    if (const std::string refused = quelt::EnterDirectory(options.directory); !refused.empty()) {
      Complain("quelt: cannot change to directory '" + options.directory + "': " + refused);
      return 1;
    }
  }
  if (options.action == quelt::Options::Action::kCheck) return Check(options);
  if (options.action == quelt::Options::Action::kSet) return Set(options);
  if (options.action == quelt::Options::Action::kGet) return Get(options);
  return Edit(options);
}
