// The command line through getopt_long: options in any order, "--" ends
// them, long options may be abbreviated, an option's argument comes in the
// same word after "=" or as the next word. Errors are returned, not printed,
// so that main says them in one place.
#include "driver/command_line.h"

#include <getopt.h>

#include <algorithm>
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
    "       quelt [-C DIR] [--display=KIND] --set [KIND.]ITEM=VALUE... [--edit-mode=MODE]\n"
    "             [--dry-run] [--diff] [--format=FORMAT]\n"
    "       quelt [-C DIR] [--display=KIND] [--file=FILE] --get ITEM...\n"
    "       quelt [-C DIR] [--file=FILE] --list\n"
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
    "      --check[=FILE]    read each FILE (default KORVANE.INI; - standard input,\n"
    "                        and a pipe behind /dev/fd/N as <(...) gives it)\n"
    "                        as a run would and report each line and the\n"
    "                        resulting values; needs no terminal, writes nothing\n"
    "      --brief           with --check: one line per file, 'FILE: ok' or\n"
    "                        'FILE:LINE: MESSAGE (TEXT)'\n"
    "  -q, --quiet           with --check: no report, only the exit status; one\n"
    "                        of --format, --brief and -q gives the report's form\n"
    "      --format=FORMAT   with --check: text (the default), or json, one JSON\n"
    "                        document per file, each on one line; bytes outside\n"
    "                        printable ASCII as \\u00XX, one code point a byte.\n"
    "                        With --set: json, one JSON object for the run. A\n"
    "                        run that fails before it reads (a usage error, a\n"
    "                        directory it cannot enter) gives {\"error\":{...}}\n"
    "      --color[=WHEN]    with --check as text: each value in its own colours:\n"
    "                        auto (the default: on a terminal, unless NO_COLOR\n"
    "                        is set), always (a bare --color) or never\n"
    "      --set ITEM=VALUE  set an element's value for the display kind without\n"
    "                        the screen, and write the file as F10 does when a\n"
    "                        value differs; repeatable. ITEM: a letter A-H or a\n"
    "                        name such as cmd-window-frame. VALUE: a rendition\n"
    "                        (adapter 1 7 9 15 112 120, single 7 15 112 120), for\n"
    "                        multi a foreground 0-15 and background 0-7 as 14/1,\n"
    "                        14,1 or '14 on 1', or default. Prints 'unchanged' or\n"
    "                        one line per change. KIND.ITEM=VALUE (as --list\n"
    "                        prints it) sets that kind's value, edit-mode=MODE\n"
    "                        the edit mode. Without --display the terminal\n"
    "                        decides: adapter on one without colours\n"
    "      --edit-mode=MODE  with --set or alone: the command window starts in\n"
    "                        insert or replace mode\n"
    "      --dry-run         with --set: say what would change, write nothing\n"
    "      --diff            with --set: also the unified diff of KORVANE.INI\n"
    "                        before and after (with --format=json, its lines)\n"
    "      --get ITEM        print the element's value for the display kind in the\n"
    "                        form --set takes; repeatable. ITEM: as for --set,\n"
    "                        edit-mode (insert or replace), or all (one\n"
    "                        LETTER=VALUE line per element, each an argument\n"
    "                        for --set). Without KORVANE.INI: the built-in\n"
    "                        values, and a note on standard error that says so\n"
    "      --list            print every value of every kind, KIND.ITEM=VALUE,\n"
    "                        then edit-mode=MODE, each an argument for --set\n"
    "      --file=FILE       with --get or --list: read FILE (- standard input)\n"
    "                        instead of KORVANE.INI\n"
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

enum LongOnly {
  kDisplay = 256,
  kCheck,
  kNoMouse,
  kSet,
  kEditMode,
  kDryRun,
  kFormat,
  kColour,
  kGet,
  kBrief,
  kList,
  kFile,
  kDiff,
  kPalette,
};

constexpr option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"display", required_argument, nullptr, kDisplay},
    {"check", optional_argument, nullptr, kCheck},
    {"format", required_argument, nullptr, kFormat},
    {"brief", no_argument, nullptr, kBrief},
    {"quiet", no_argument, nullptr, 'q'},
    {"get", required_argument, nullptr, kGet},
    {"list", no_argument, nullptr, kList},
    {"file", required_argument, nullptr, kFile},
    {"color", optional_argument, nullptr, kColour},
    {"set", required_argument, nullptr, kSet},
    {"edit-mode", required_argument, nullptr, kEditMode},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"diff", no_argument, nullptr, kDiff},
    {"no-mouse", no_argument, nullptr, kNoMouse},
    {"palette", required_argument, nullptr, kPalette},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::optional<Options::Form> FormatNamed(std::string_view name) {
  if (name == "text") return Options::Form::kText;
  if (name == "json") return Options::Form::kJson;
  return std::nullopt;
}

