// The command line: what each form asks for, and the usage errors.
#include "driver/command_line.h"
#include "driver/get_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "shared/run_state.h"

namespace quelt {
namespace {

// Builds what main would get: the program's name first, then the words, then a null pointer that
// the count leaves out. {"-C", "dir"} gives a count of 3 and four pointers.
ParsedCommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "quelt");
  // The pointers are taken only after the insert above, which may move the strings. The words are
  // this function's own copy, so the pointers hold for the whole call and the parser may write to
  // the characters.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLine, FormsAndWhatTheyAskFor) {
  using Action = Options::Action;
  // What a row expects when the reading succeeds. An empty displayKind means that no --display was
  // given, which is different from any of the three kinds.
  struct Case {
    std::vector<std::string> words;
    Action action;
    std::vector<std::string> checkFiles;
    std::string directory;
    std::optional<DisplayKind> displayKind;
    bool mouse;
  };
  // With --check and no file named, the list holds KORVANE.INI; one named file replaces it. Files
  // may stand before the option, after it, in its =VALUE or behind "--", and are gathered in the
  // order given: {"x", "--check", "--", "-y"} gives x and -y, the second being a file only because
  // of the "--".
  const Case cases[] = {
      {{}, Action::kRun, {}, "", {}, true},
      {{"-h"}, Action::kHelp, {}, "", {}, true},
      {{"--help"}, Action::kHelp, {}, "", {}, true},
      {{"-V"}, Action::kVersion, {}, "", {}, true},
      {{"--vers"}, Action::kVersion, {}, "", {}, true},  // long options may be abbreviated
      {{"--check"}, Action::kCheck, {"KORVANE.INI"}, "", {}, true},
      {{"--check", "OTHER.INI"}, Action::kCheck, {"OTHER.INI"}, "", {}, true},
      {{"OTHER.INI", "--check"}, Action::kCheck, {"OTHER.INI"}, "", {}, true},
      {{"--check", "--", "-odd.ini"}, Action::kCheck, {"-odd.ini"}, "", {}, true},
      {{"--check=OTHER.INI"}, Action::kCheck, {"OTHER.INI"}, "", {}, true},
      {{"--che=OTHER.INI", "-C", "dir"}, Action::kCheck, {"OTHER.INI"}, "dir", {}, true},
      {{"-C", "dir"}, Action::kRun, {}, "dir", {}, true},
      {{"-Cdir"}, Action::kRun, {}, "dir", {}, true},
      {{"--directory=dir", "--check"}, Action::kCheck, {"KORVANE.INI"}, "dir", {}, true},
      {{"--display=adapter"}, Action::kRun, {}, "", DisplayKind::kMonochromeAdapter, true},
      {{"--display", "single"}, Action::kRun, {}, "", DisplayKind::kSingleColourMonitor, true},
      {{"--display=multi", "--no-mouse"}, Action::kRun, {}, "", DisplayKind::kMultiColourMonitor, false},
      // Many files, in the order given, as find -exec ... {} + gives them.
      {{"--check", "a/KORVANE.INI", "b/KORVANE.INI", "c"}, Action::kCheck, {"a/KORVANE.INI", "b/KORVANE.INI", "c"},
       "", {}, true},
      {{"--check=a", "b", "--format=json"}, Action::kCheck, {"a", "b"}, "", {}, true},
      {{"x", "--check", "--", "-y"}, Action::kCheck, {"x", "-y"}, "", {}, true},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = Parse(c.words);
    // The row without words has no first word to show, so it gets a label of its own.
    SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
    // An expectation and not an assertion, so that a row which fails still shows how its options
    // came out and the rows after it still run.
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.action, c.action);
    EXPECT_EQ(parsed.options.checkFiles, c.checkFiles);
    EXPECT_EQ(parsed.options.directory, c.directory);
    EXPECT_EQ(parsed.options.displayKind, c.displayKind);
    EXPECT_EQ(parsed.options.mouse, c.mouse);
  }
}

