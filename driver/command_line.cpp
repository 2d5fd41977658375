// The command line through getopt_long: options in any order, "--" ends
// them, long options may be abbreviated, an option's argument comes in the
// same word after "=" or as the next word. Errors are returned, not printed,
// so that main says them in one place.
#include "driver/command_line.h"

#include <getopt.h>

#include <cctype>
#include <string_view>

#include "driver/get_command.h"
#include "driver/set_values.h"

namespace quelt {

const char* const kHelpText =
    "Usage: quelt [OPTION]...\n"
    "       quelt --check [--format=FORMAT | --brief | -q] [--color[=WHEN]] [FILE]...\n"
    "       quelt [-C DIR] [--display=KIND] --set ITEM=VALUE... [--edit-mode=MODE]\n"
    "             [--dry-run] [--format=FORMAT]\n"
    "       quelt [-C DIR] [--display=KIND] --get ITEM...\n"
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
    "      --check[=FILE]    read each FILE (default KORVANE.INI; - standard input)\n"
    "                        as a run would and report each line and the\n"
    "                        resulting values; needs no terminal, writes nothing\n"
    "      --brief           with --check: one line per file, 'FILE: ok' or\n"
    "                        'FILE:LINE: MESSAGE (TEXT)'\n"
    "  -q, --quiet           with --check: no report, only the exit status\n"
    "      --format=FORMAT   with --check: text (the default), or json, one JSON\n"
    "                        document per file, each on one line; bytes outside\n"
    "                        printable ASCII as \\u00XX, one code point a byte.\n"
    "                        With --set: json, one JSON object for the run\n"
    "      --color[=WHEN]    with --check: show each value in its own colours:\n"
    "                        auto (the default: on a terminal, unless NO_COLOR\n"
    "                        is set), always (a bare --color) or never\n"
    "      --set ITEM=VALUE  set an element's value for the display kind without\n"
    "                        the screen, and write the file as F10 does when a\n"
    "                        value differs; repeatable. ITEM: a letter A-H or a\n"
    "                        name such as cmd-window-frame. VALUE: a rendition\n"
    "                        (adapter 1 7 9 15 112 120, single 7 15 112 120), for\n"
    "                        multi a foreground 0-15 and background 0-7 as 14/1,\n"
    "                        14,1 or '14 on 1', or default. Prints 'unchanged' or\n"
    "                        one line per change. Without --display the terminal\n"
    "                        decides: adapter on one without colours\n"
    "      --edit-mode=MODE  with --set or alone: the command window starts in\n"
    "                        insert or replace mode\n"
    "      --dry-run         with --set: say what would change, write nothing\n"
    "      --get ITEM        print the element's value for the display kind in the\n"
    "                        form --set takes; repeatable. ITEM: as for --set,\n"
    "                        edit-mode (insert or replace), or all (one\n"
    "                        LETTER=VALUE line per element, each an argument\n"
    "                        for --set)\n"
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
    "Exit status: 0 done (--set: also when unchanged), 1 an error stop or no\n"
    "usable terminal (--check: a file would stop a run, or cannot be read),\n"
    "2 a usage error (--set: an illegal value; nothing is written).\n"
    "\n"
    "See quelt(1).\n";

namespace {

enum LongOnly { kDisplay = 256, kCheck, kNoMouse, kSet, kEditMode, kDryRun, kFormat, kColour, kGet, kBrief };

constexpr option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"display", required_argument, nullptr, kDisplay},
    {"check", optional_argument, nullptr, kCheck},
    {"format", required_argument, nullptr, kFormat},
    {"brief", no_argument, nullptr, kBrief},
    {"quiet", no_argument, nullptr, 'q'},
    {"get", required_argument, nullptr, kGet},
    {"color", optional_argument, nullptr, kColour},
    {"set", required_argument, nullptr, kSet},
    {"edit-mode", required_argument, nullptr, kEditMode},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"no-mouse", no_argument, nullptr, kNoMouse},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::optional<Options::Format> FormatNamed(std::string_view name) {
  if (name == "text") return Options::Format::kText;
  if (name == "json") return Options::Format::kJson;
  return std::nullopt;
}

