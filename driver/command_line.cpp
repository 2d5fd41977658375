// The command line through getopt_long: options in any order, "--" ends
// them, long options may be abbreviated. Errors are returned, not printed,
// so that main says them in one place.
#include "driver/command_line.h"

#include <getopt.h>

#include <string_view>

#include "shared/run_state.h"

namespace quelt {

const char* const kHelpText =
    "Usage: quelt [OPTION]...\n"
    "       quelt --check [FILE]\n"
    "\n"
    "Creates or revises KORVANE.INI, the start-up file of KORVANE, in the\n"
    "current directory: the screen attributes of eight screen elements for\n"
    "three kinds of display, and the command window's edit mode.\n"
    "\n"
    "  -C, --directory=DIR   work on KORVANE.INI in DIR\n"
    "      --display=KIND    edit the values of one display kind without the\n"
    "                        monitor question: adapter (monochrome display\n"
    "                        adapter), single (colour adapter, single-colour\n"
    "                        monitor) or multi (multi-colour monitor)\n"
    "      --check [FILE]    read FILE (default KORVANE.INI) as a run would and\n"
    "                        report each line and the resulting values; needs\n"
    "                        no terminal and writes nothing\n"
    "      --no-mouse        do not ask the terminal for mouse clicks\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "F1-F8 edit an element (Alt+1 .. Alt+8 where the terminal keeps a key),\n"
    "F9 (Alt+9) toggles INSERT/REPLACE, F10 (Alt+0) writes the file and ends,\n"
    "Esc ends without writing anything. In a field, Enter accepts (an empty\n"
    "field keeps the value) and Esc restores the built-in default.\n"
    "NO_COLOR=1, or a TERM without colours, means a monochrome display adapter.\n"
    "\n"
    "Exit status: 0 done, 1 an error stop or no usable terminal (--check: the\n"
    "file would stop a run, or cannot be read), 2 a usage error.\n"
    "\n"
    "See quelt(1).\n";

namespace {

enum LongOnly { kDisplay = 256, kCheck, kNoMouse };

constexpr option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"display", required_argument, nullptr, kDisplay},
    {"check", no_argument, nullptr, kCheck},
    {"no-mouse", no_argument, nullptr, kNoMouse},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::optional<int16_t> DisplayKindNamed(std::string_view name) {
  if (name == "adapter") return kMonochromeAdapter;
  if (name == "single") return kSingleColourMonitor;
  if (name == "multi") return kMultiColourMonitor;
  return std::nullopt;
}

// The option getopt_long stopped at, as the user wrote it.
std::string Offending(int argc, char** argv) {
  const int index = optind - 1;
  const std::string word = index > 0 && index < argc ? argv[index] : "";
  if (word.starts_with("--")) return word;
  if (optopt > 0 && optopt < 256) return std::string("-") + static_cast<char>(optopt);
  return word;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  bool help = false;
  bool version = false;
  bool check = false;
  optind = 0;  // 0, not 1: glibc then starts afresh, even after an earlier parse
  opterr = 0;
  for (int option; (option = getopt_long(argc, argv, ":C:hV", kLongOptions, nullptr)) != -1;) {
    switch (option) {
      case 'C':
        options.directory = optarg;
        if (options.directory.empty()) parsed.error = "the directory for -C is empty";
        break;
      case kDisplay:
        options.displayKind = DisplayKindNamed(optarg);
        if (!options.displayKind) {
          parsed.error = "invalid display kind '" + std::string(optarg) + "'; use adapter, single or multi";
        }
        break;
      case kCheck:
        check = true;
        break;
      case kNoMouse:
        options.mouse = false;
        break;
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case ':':
        parsed.error = "option '" + Offending(argc, argv) + "' needs an argument";
        break;
      default:
        parsed.error = "invalid option '" + Offending(argc, argv) + "'";
        break;
    }
    if (!parsed.error.empty()) return parsed;
  }
  const int operands = argc - optind;
  if (help) {
    options.action = Options::Action::kHelp;
  } else if (version) {
    options.action = Options::Action::kVersion;
  } else if (check) {
    options.action = Options::Action::kCheck;
    if (operands > 1) parsed.error = "--check takes one file, not " + std::to_string(operands);
    if (operands == 1) options.checkFile = argv[optind];
    if (options.displayKind) parsed.error = "--display does not go with --check";
  } else if (operands > 0) {
    parsed.error = "unexpected argument '" + std::string(argv[optind]) + "'";
  }
  return parsed;
}

}  // namespace quelt