// The messages are compared whole, so a change to their wording has to be made here too. An option
// is named by its long form where rules between options are broken (-q is reported as --quiet),
// but as it was typed where its own argument is missing (-C and --directory each give their own
// name).
TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
  // Rules that are easy to break: an ambiguous abbreviation lists its candidates, so a new long
  // option that begins with --d or --f changes those messages. An item counts as set twice
  // whichever of its names is used, as with A and display-utility-screen. Two paths to one
  // descriptor are one file: "-" and /dev/fd/0 are both standard input, and /dev/fd/63 is
  // /proc/self/fd/63. The form that clashes with --color is the last --format given, so text
  // followed by json is reported as json.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "invalid option '--bogus'"},
      {{"-x"}, "invalid option '-x'"},
      {{"-C"}, "option '-C' needs an argument"},
      {{"--directory"}, "option '--directory' needs an argument"},
      {{"-C", ""}, "the directory for -C is empty"},
      {{"--display=colour"}, "invalid display kind 'colour'; use adapter, single or multi"},
      {{"file"}, "unexpected argument 'file'"},
      {{"--check", "--display=multi"}, "--display does not go with --check"},
      {{"--help=x"}, "invalid option '--help=x'"},
      // Words beyond the options are an error for every action.
      {{"-V", "extra"}, "unexpected argument 'extra'"},
      {{"--help", "extra"}, "unexpected argument 'extra'"},
      {{"extra", "-h"}, "unexpected argument 'extra'"},
      {{"--check="}, "a file for --check is empty"},
      {{"--check", "a", ""}, "a file for --check is empty"},
      // The report's form goes with --check alone.
      {{"--format=xml", "--check"}, "invalid format 'xml'; use text or json"},
      {{"--format=json"}, "--format goes with --check or --set"},
      {{"--get", "A", "--format=json"}, "--format goes with --check or --set"},
      {{"--brief"}, "--brief goes with --check"},
      {{"--set", "A=7", "-q"}, "--quiet goes with --check"},
      // One form of the answer: text, brief, JSON or quiet; --color shapes the text.
      {{"--check", "--brief", "--format=json"}, "--brief does not go with --format=json"},
      {{"--check", "--format=json", "--brief"}, "--brief does not go with --format=json"},
      {{"--check", "--format=text", "--brief"}, "--brief does not go with --format=text"},
      {{"--check", "-q", "--brief"}, "--quiet does not go with --brief"},
      {{"--check", "--brief", "--quiet"}, "--quiet does not go with --brief"},
      {{"--check", "-q", "--format=json"}, "--quiet does not go with --format=json"},
      {{"--check", "--format=text", "-q"}, "--quiet does not go with --format=text"},
      {{"--check", "--brief", "--color=always"}, "--color does not go with --brief"},
      {{"--check", "--color=never", "-q"}, "--color does not go with --quiet"},
      {{"--check", "--color", "--format=json"}, "--color does not go with --format=json"},
      {{"--check", "--format=text", "--format=json", "--color"}, "--color does not go with --format=json"},
      {{"--set", "A=7", "--format=json", "--color"}, "--color goes with --check"},
      {{"--check", "-", "/dev/stdin"}, "standard input is named more than once for --check"},
      {{"--check", "-", "/dev/fd/0"}, "standard input is named more than once for --check"},
      {{"--check", "/proc/self/fd/0", "/dev/stdin"}, "standard input is named more than once for --check"},
      {{"--check", "/dev/fd/63", "a", "/proc/self/fd/63"}, "descriptor 63 is named more than once for --check"},
      {{"--check", "--get=A"}, "--get does not go with --check"},
      {{"--get", "Z"}, "unknown item 'Z' in --get; use a letter A-H, a name such as cmd-window-frame, edit-mode or all"},
      {{"--get", "A", "--set", "A=7"}, "--set does not go with --get"},
      {{"--get", "A", "--edit-mode=insert"}, "--edit-mode does not go with --get"},
      {{"--get", "A", "--dry-run"}, "--dry-run goes with --set or --edit-mode"},
      {{"--get", "A", "file"}, "unexpected argument 'file'"},
      {{"--set", "A=7", "--color=never"}, "--color goes with --check"},
      {{"--color=sometimes", "--check"}, "invalid argument 'sometimes' for --color; use auto, always or never"},
      {{"--d=x"}, "option '--d' is ambiguous; possibilities: '--directory' '--display' '--dry-run' '--diff'"},
      {{"--di", "x"}, "option '--di' is ambiguous; possibilities: '--directory' '--display' '--diff'"},
      // The word as it is: the message is made printable on its way out.
      {{"bad\x1b[2J\\"}, "unexpected argument 'bad\x1b[2J\\'"},
      // --set and its company.
      {{"--set"}, "option '--set' needs an argument"},
      {{"--set", "A"}, "--set 'A' needs the form ITEM=VALUE"},
      {{"--set", "Z=7"}, "unknown item 'Z' in --set; use a letter A-H or a name such as cmd-window-frame, or edit-mode"},
      {{"--set", "=7"}, "unknown item '' in --set; use a letter A-H or a name such as cmd-window-frame, or edit-mode"},
      {{"--set", "A=7", "--set", "display-utility-screen=15"}, "item A (Display utility: screen) is set twice"},
      {{"--set", "A=7", "file"}, "unexpected argument 'file'"},
      {{"--set", "A=7", "--check"}, "--set does not go with --check"},
      {{"--edit-mode=insert", "--check"}, "--edit-mode does not go with --check"},
      {{"--check", "--dry-run"}, "--dry-run does not go with --check"},
      {{"--edit-mode=overwrite"}, "invalid edit mode 'overwrite'; use insert or replace"},
      {{"--dry-run"}, "--dry-run goes with --set or --edit-mode"},
      // KIND.ITEM=VALUE and edit-mode=MODE, as --list prints them.
      {{"--set", "colour.A=7"}, "unknown display kind 'colour' in --set 'colour.A=7'; use adapter, single or multi"},
      {{"--set", "multi.Z=7"}, "unknown item 'Z' in --set; use a letter A-H or a name such as cmd-window-frame, or edit-mode"},
      {{"--set", "multi.A=1/1", "--set", "multi.display-utility-screen=2/1"}, "item A (Display utility: screen) is set twice"},
      {{"--set", "edit-mode=overwrite"}, "invalid edit mode 'overwrite' in --set; use insert or replace"},
      {{"--edit-mode=insert", "--set", "edit-mode=replace"}, "the edit mode is set twice"},
      {{"--set", "edit-mode=insert", "--edit-mode=replace"}, "the edit mode is set twice"},
      {{"--set", "edit-mode=insert", "--set", "Edit-Mode=insert"}, "the edit mode is set twice"},
      // --list, --file and --diff.
      {{"--list", "--check"}, "--list does not go with --check"},
      {{"--list", "--get", "A"}, "--list does not go with --get"},
      {{"--list", "--set", "A=7"}, "--set does not go with --list"},
      {{"--list", "--format=json"}, "--format goes with --check or --set"},
      {{"--list", "x"}, "unexpected argument 'x'"},
      {{"--file=F"}, "--file goes with --get or --list"},
      {{"--file=F", "--set", "A=7"}, "--file goes with --get or --list"},
      {{"--list", "--file="}, "the file for --file is empty"},
      {{"--diff"}, "--diff goes with --set or --edit-mode"},
      {{"--get", "A", "--diff"}, "--diff goes with --set or --edit-mode"},
      {{"--f=x"}, "option '--f' is ambiguous; possibilities: '--format' '--file'"},
  };
  for (const auto& [words, error] : cases) {
    // The whole command line is the label, since many rows begin with the same word.
    std::string line;
    for (const std::string& word : words) line += " " + word;
    EXPECT_EQ(Parse(words).error, error) << line;
  }
}

