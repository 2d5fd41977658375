// The program on a terminal: the command line, the working directory, the
// check and the set job without a terminal, the terminal back end and the
// run, and what is said on standard output and standard error after the
// terminal is given back.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/command_line.h"
#include "driver/run.h"
#include "driver/set_command.h"
#include "driver/startup_file.h"
#include "driver/startup_file_check.h"
#include "driver/startup_file_place.h"
#include "driver/startup_file_replace.h"
#include "platform/file_system.h"
#include "platform/terminal/terminal_machine.h"

namespace {

int UsageError(const std::string& error) {
  std::fprintf(stderr, "quelt: %s\nTry 'quelt --help' for more information.\n", error.c_str());
  return 2;
}

// Writes `text` to standard output; a failed write (a full disk, a closed
// pipe) is an error, exit status 1.
int Say(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "quelt: write error: %s\n", std::strerror(errno));
  return 1;
}

// --check FILE: the directory part of FILE becomes the file system's, the
// rest is the name the reader opens.
int Check(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  quelt::PosixFileSystem fileSystem(directory.c_str());
  if (fileSystem.OpenError() != 0) {
    std::fprintf(stderr, "quelt: cannot read %s: %s\n", path.c_str(), std::strerror(fileSystem.OpenError()));
    return 1;
  }
  const quelt::CheckReport report = quelt::CheckStartupFile(fileSystem, name, path);
  const int written = Say(report.text);
  std::fputs(report.error.c_str(), stderr);
  return written != 0 ? written : report.status;
}

// The display kind --set works on: the one asked for, else the equipment
// decision's, which needs a terminal and settles only the monochrome display
// adapter (on a colour adapter the monitor is the user's answer). Empty,
// with the usage error, when the command line must say it.
std::optional<int16_t> SetKind(const quelt::Options& options, std::string& usage) {
  if (options.displayKind) return options.displayKind;
  std::string reason;
  const std::optional<bool> monochrome = quelt::TerminalMachine::DecideMonochrome(reason);
  if (!monochrome) {
    usage = "--set needs --display=adapter, single or multi to know which display kind to set: " + reason;
    return std::nullopt;
  }
  if (*monochrome) return quelt::kMonochromeAdapter;
  usage = "--set on a colour terminal needs the monitor: --display=single (single-colour) or --display=multi "
          "(multi-colour), or --display=adapter";
  return std::nullopt;
}

// A signal that ends a --set in the middle of its write takes the
// unfinished KORVANE.XNI and the lock file away, as in a run, then ends the
// program as the signal would have.
void EndBySignal(int signal) {
  quelt::RemoveScratchFileNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

int Set(const quelt::Options& options) {
  std::string usage;
  const std::optional<int16_t> kind = SetKind(options, usage);
  if (!kind) return UsageError(usage);
  quelt::SetJob job;
  if (usage = quelt::MakeSetJob(options, *kind, job); !usage.empty()) return UsageError(usage);
  quelt::PosixFileSystem fileSystem;
  if (fileSystem.OpenError() != 0) {
    std::fprintf(stderr, "quelt: cannot work in the current directory: %s\n", std::strerror(fileSystem.OpenError()));
    return 1;
  }
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) std::signal(signal, EndBySignal);
  const quelt::SetReport report = quelt::RunSetJob(fileSystem, quelt::SystemClock(), job);
  std::fputs(report.error.c_str(), stderr);
  const int said = Say(report.text);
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
    std::fprintf(stderr, "quelt: cannot work in the current directory: %s\n", std::strerror(fileSystem.OpenError()));
    return 1;
  }
  quelt::TerminalOptions terminalOptions;
  // A display kind asked for by name overrides NO_COLOR; the colour
  // adapter's kinds need a terminal with colours.
  terminalOptions.honourNoColor = !options.displayKind;
  terminalOptions.needColours = options.displayKind && *options.displayKind != quelt::kMonochromeAdapter;
  terminalOptions.mouse = options.mouse;
  std::string error;
  auto terminal = quelt::TerminalMachine::Open(error, terminalOptions);
  if (!terminal) {
    std::fprintf(stderr, "quelt: %s\n", error.c_str());
    return 1;
  }
  // A signal during F10's write takes the unfinished KORVANE.XNI away with it.
  quelt::TerminalMachine::SetSignalCleanup(quelt::RemoveScratchFileNow);
  const quelt::RunOutcome outcome = quelt::RunProgram(*terminal, fileSystem, {options.displayKind});
  terminal->Restore();
  if (outcome.error) {
    std::fprintf(stderr, "%s\n", outcome.error->Line().c_str());
    if (!outcome.error->detail.empty()) std::fprintf(stderr, "%s\n", outcome.error->detail.c_str());
  }
  if (outcome.written) {
    std::string directory = CurrentDirectory();
    if (directory.back() != '/') directory += '/';
    // Through a link, the file replaced is the link's target; its path comes
    // from link texts and is shown escaped.
    const std::string& file = outcome.writtenFile.empty() ? quelt::kStartupFileName : outcome.writtenFile;
    std::string line = "quelt: wrote " + quelt::PathFrom(directory, file);
    if (file != quelt::kStartupFileName) line += " through the link " + directory + quelt::kStartupFileName;
    if (const int failed = Say(quelt::Printable(line) + "\n")) return failed;
  }
  return outcome.status;
}

}  // namespace

int main(int argc, char** argv) {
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
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
    std::fprintf(stderr, "quelt: cannot change to directory '%s': %s\n", options.directory.c_str(),
                 std::strerror(errno));
    return 1;
  }
  if (options.action == quelt::Options::Action::kCheck) return Check(options.checkFile);
  if (options.action == quelt::Options::Action::kSet) return Set(options);
  std::setlocale(LC_ALL, "");
  return Edit(options);
}