// As ls and grep take it: a bare --color is always.
std::optional<Options::Colour> ColourNamed(const char* word) {
  // Only a null pointer means a bare --color; "--color=" gives an empty word, which matches
  // nothing below and is refused. An optional argument is taken only after "=", so in "--color
  // never" the second word is an operand.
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
  // optind counts the next word to read, hence the step back; index 0, the program's name, is not
  // accepted as an option.
  const int index = optind - 1;
  const std::string word = index > 0 && index < argc ? argv[index] : "";
  if (word.starts_with("--")) return word;
  // Several short options may share one word, so the letter itself is named: "-hx" is reported as
  // "-x". Codes from 256 up are no characters and must not be cast to one.
  if (optopt > 0 && optopt < 256) return std::string("-") + static_cast<char>(optopt);
  return word;
}

// Why getopt_long refused a word: an abbreviation of more than one long
// option, or no option at all.
std::string Refused(const std::string& word) {
  if (word.starts_with("--")) {
    std::string_view name = std::string_view(word).substr(2);
    // The argument is cut off before the search: "--d=x" looks for "d" and finds directory,
    // display and dry-run.
    name = name.substr(0, name.find('='));
    std::string candidates;
    int count = 0;
    for (const option* known = kLongOptions; known->name != nullptr; ++known) {
      // Every name starts with the empty string, so without the first test a word such as "--=x"
      // would list the whole table.
      if (!name.empty() && std::string_view(known->name).starts_with(name)) {
        candidates += std::string(" '--") + known->name + "'";
        ++count;
      }
    }
    // A single match is not ambiguous and gets the general message, as "--help=x" does, where the
    // option takes no argument.
    if (count > 1) return "option " + Quoted("--" + std::string(name)) + " is ambiguous; possibilities:" + candidates;
  }
  return "invalid option " + Quoted(word);
}

// Lower case, as the words of the command line are compared.
std::string Lower(std::string_view word) {
  std::string lower;
  for (const char ch : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower;
}

bool NamesEditMode(std::string_view word) {
  const std::string lower = Lower(word);
  return lower == "edit-mode" || lower == "edit mode" || lower == "editmode";
}

// --set ITEM=VALUE, KIND.ITEM=VALUE (as --list prints it) or
// edit-mode=MODE: the item now, the value once the display kind is known.
std::string AddSetting(Options& options, std::string_view word) {
  const size_t equals = word.find('=');
  if (equals == std::string_view::npos) return "--set " + Quoted(word) + " needs the form ITEM=VALUE";
  std::string_view name = word.substr(0, equals);
  const std::string_view value = word.substr(equals + 1);
  if (NamesEditMode(name)) {
    if (options.editMode) return "the edit mode is set twice";
    options.editMode = EditModeNamed(value);
    if (!options.editMode) return "invalid edit mode " + Quoted(value) + " in --set; use insert or replace";
    return "";
  }
  std::optional<DisplayKind> kind;
  if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
    kind = DisplayKindNamed(Lower(name.substr(0, dot)));
    if (!kind) {
      return "unknown display kind " + Quoted(name.substr(0, dot)) + " in --set " + Quoted(word) +
             "; use adapter, single or multi";
    }
    name.remove_prefix(dot + 1);
  }
  const auto item = ItemNamed(name);
  if (!item) {
    return "unknown item " + Quoted(name) + " in --set; use a letter A-H or a name such as " + ItemWord(Item(3)) +
           ", or edit-mode";
  }
  for (const Setting& earlier : options.settings) {
    if (earlier.item == *item && earlier.kind == kind) return "item " + ItemShown(*item) + " is set twice";
  }
  options.settings.push_back({*item, std::string(value), kind});
  return "";
}