// --list, --file, --diff and the forms of --set that --list prints.
TEST(CommandLine, ListFileDiffAndTheKindInTheArgument) {
  // --list has no action of its own: it is a kGet with the list flag set, so code that handles
  // kGet has to look at the flag. The "-" for --file is kept as it was given.
  const ParsedCommandLine list = Parse({"-C", "a", "--list", "--file=-"});
  // An assertion, because the options mean nothing after a usage error. It leaves the test at
  // once.
  ASSERT_EQ(list.error, "");
  EXPECT_EQ(list.options.action, Options::Action::kGet);
  EXPECT_TRUE(list.options.list);
  EXPECT_EQ(list.options.file, "-");
  // Covers three shapes of argument: KIND.ITEM=VALUE, ITEM=VALUE, and edit-mode=MODE. In --set=C=7
  // the first equals sign belongs to the option and the second parts the item from its value.
  const ParsedCommandLine set =
      Parse({"--set=multi.C=15/1", "--set", "Adapter.output-window=112", "--set=C=7", "--set=edit-mode=replace",
             "--diff", "--dry-run"});
  ASSERT_EQ(set.error, "");
  // --dry-run turns what would be kSet into kDryRun, so the action alone tells whether this is a
  // trial.
  EXPECT_EQ(set.options.action, Options::Action::kDryRun);
  EXPECT_TRUE(set.options.diff);
  // Four --set words give three settings, because edit-mode=replace goes to editMode and not into
  // the list. The assertion also guards the indexing below.
  ASSERT_EQ(set.options.settings.size(), 3U);
  EXPECT_EQ(set.options.settings[0].kind, DisplayKind::kMultiColourMonitor);
  // The letters A to H are the items 1 to 8, so C is Item(3) and output-window, which is H, is
  // Item(8).
  EXPECT_EQ(set.options.settings[0].item, Item(3));
  EXPECT_EQ(set.options.settings[0].value, "15/1");
  // The kind was written "Adapter": its case does not matter.
  EXPECT_EQ(set.options.settings[1].kind, DisplayKind::kMonochromeAdapter);
  EXPECT_EQ(set.options.settings[1].item, Item(8));
  // Without a prefix the setting carries no kind, which keeps it apart from one whose argument
  // names a kind.
  EXPECT_EQ(set.options.settings[2].kind, std::nullopt);
  // The mode given through --set ends up in the same field that --edit-mode fills.
  EXPECT_EQ(set.options.editMode, EditMode::kReplace);
  // edit-mode=MODE alone is a --set of the edit mode.
  EXPECT_EQ(Parse({"--set", "edit-mode=insert"}).options.action, Options::Action::kSet);
}

