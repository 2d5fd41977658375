// The command line through getopt_long: options in any order, "--" ends
// them, long options may be abbreviated, an option's argument comes in the
// same word after "=" or as the next word. Errors are returned, not printed,
// so that main says them in one place.
#include "driver/command_line.h"

#include <getopt.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "driver/get_command.h"
#include "driver/set_values.h"
#include "startup_file/common.h"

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
    "      --palette=PALETTE the colours the screen and --check --color draw\n"
    "                        with: pc (the default: on a terminal with 256\n"
    "                        colours the PC's own) or terminal (the terminal's\n"
    "                        16 colours, as its theme has them); the default\n"
    "                        comes from QUELT_PALETTE\n"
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

enum LongOnly { kDisplay = 256, kCheck, kNoMouse, kSet, kEditMode, kDryRun, kFormat, kColour, kGet, kBrief, kPalette };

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
    {"palette", required_argument, nullptr, kPalette},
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

// --palette and QUELT_PALETTE: true for the terminal's own colours.
std::optional<bool> OwnPaletteNamed(std::string_view name) {
  if (name == "pc") return false;
  if (name == "terminal") return true;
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

// What getopt_long read that the options do not keep.
struct Read {
  bool help = false;
  bool version = false;
  bool check = false;
  bool format = false;    // --format given
  bool palette = false;   // --palette given
  std::string checkOnly;  // the first option given that goes with --check alone
  int operands = 0;       // argv's first word after the options
};

// The getopt_long loop: each option into `options` and `read`, the words
// after the options into the files for --check. The first usage error, or
// "" when every option and its argument were understood.
std::string ReadOptions(int argc, char** argv, Options& options, Read& read) {
  optind = 0;  // 0, not 1: glibc then starts afresh, even after an earlier parse
  opterr = 0;
  const auto checkOnly = [&](const char* word) {
    if (read.checkOnly.empty()) read.checkOnly = word;
  };
  for (int option; (option = getopt_long(argc, argv, ":C:hqV", kLongOptions, nullptr)) != -1;) {
    std::string error;
    switch (option) {
      case 'C':
        options.directory = optarg;
        if (options.directory.empty()) error = "the directory for -C is empty";
        break;
      case kDisplay:
        options.displayKind = DisplayKindNamed(optarg);
        if (!options.displayKind) error = "invalid display kind " + Quoted(optarg) + "; use adapter, single or multi";
        break;
      case kCheck:
        read.check = true;
        if (optarg != nullptr) options.checkFiles.emplace_back(optarg);
        break;
      case kFormat:
        if (const auto format = FormatNamed(optarg)) {
          options.format = *format;
          read.format = true;
        } else {
          error = "invalid format " + Quoted(optarg) + "; use text or json";
        }
        break;
      case kColour:
        if (const auto colour = ColourNamed(optarg)) {
          options.colour = *colour;
          checkOnly("--color");
        } else {
          error = "invalid argument " + Quoted(optarg) + " for --color; use auto, always or never";
        }
        break;
      case kSet:
        error = AddSetting(options, optarg);
        break;
      case kGet:
        error = AddGet(options, optarg);
        break;
      case kBrief:
        options.brief = true;
        checkOnly("--brief");
        break;
      case 'q':
        options.quiet = true;
        checkOnly("--quiet");
        break;
      case kEditMode:
        options.editMode = EditModeNamed(optarg);
        if (!options.editMode) error = "invalid edit mode " + Quoted(optarg) + "; use insert or replace";
        break;
      case kDryRun:
        options.dryRun = true;
        break;
      case kNoMouse:
        options.mouse = false;
        break;
      case kPalette:
        if (const auto own = OwnPaletteNamed(optarg)) {
          options.ownPalette = *own;
          read.palette = true;
        } else {
          error = "invalid palette " + Quoted(optarg) + "; use pc or terminal";
        }
        break;
      case 'h':
        read.help = true;
        break;
      case 'V':
        read.version = true;
        break;
      case ':':
        error = "option " + Quoted(Offending(argc, argv)) + " needs an argument";
        break;
      default:
        error = Refused(Offending(argc, argv));
        break;
    }
    if (!error.empty()) return error;
  }
  read.operands = optind;
  for (int index = optind; index < argc; ++index) options.checkFiles.emplace_back(argv[index]);
  return "";
}

// The options whose company is ruled, each named as the messages name it.
enum Named : uint8_t {
  kCheckNamed,
  kCheckOnlyNamed,  // --color, --brief or --quiet, whichever came first
  kFormatNamed,
  kJsonNamed,  // --format=json, the last --format
  kSetNamed,   // --set, or --edit-mode without one
  kGetNamed,
  kDisplayNamed,
  kDryRunNamed,
  kBriefNamed,
  kNamedCount,
};

using NamedWords = std::array<std::string, kNamedCount>;  // "" for an option not given

NamedWords WordsGiven(const Options& options, const Read& read) {
  NamedWords words;
  if (read.check) words[kCheckNamed] = "--check";
  words[kCheckOnlyNamed] = read.checkOnly;
  if (read.format) words[kFormatNamed] = "--format";
  if (options.format == Options::Format::kJson) words[kJsonNamed] = "--format=json";
  if (!options.settings.empty()) words[kSetNamed] = "--set";
  if (options.settings.empty() && options.editMode) words[kSetNamed] = "--edit-mode";
  if (!options.gets.empty()) words[kGetNamed] = "--get";
  if (options.displayKind) words[kDisplayNamed] = "--display";
  if (options.dryRun) words[kDryRunNamed] = "--dry-run";
  if (options.brief) words[kBriefNamed] = "--brief";
  return words;
}

constexpr unsigned Bit(Named named) { return 1U << named; }

// One rule of company: `option`, when given, goes with one of `partners`,
// or goes with none of them.
struct Company {
  Named option;
  bool goesWith;      // true: needs one of the partners; false: refuses them all
  unsigned partners;  // a Bit of each
  const char* named;  // the partners as the message says them
};

// The rules in the order they are judged; the first broken one is the
// error, and the words after the options are judged after them all. What
// goes with --check alone comes first; then what would make --check
// something else (--get, --set, --edit-mode) before what would only shape
// that (--dry-run, --display); then the report's form; then --set beside
// --get, and last what --dry-run needs.
constexpr Company kCompany[] = {
    {kCheckOnlyNamed, true, Bit(kCheckNamed), "--check"},
    {kFormatNamed, true, Bit(kCheckNamed) | Bit(kSetNamed), "--check or --set"},
    {kGetNamed, false, Bit(kCheckNamed), "--check"},
    {kSetNamed, false, Bit(kCheckNamed), "--check"},
    {kDryRunNamed, false, Bit(kCheckNamed), "--check"},
    {kDisplayNamed, false, Bit(kCheckNamed), "--check"},
    {kBriefNamed, false, Bit(kJsonNamed), "--format=json"},
    {kSetNamed, false, Bit(kGetNamed), "--get"},
    {kDryRunNamed, true, Bit(kSetNamed), "--set or --edit-mode"},
};

// The first rule of company the options break, or "".
std::string CompanyBroken(const NamedWords& words) {
  for (const Company& rule : kCompany) {
    if (words[rule.option].empty()) continue;
    bool partnered = false;
    for (int named = 0; named < kNamedCount; ++named) {
      partnered = partnered || ((rule.partners & Bit(static_cast<Named>(named))) != 0 && !words[named].empty());
    }
    if (partnered != rule.goesWith) {
      return words[rule.option] + (rule.goesWith ? " goes with " : " does not go with ") + rule.named;
    }
  }
  return "";
}

// The words after the options: files for --check, beside those --check=
// named, and an error for every other action.
std::string OperandsRefused(int argc, char** argv, const Options& options, int operands) {
  if (options.action != Options::Action::kCheck) {
    return operands < argc ? "unexpected argument " + Quoted(argv[operands]) : "";
  }
  int standardInput = 0;
  for (const std::string& file : options.checkFiles) {
    if (file.empty()) return "a file for --check is empty";
    standardInput += file == "-" || file == "/dev/stdin";
  }
  return standardInput > 1 ? "standard input is named more than once for --check" : "";
}

// QUELT_PALETTE, where --palette is not given; set and empty counts as unset.
std::string PaletteFromEnvironment(Options& options, const Read& read) {
  const char* value = std::getenv("QUELT_PALETTE");
  if (read.palette || value == nullptr || *value == '\0') return "";
  const auto own = OwnPaletteNamed(value);
  if (!own) return "invalid QUELT_PALETTE " + Quoted(value) + "; use pc or terminal";
  options.ownPalette = *own;
  return "";
}

Options::Action ActionAsked(const Options& options, const Read& read) {
  if (read.help) return Options::Action::kHelp;
  if (read.version) return Options::Action::kVersion;
  if (read.check) return Options::Action::kCheck;
  if (!options.gets.empty()) return Options::Action::kGet;
  if (!options.settings.empty() || options.editMode) return Options::Action::kSet;
  return Options::Action::kRun;
}

}  // namespace

// The options read, then the rules of which go together (not judged for
// --help and --version), then the words after the options.
ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  Read read;
  parsed.error = ReadOptions(argc, argv, options, read);
  if (!parsed.error.empty()) return parsed;
  options.action = ActionAsked(options, read);
  if (!read.help && !read.version) parsed.error = CompanyBroken(WordsGiven(options, read));
  if (parsed.error.empty() && !read.help && !read.version) parsed.error = PaletteFromEnvironment(options, read);
  if (parsed.error.empty()) parsed.error = OperandsRefused(argc, argv, options, read.operands);
  if (options.action == Options::Action::kCheck && options.checkFiles.empty()) {
    options.checkFiles.emplace_back(kStartupFileName);
  }
  return parsed;
}

}  // namespace quelt