// As ls and grep take it: a bare --color is always.
std::optional<Options::Colour> ColourNamed(const char* word) {
  const std::string_view name = word == nullptr ? "always" : word;
  if (name == "auto" || name == "tty" || name == "if-tty") return Options::Colour::kAuto;
  if (name == "always" || name == "yes" || name == "force") return Options::Colour::kAlways;
  if (name == "never" || name == "no" || name == "none") return Options::Colour::kNever;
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

// Why getopt_long refused a word: an abbreviation of more than one long
// option, or no option at all.
std::string Refused(const std::string& word) {
  if (word.starts_with("--")) {
    std::string_view name = std::string_view(word).substr(2);
    name = name.substr(0, name.find('='));
    std::string candidates;
    int count = 0;
    for (const option* known = kLongOptions; known->name != nullptr; ++known) {
      if (!name.empty() && std::string_view(known->name).starts_with(name)) {
        candidates += std::string(" '--") + known->name + "'";
        ++count;
      }
    }
    if (count > 1) return "option " + Quoted("--" + std::string(name)) + " is ambiguous; possibilities:" + candidates;
  }
  return "invalid option " + Quoted(word);
}

// --set ITEM=VALUE: the item now, the value once the display kind is known.
std::string AddSetting(Options& options, std::string_view word) {
  const size_t equals = word.find('=');
  if (equals == std::string_view::npos) return "--set " + Quoted(word) + " needs the form ITEM=VALUE";
  const auto item = ItemNamed(word.substr(0, equals));
  if (!item) {
    return "unknown item " + Quoted(word.substr(0, equals)) + " in --set; use a letter A-H or a name such as " +
           ItemWord(3);
  }
  for (const Setting& earlier : options.settings) {
    if (earlier.item == *item) return "item " + ItemShown(*item) + " is set twice";
  }
  options.settings.push_back({*item, std::string(word.substr(equals + 1))});
  return "";
}

// --get ITEM: an item as --set names it, edit-mode or all.
std::string AddGet(Options& options, std::string_view word) {
  std::optional<int> item = ItemNamed(word);
  std::string lower;
  for (const char ch : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lower == "edit-mode" || lower == "edit mode" || lower == "editmode") item = kGetEditMode;
  if (lower == "all") item = kGetAll;
  if (!item) {
    return "unknown item " + Quoted(word) + " in --get; use a letter A-H, a name such as " + ItemWord(3) +
           ", edit-mode or all";
  }
  options.gets.push_back(*item);
  return "";
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  bool help = false;
  bool version = false;
  bool check = false;
  std::vector<std::string>& checkFiles = options.checkFiles;
  std::string checkOnly;  // the first option that goes with --check alone
  bool formatGiven = false;
  optind = 0;  // 0, not 1: glibc then starts afresh, even after an earlier parse
  opterr = 0;
  for (int option; (option = getopt_long(argc, argv, ":C:hqV", kLongOptions, nullptr)) != -1;) {
    switch (option) {
      case 'C':
        options.directory = optarg;
        if (options.directory.empty()) parsed.error = "the directory for -C is empty";
        break;
      case kDisplay:
        options.displayKind = DisplayKindNamed(optarg);
        if (!options.displayKind) {
          parsed.error = "invalid display kind " + Quoted(optarg) + "; use adapter, single or multi";
        }
        break;
      case kCheck:
        check = true;
        if (optarg != nullptr) checkFiles.emplace_back(optarg);
        break;
      case kFormat:
        if (const auto format = FormatNamed(optarg)) {
          options.format = *format;
          formatGiven = true;
        } else {
          parsed.error = "invalid format " + Quoted(optarg) + "; use text or json";
        }
        break;
      case kColour:
        if (const auto colour = ColourNamed(optarg)) {
          options.colour = *colour;
          checkOnly = checkOnly.empty() ? "--color" : checkOnly;
        } else {
          parsed.error = "invalid argument " + Quoted(optarg) + " for --color; use auto, always or never";
        }
        break;
      case kSet:
        parsed.error = AddSetting(options, optarg);
        break;
      case kGet:
        parsed.error = AddGet(options, optarg);
        break;
      case kBrief:
        options.brief = true;
        checkOnly = checkOnly.empty() ? "--brief" : checkOnly;
        break;
      case 'q':
        options.quiet = true;
        checkOnly = checkOnly.empty() ? "--quiet" : checkOnly;
        break;
      case kEditMode:
        options.editMode = EditModeNamed(optarg);
        if (!options.editMode) parsed.error = "invalid edit mode " + Quoted(optarg) + "; use insert or replace";
        break;
      case kDryRun:
        options.dryRun = true;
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
        parsed.error = "option " + Quoted(Offending(argc, argv)) + " needs an argument";
        break;
      default:
        parsed.error = Refused(Offending(argc, argv));
        break;
    }
    if (!parsed.error.empty()) return parsed;
  }
  for (int index = optind; index < argc; ++index) checkFiles.emplace_back(argv[index]);
  const bool set = !options.settings.empty() || options.editMode;
  const bool get = !options.gets.empty();
  const auto unexpected = [&] {
    if (optind < argc) parsed.error = "unexpected argument " + Quoted(argv[optind]);
  };
  if (!help && !version && !check && !checkOnly.empty()) {
    parsed.error = checkOnly + " goes with --check";
    return parsed;
  }
  if (!help && !version && !check && !set && formatGiven) {
    parsed.error = "--format goes with --check or --set";
    return parsed;
  }
  if (help || version) {
    options.action = help ? Options::Action::kHelp : Options::Action::kVersion;
    unexpected();
  } else if (check) {
    options.action = Options::Action::kCheck;
    for (const std::string& file : checkFiles) {
      if (file.empty()) parsed.error = "a file for --check is empty";
    }
    if (checkFiles.empty()) checkFiles.emplace_back("KORVANE.INI");
    if (options.displayKind) parsed.error = "--display does not go with --check";
    if (set) parsed.error = (options.settings.empty() ? "--edit-mode" : "--set") + std::string(" does not go with --check");
    if (options.dryRun) parsed.error = "--dry-run does not go with --check";
    if (get) parsed.error = "--get does not go with --check";
    if (options.brief && options.format == Options::Format::kJson) {
      parsed.error = "--brief does not go with --format=json";
    }
    int standardInput = 0;
    for (const std::string& file : checkFiles) standardInput += file == "-" || file == "/dev/stdin";
    if (standardInput > 1) parsed.error = "standard input is named more than once for --check";
  } else if (set && get) {
    parsed.error = std::string(options.settings.empty() ? "--edit-mode" : "--set") + " does not go with --get";
  } else if (get) {
    options.action = Options::Action::kGet;
    if (options.dryRun) parsed.error = "--dry-run goes with --set or --edit-mode";
    unexpected();
  } else if (set) {
    options.action = Options::Action::kSet;
    unexpected();
  } else {
    if (options.dryRun) parsed.error = "--dry-run goes with --set or --edit-mode";
    unexpected();
  }
  return parsed;
}

}  // namespace quelt