// --format=json is known also when a usage error stopped the reading, so
// that the error can be answered in JSON.
TEST(CommandLine, JsonAskedForIsSeenPastAUsageError) {
  // The look for JSON follows the option rules even past the error. The last --format wins, so
  // json then text is false; a word behind "--" is no option; --form and --fo are clear
  // abbreviations, but --f could also be --file and so asks for nothing. The value may also be the
  // next word, as in "--form json".
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"--set", "A=7", "--format=json"}, true},
      {{"--display=bad", "--set", "A=7", "--format=json"}, true},
      {{"--display=bad", "--form", "json"}, true},
      {{"--bogus", "--fo=json"}, true},
      {{"--bogus", "--format=json", "--format=text"}, false},
      {{"--bogus", "--", "--format=json"}, false},
      {{"--bogus", "--f=json"}, false},
      {{"--set", "A=7"}, false},
  };
  // The flag is read from the result itself and not from options.form, because a usage error may
  // have stopped the reading before the form was set.
  for (const auto& [words, json] : cases) EXPECT_EQ(Parse(words).json, json) << words[0] << " " << words.back();
}

// Several rules broken at once: the first in the parser's order is the one
// said, whatever the order of the words. The options are judged before the
// words after them; --check's company, what it would do instead (--get,
// --set, --edit-mode) before what would only shape that; the report's form
// after those. --help and --version judge no company.
TEST(CommandLine, OfSeveralBrokenRulesTheFirstIsSaid) {
  // The rows with --check fix this order: --get first, then --set or --edit-mode, then --dry-run,
  // then --display, then clashes over the report's form, where --brief against --format comes
  // before --quiet against --brief. Standard input named twice is said only after those, and after
  // an empty file name too. Without --check, --quiet is named before --color and --brief, and each
  // of these two before --format. An empty message means that the line is accepted: --help and -V
  // pass over the options beside them, though not over a stray word.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--check", "--set", "A=7", "--dry-run"}, "--set does not go with --check"},
      {{"--dry-run", "--check", "--set", "A=7"}, "--set does not go with --check"},
      {{"--check", "--edit-mode=insert", "--dry-run"}, "--edit-mode does not go with --check"},
      {{"--check", "--dry-run", "--get=A"}, "--get does not go with --check"},
      {{"--check", "--set", "A=7", "--get=A"}, "--get does not go with --check"},
      {{"--check", "--display=multi", "--dry-run"}, "--dry-run does not go with --check"},
      {{"--check", "--brief", "--format=json", "--display=multi"}, "--display does not go with --check"},
      {{"--check", "-", "-", "--brief", "--format=json"}, "--brief does not go with --format=json"},
      {{"--check", "-", "-", "-q", "--brief", "--format=json"}, "--brief does not go with --format=json"},
      {{"--check", "--color", "-q", "--brief"}, "--quiet does not go with --brief"},
      {{"--check", "-", "-", "--display=multi"}, "--display does not go with --check"},
      {{"--check", "-", "-", ""}, "a file for --check is empty"},
      {{"--check", "", "-", "-"}, "a file for --check is empty"},
      {{"--dry-run", "file"}, "--dry-run goes with --set or --edit-mode"},
      {{"--get", "A", "file", "--dry-run"}, "--dry-run goes with --set or --edit-mode"},
      {{"--get", "A", "--set", "A=7", "--dry-run", "file"}, "--set does not go with --get"},
      {{"--set", "A=7", "--format=json", "x"}, "unexpected argument 'x'"},
      {{"--format=json", "file", "--brief"}, "--brief goes with --check"},
      {{"-q", "--color", "--brief"}, "--quiet goes with --check"},
      {{"--format=json", "--color"}, "--color goes with --check"},
      {{"--help", "--dry-run", "--brief", "--format=json"}, ""},
      {{"-V", "--check", "--display=multi"}, ""},
      {{"--help", "--brief", "x"}, "unexpected argument 'x'"},
  };
  for (const auto& [words, error] : cases) {
    // The order of the words is what these rows vary, so the label shows them all.
    std::string line;
    for (const std::string& word : words) line += " " + word;
    EXPECT_EQ(Parse(words).error, error) << line;
  }
}