// --get ITEM: an item as --set names it, edit-mode or all.
std::string AddGet(Options& options, std::string_view word) {
  std::optional<GetItem> asked;
  if (const std::optional<Item> item = ItemNamed(word)) asked = GetOf(*item);
  if (NamesEditMode(word)) asked = kGetEditMode;
  if (Lower(word) == "all") asked = kGetAll;
  if (!asked) {
    return "unknown item " + Quoted(word) + " in --get; use a letter A-H, a name such as " + ItemWord(Item(3)) +
           ", edit-mode or all";
  }
  options.gets.push_back(*asked);
  return "";
}

// What getopt_long read that the options do not keep.
struct Read {
  bool help = false;
  bool version = false;
  bool check = false;
  std::optional<Options::Form> format;  // the last --format given
  bool brief = false;
  bool quiet = false;
  bool colour = false;                  // --color given
  bool set = false;                     // --set given (edit-mode=MODE sets no element)
  bool editModeInSet = false;           // --set edit-mode=MODE given
  bool palette = false;                 // --palette given
  std::string checkOnly;                // the first option given that goes with --check alone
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
          options.form = *format;
          read.format = format;
        } else {
          error = "invalid format " + Quoted(optarg) + "; use text or json";
        }
        break;
      case kColour:
        if (const auto colour = ColourNamed(optarg)) {
          options.colour = *colour;
          read.colour = true;
          checkOnly("--color");
        } else {
          error = "invalid argument " + Quoted(optarg) + " for --color; use auto, always or never";
        }
        break;
      case kSet:
        read.set = true;
        if (NamesEditMode(std::string_view(optarg).substr(0, std::string_view(optarg).find('=')))) {
          read.editModeInSet = true;
        }
        error = AddSetting(options, optarg);
        break;
      case kList:
        options.list = true;
        break;
      case kFile:
        options.file = optarg;
        if (options.file.empty()) error = "the file for --file is empty";
        break;
      case kDiff:
        options.diff = true;
        break;
      case kGet:
        error = AddGet(options, optarg);
        break;
      case kBrief:
        options.form = Options::Form::kBrief;
        read.brief = true;
        checkOnly("--brief");
        break;
      case 'q':
        options.form = Options::Form::kQuiet;
        read.quiet = true;
        checkOnly("--quiet");
        break;
      case kEditMode:
        // Beside --set edit-mode=MODE it is the one setting named twice, in
        // either order; --edit-mode given twice is an option repeated, and
        // the last wins.
        if (read.editModeInSet) {
          error = "the edit mode is set twice";
          break;
        }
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
  kTextNamed,  // --format=text, the last --format
  kSetNamed,   // --set, or --edit-mode without one
  kGetNamed,
  kDisplayNamed,
  kDryRunNamed,
  kBriefNamed,
  kQuietNamed,
  kColourNamed,
  kListNamed,
  kFileNamed,
  kDiffNamed,
  kNamedCount,
};

using NamedWords = std::array<std::string, kNamedCount>;  // "" for an option not given

NamedWords WordsGiven(const Options& options, const Read& read) {
  NamedWords words;
  if (read.check) words[kCheckNamed] = "--check";
  words[kCheckOnlyNamed] = read.checkOnly;
  if (read.format) words[kFormatNamed] = "--format";
  if (read.format == Options::Form::kJson) words[kJsonNamed] = "--format=json";
  if (read.format == Options::Form::kText) words[kTextNamed] = "--format=text";
  if (read.set) words[kSetNamed] = "--set";
  if (!read.set && options.editMode) words[kSetNamed] = "--edit-mode";
  if (!options.gets.empty()) words[kGetNamed] = "--get";
  if (options.displayKind) words[kDisplayNamed] = "--display";
  if (options.dryRun) words[kDryRunNamed] = "--dry-run";
  if (read.brief) words[kBriefNamed] = "--brief";
  if (read.quiet) words[kQuietNamed] = "--quiet";
  if (read.colour) words[kColourNamed] = "--color";
  if (options.list) words[kListNamed] = "--list";
  if (!options.file.empty()) words[kFileNamed] = "--file";
  if (options.diff) words[kDiffNamed] = "--diff";
  return words;
}

constexpr unsigned Bit(Named named) { return 1U << named; }

// One rule of company: `option`, when given, goes with one of `partners`,
// or goes with none of them.
struct Company {
  Named option;
  bool goesWith;      // true: needs one of the partners; false: refuses them all
  unsigned partners;  // a Bit of each
  const char* named;  // the partners as the message says them; nullptr: the first partner given
};

// The forms of the answer besides the text: --format=text names the text
// form, and --color shapes it.
constexpr unsigned kOtherForms = Bit(kJsonNamed) | Bit(kBriefNamed) | Bit(kQuietNamed);

