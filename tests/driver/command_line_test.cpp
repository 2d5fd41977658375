// The command line: what each form asks for, and the usage errors.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/run_state.h"

namespace quelt {
namespace {

ParsedCommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "quelt");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(CommandLine, FormsAndWhatTheyAskFor) {
  using Action = Options::Action;
  struct Case {
    std::vector<std::string> words;
    Action action;
    std::string checkFile;
    std::string directory;
    int16_t displayKind;  // 0: none
    bool mouse;
  };
  const Case cases[] = {
      {{}, Action::kRun, "KORVANE.INI", "", 0, true},
      {{"-h"}, Action::kHelp, "KORVANE.INI", "", 0, true},
      {{"--help"}, Action::kHelp, "KORVANE.INI", "", 0, true},
      {{"-V"}, Action::kVersion, "KORVANE.INI", "", 0, true},
      {{"--vers"}, Action::kVersion, "KORVANE.INI", "", 0, true},  // long options may be abbreviated
      {{"--check"}, Action::kCheck, "KORVANE.INI", "", 0, true},
      {{"--check", "OTHER.INI"}, Action::kCheck, "OTHER.INI", "", 0, true},
      {{"OTHER.INI", "--check"}, Action::kCheck, "OTHER.INI", "", 0, true},
      {{"--check", "--", "-odd.ini"}, Action::kCheck, "-odd.ini", "", 0, true},
      {{"-C", "dir"}, Action::kRun, "KORVANE.INI", "dir", 0, true},
      {{"-Cdir"}, Action::kRun, "KORVANE.INI", "dir", 0, true},
      {{"--directory=dir", "--check"}, Action::kCheck, "KORVANE.INI", "dir", 0, true},
      {{"--display=adapter"}, Action::kRun, "KORVANE.INI", "", kMonochromeAdapter, true},
      {{"--display", "single"}, Action::kRun, "KORVANE.INI", "", kSingleColourMonitor, true},
      {{"--display=multi", "--no-mouse"}, Action::kRun, "KORVANE.INI", "", kMultiColourMonitor, false},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = Parse(c.words);
    SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.action, c.action);
    EXPECT_EQ(parsed.options.checkFile, c.checkFile);
    EXPECT_EQ(parsed.options.directory, c.directory);
    EXPECT_EQ(parsed.options.displayKind.value_or(0), c.displayKind);
    EXPECT_EQ(parsed.options.mouse, c.mouse);
  }
}

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "invalid option '--bogus'"},
      {{"-x"}, "invalid option '-x'"},
      {{"-C"}, "option '-C' needs an argument"},
      {{"--directory"}, "option '--directory' needs an argument"},
      {{"-C", ""}, "the directory for -C is empty"},
      {{"--display=colour"}, "invalid display kind 'colour'; use adapter, single or multi"},
      {{"file"}, "unexpected argument 'file'"},
      {{"--check", "a", "b"}, "--check takes one file, not 2"},
      {{"--check", "--display=multi"}, "--display does not go with --check"},
      {{"--help=x"}, "invalid option '--help=x'"},
  };
  for (const auto& [words, error] : cases) EXPECT_EQ(Parse(words).error, error) << words[0];
}

}  // namespace
}  // namespace quelt