// Form and colour are separate fields. Without options they are kText and kAuto, and a bare
// --color means kAlways, as "always" and "yes" do.
TEST(CommandLine, CheckReportForms) {
  using Form = Options::Form;
  using Colour = Options::Colour;
  // Where an option is repeated the last one counts, and clashes are judged on that result: json
  // then text leaves the text form, so --color beside them is accepted. Giving --brief or --quiet
  // twice is no clash either.
  const std::tuple<std::vector<std::string>, Form, Colour> cases[] = {
      {{"--check"}, Form::kText, Colour::kAuto},
      {{"--check", "--format=json"}, Form::kJson, Colour::kAuto},
      {{"--format", "text", "--check"}, Form::kText, Colour::kAuto},
      {{"--check", "--color"}, Form::kText, Colour::kAlways},
      {{"--check", "--color=always"}, Form::kText, Colour::kAlways},
      {{"--check", "--color=never"}, Form::kText, Colour::kNever},
      {{"--colo=auto", "--check"}, Form::kText, Colour::kAuto},
      {{"--check", "--color=never", "--color=yes", "--form=text"}, Form::kText, Colour::kAlways},
      // The last --format is the form.
      {{"--check", "--format=text", "--form=json"}, Form::kJson, Colour::kAuto},
      {{"--check", "--format=json", "--format=text", "--color"}, Form::kText, Colour::kAlways},
      {{"--check", "--brief", "--brief"}, Form::kBrief, Colour::kAuto},
      {{"-q", "--check", "--quiet"}, Form::kQuiet, Colour::kAuto},
  };
  for (const auto& [words, form, colour] : cases) {
    const ParsedCommandLine parsed = Parse(words);
    SCOPED_TRACE(words.back());
    // A failure here ends the whole test, so the rows after it are not tried.
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.action, Options::Action::kCheck);
    EXPECT_EQ(parsed.options.form, form);
    EXPECT_EQ(parsed.options.colour, colour);
  }
}

