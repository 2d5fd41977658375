// The program on a terminal: arguments, the terminal back end, the run, and
// the error stop's message where it stays readable after the run.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/run.h"
#include "driver/startup_file_replace.h"
#include "platform/file_system.h"
#include "platform/terminal/terminal_machine.h"

namespace {

constexpr const char* kUsage = "usage: quelt [--help | --version]\n";
constexpr const char* kHelp =
    "usage: quelt [--help | --version]\n"
    "\n"
    "Creates or revises KORVANE.INI, the start-up file of KORVANE, in the\n"
    "current directory: the screen attributes of eight screen elements for\n"
    "three kinds of display, and the command window's edit mode.\n"
    "\n"
    "F1-F8 edit an element (Alt+1 .. Alt+8 where the terminal keeps a key),\n"
    "F9 (Alt+9) toggles INSERT/REPLACE, F10 (Alt+0) writes the file and ends,\n"
    "Esc ends without writing anything. In a field, Enter accepts (an empty\n"
    "field keeps the value) and Esc restores the built-in default.\n"
    "NO_COLOR=1, or a TERM without colours, means a monochrome display adapter.\n"
    "\n"
    "See quelt(1).\n";

int Usage(const char* argument) {
  std::fprintf(stderr, "quelt: unknown argument '%s'\n%s", argument, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) return Usage(argv[2]);
  if (argc == 2) {
    if (std::strcmp(argv[1], "--help") == 0) return std::fputs(kHelp, stdout) < 0 ? 1 : 0;
    if (std::strcmp(argv[1], "--version") == 0) return std::printf("quelt %s\n", QUELT_VERSION) < 0 ? 1 : 0;
    return Usage(argv[1]);
  }
  std::setlocale(LC_ALL, "");
  std::string error;
  quelt::PosixFileSystem fileSystem;
  if (fileSystem.OpenError() != 0) {
    std::fprintf(stderr, "quelt: cannot work in the current directory: %s\n", std::strerror(fileSystem.OpenError()));
    return 1;
  }
  auto terminal = quelt::TerminalMachine::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "quelt: %s\n", error.c_str());
    return 1;
  }
  // A signal during F10's write takes the unfinished KORVANE.XNI away with it.
  quelt::TerminalMachine::SetSignalCleanup(quelt::RemoveScratchFileNow);
  const quelt::RunOutcome outcome = quelt::RunProgram(*terminal, fileSystem);
  terminal->Restore();
  if (outcome.error) {
    std::fprintf(stderr, "%s\n", outcome.error->Line().c_str());
    if (!outcome.error->detail.empty()) std::fprintf(stderr, "%s\n", outcome.error->detail.c_str());
  }
  return outcome.status;
}