// The rules in the order they are judged; the first broken one is the
// error, and the words after the options are judged after them all. What
// goes with --check alone comes first; then what would make --check
// something else (--get, --set, --edit-mode) before what would only shape
// that (--dry-run, --display); then the report's form, one of text, brief,
// JSON and quiet; then --set beside --get, and last what --dry-run needs.
constexpr Company kCompany[] = {
    {kCheckOnlyNamed, true, Bit(kCheckNamed), "--check"},
    {kFormatNamed, true, Bit(kCheckNamed) | Bit(kSetNamed), "--check or --set"},
    {kGetNamed, false, Bit(kCheckNamed), "--check"},
    {kSetNamed, false, Bit(kCheckNamed), "--check"},
    {kDryRunNamed, false, Bit(kCheckNamed), "--check"},
    {kDisplayNamed, false, Bit(kCheckNamed), "--check"},
    {kBriefNamed, false, Bit(kJsonNamed) | Bit(kTextNamed), nullptr},
    {kQuietNamed, false, Bit(kJsonNamed) | Bit(kTextNamed) | Bit(kBriefNamed), nullptr},
    {kColourNamed, false, kOtherForms, nullptr},
    {kSetNamed, false, Bit(kGetNamed) | Bit(kListNamed), nullptr},
    {kListNamed, false, Bit(kCheckNamed) | Bit(kGetNamed), nullptr},
    {kFileNamed, true, Bit(kGetNamed) | Bit(kListNamed), "--get or --list"},
    {kDryRunNamed, true, Bit(kSetNamed), "--set or --edit-mode"},
    {kDiffNamed, true, Bit(kSetNamed), "--set or --edit-mode"},
};

// The first rule of company the options break, or "".
std::string CompanyBroken(const NamedWords& words) {
  for (const Company& rule : kCompany) {
    if (words[rule.option].empty()) continue;
    const std::string* partner = nullptr;  // the first partner given
    for (int named = 0; named < kNamedCount && partner == nullptr; ++named) {
      if ((rule.partners & Bit(static_cast<Named>(named))) != 0 && !words[named].empty()) partner = &words[named];
    }
    if ((partner != nullptr) != rule.goesWith) {
      const std::string partners = rule.named != nullptr ? rule.named : *partner;
      return words[rule.option] + (rule.goesWith ? " goes with " : " does not go with ") + partners;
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
  // A descriptor is read once: a second reading of a pipe would find it empty.
  for (const std::string& file : options.checkFiles) {
    if (file.empty()) return "a file for --check is empty";
  }
  std::vector<std::string> descriptors;
  for (const std::string& file : options.checkFiles) {
    std::string descriptor = file == "-" || file == "/dev/stdin" ? "0" : "";
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
      if (file.starts_with(prefix)) descriptor = file.substr(prefix.size());
    }
    if (descriptor.empty()) continue;
    if (std::find(descriptors.begin(), descriptors.end(), descriptor) != descriptors.end()) {
      return descriptor == "0" ? "standard input is named more than once for --check"
                               : "descriptor " + descriptor + " is named more than once for --check";
    }
    descriptors.push_back(descriptor);
  }
  return "";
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

// Whether the words ask for --format=json, the last --format deciding, as
// getopt_long would have read them (an abbreviation down to --fo, the
// format in the same word or the next) had a usage error not stopped it.
bool JsonAsked(int argc, char** argv) {
  bool json = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view word = argv[index];
    if (word == "--") break;
    const std::string_view name = word.substr(0, word.find('='));
    if (name.size() < 4 || !std::string_view("--format").starts_with(name)) continue;
    if (name.size() < word.size()) {
      json = word.substr(name.size() + 1) == "json";
    } else if (index + 1 < argc) {
      json = std::string_view(argv[++index]) == "json";
    }
  }
  return json;
}

Options::Action ActionAsked(const Options& options, const Read& read) {
  if (read.help) return Options::Action::kHelp;
  if (read.version) return Options::Action::kVersion;
  if (read.check) return Options::Action::kCheck;
  if (!options.gets.empty() || options.list) return Options::Action::kGet;
  if (!options.settings.empty() || options.editMode) {
    return options.dryRun ? Options::Action::kDryRun : Options::Action::kSet;
  }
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
  parsed.json = parsed.error.empty() ? read.format == Options::Form::kJson : JsonAsked(argc, argv);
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