// --palette, and QUELT_PALETTE where it is not given: set and empty is
// unset, an unknown value a usage error (but not for --help).
TEST(CommandLine, ThePaletteFromTheOptionOrTheEnvironment) {
  // The environment's value has three states that must stay apart: nullptr is unset, "" is set but
  // counts as unset, and other text is judged as a palette's name.
  struct Case {
    const char* environment;  // nullptr: unset
    std::vector<std::string> words;
    // True for "terminal", false for "pc" and where nothing was chosen.
    bool ownPalette;
    std::string error;
  };
  // The option wins over the variable in both directions. A bad variable is an error only when it
  // would be used: "bright" stops a plain run, but not one with --palette=pc or --help. Its
  // message names the variable and not the option, so the user knows which one to mend.
  const Case cases[] = {
      {nullptr, {}, false, ""},
      {nullptr, {"--palette=terminal"}, true, ""},
      {nullptr, {"--palette", "pc"}, false, ""},
      {nullptr, {"--pal=terminal", "--check", "--color"}, true, ""},
      {nullptr, {"--palette=theme"}, false, "invalid palette 'theme'; use pc or terminal"},
      {"terminal", {}, true, ""},
      {"terminal", {"--palette=pc"}, false, ""},
      {"pc", {"--palette=terminal"}, true, ""},
      {"", {}, false, ""},
      {"bright", {}, false, "invalid QUELT_PALETTE 'bright'; use pc or terminal"},
      {"bright", {"--palette=pc"}, false, ""},
      {"bright", {"--help"}, false, ""},
  };
  for (const Case& c : cases) {
    // Both parts are guarded, since the variable may be a null pointer and the first rows have no
    // words.
    SCOPED_TRACE(testing::Message() << (c.environment ? c.environment : "(unset)") << " "
                                    << (c.words.empty() ? "" : c.words.front()));
    // Each row sets or clears the variable itself, so neither an earlier row nor the environment
    // the tests were started in can decide the outcome. The 1 makes setenv replace a value already
    // there.
    if (c.environment != nullptr) {
      ::setenv("QUELT_PALETTE", c.environment, 1);
    } else {
      ::unsetenv("QUELT_PALETTE");
    }
    // The variable is needed only during this call and is cleared straight after it, before
    // anything is compared, so that it does not leak into later tests.
    const ParsedCommandLine parsed = Parse(c.words);
    ::unsetenv("QUELT_PALETTE");
    EXPECT_EQ(parsed.error, c.error);
    // After an error the palette has no meaning, so it is compared only in rows that expect
    // success.
    if (c.error.empty()) {
      EXPECT_EQ(parsed.options.ownPalette, c.ownPalette);
    }
  }
}

// --get: each item as --set names it, edit-mode and all, in the order given.
TEST(CommandLine, GetFormsAndWhatTheyAskFor) {
  // Letters and names are taken in either case, and a name may be written with blanks or hyphens:
  // h, "Output window" and output-window are all item 8. The list keeps the order given and drops
  // nothing, so "Output window" followed by ALL stays two entries although the second covers the
  // first.
  const std::pair<std::vector<std::string>, std::vector<GetItem>> cases[] = {
      {{"--get", "A"}, {GetOf(Item(1))}},
      {{"--get=cmd-window-frame", "--get", "h", "-C", "dir"}, {GetOf(Item(3)), GetOf(Item(8))}},
      {{"--get", "Edit-Mode", "--get=all", "--display=multi"}, {kGetEditMode, kGetAll}},
      {{"--get", "Output window", "--get", "ALL"}, {GetOf(Item(8)), kGetAll}},
  };
  for (const auto& [words, items] : cases) {
    // The second word tells the rows apart better than the first, which is usually just --get.
    // Each row has at least two words.
    SCOPED_TRACE(words[1]);
    const ParsedCommandLine parsed = Parse(words);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.action, Options::Action::kGet);
    EXPECT_EQ(parsed.options.gets, items);
  }
  // --brief, -q and --format=json with --set are taken.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"--check", "--brief", "x"},
                                                std::vector<std::string>{"-q", "--check"},
                                                std::vector<std::string>{"--set", "A=7", "--format=json"}}) {
    // Only acceptance is checked in this loop; the forms that come of such lines are checked
    // below.
    EXPECT_EQ(Parse(words).error, "") << words[0] << " " << words[1];
  }
  EXPECT_EQ(Parse({"--check", "--brief"}).options.form, Options::Form::kBrief);
  EXPECT_EQ(Parse({"--check", "--quiet"}).options.form, Options::Form::kQuiet);
  // The report's form is not tied to --check: with --set, JSON is the form of the answer and the
  // action stays a setting.
  EXPECT_EQ(Parse({"--set", "A=7", "--format=json"}).options.form, Options::Form::kJson);
}

TEST(CommandLine, SetFormsAndWhatTheyAskFor) {
  // What a row expects of a line that sets something. Settings are given as item number and value
  // text, in the order of the command line.
  struct Case {
    std::vector<std::string> words;
    // The value is text because the parser does not judge it: an empty one and "1=2" are both
    // passed on as they stand.
    std::vector<std::pair<int, std::string>> settings;  // item, value text
    std::optional<EditMode> editMode;
    bool dryRun;
    std::optional<DisplayKind> displayKind;
  };
  // The argument is cut at its first equals sign and the value keeps its blanks: "Output window=
  // 112 " gives item 8 and " 112 ", and "A=1=2" gives item 1 and "1=2". A repeated --edit-mode is
  // no error and the last one counts, while mixing it with --set edit-mode=MODE is refused as set
  // twice. --dry is enough for --dry-run, because no other long option begins that way.
  const Case cases[] = {
      {{"--set", "A=7"}, {{1, "7"}}, {}, false, {}},
      {{"--set=C=14 on 1", "--display=multi"}, {{3, "14 on 1"}}, {}, false, DisplayKind::kMultiColourMonitor},
      {{"--set", "cmd-window-frame=15/1", "--set", "h=default"}, {{3, "15/1"}, {8, "default"}}, {}, false, {}},
      {{"--set", "Output window= 112 ", "--dry-run"}, {{8, " 112 "}}, {}, true, {}},
      {{"--set", "B=", "-C", "dir"}, {{2, ""}}, {}, false, {}},  // the value is judged with the kind
      {{"--edit-mode=replace"}, {}, EditMode::kReplace, false, {}},
      {{"--edit-mode", "INSERT", "--set", "A=1=2"}, {{1, "1=2"}}, EditMode::kInsert, false, {}},
      {{"--edit-mode=insert", "--edit-mode=replace", "--dry"}, {}, EditMode::kReplace, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    const ParsedCommandLine parsed = Parse(c.words);
    ASSERT_EQ(parsed.error, "");
    // The expected action follows from the row's dryRun flag; an edit mode without any item is a
    // kSet as well.
    EXPECT_EQ(parsed.options.action, c.dryRun ? Options::Action::kDryRun : Options::Action::kSet);
    std::vector<std::pair<int, std::string>> settings;
    // Settings are flattened to pairs so that one comparison covers count, order and content. The
    // kind inside a setting is left out here; the test of --list and --diff checks it.
    for (const Setting& setting : parsed.options.settings) settings.emplace_back(setting.item.number(), setting.value);
    EXPECT_EQ(settings, c.settings);
    EXPECT_EQ(parsed.options.editMode, c.editMode);
    // The flag is kept beside the action, so both have to agree for a trial run.
    EXPECT_EQ(parsed.options.dryRun, c.dryRun);
    // This is the kind from --display for the whole command, a different field from the kind a
    // single --set may carry in its argument.
    EXPECT_EQ(parsed.options.displayKind, c.displayKind);
  }
}

}  // namespace
}  // namespace quelt
