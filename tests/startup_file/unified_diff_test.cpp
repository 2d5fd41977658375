// The unified diff of the start-up file: the exact text diff -u gives for
// the cases an administrator sees (a changed value, a new file, a file
// emptied, changes far apart and close together), and over many random
// pairs a diff that patches before into after with the fewest lines
// changed, checked against a plain table of the longest common subsequence.
#include "startup_file/unified_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quelt {
namespace {

using Lines = std::vector<std::string>;

TEST(UnifiedDiff, ReadsLinesAsTheReaderDoes) {
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"H\r\n&C 1,2,3\r\n\x1a", {"H", "&C 1,2,3"}},
      {"a\rb\r\nc", {"a", "b", "c"}},            // a lone CR ends a line; a last line without one counts
      {"a\nb\r\n", {"a", "b"}},                  // a lone LF ends a line too (a Linux editor's file)
      {"a\n\rb\n\n", {"a", "", "b", ""}},          // LF CR is two line ends, as the reader has it
      {"a\r\n\r\n\x1a&X\r\n", {"a", ""}},         // nothing after the mark is read
      {"\r\n\r\n", {"", ""}},
  };
  for (const auto& [bytes, lines] : cases) EXPECT_EQ(StartupFileLines(bytes), lines) << bytes;
}

TEST(UnifiedDiff, GivesWhatDiffUGives) {
  struct Case {
    Lines before, after;
    std::string hunks;  // after the two header lines
  };
  const Lines file = {"KORVANE Start-up file created/revised 01-02-2026", "%C", "&C 7,15,78"};
  const Case cases[] = {
      {file,
       {"KORVANE Start-up file created/revised 01-04-2027", "%C", "&C 7,15,31"},
       "@@ -1,3 +1,3 @@\n-KORVANE Start-up file created/revised 01-02-2026\n+KORVANE Start-up file created/revised "
       "01-04-2027\n %C\n-&C 7,15,78\n+&C 7,15,31\n"},
      {{}, {"H", "%C"}, "@@ -0,0 +1,2 @@\n+H\n+%C\n"},
      {{"H"}, {}, "@@ -1 +0,0 @@\n-H\n"},
      {{"a"}, {"b"}, "@@ -1 +1 @@\n-a\n+b\n"},
      // Seven common lines between two changes part them into two hunks.
      {{"x", "1", "2", "3", "4", "5", "6", "7", "y"},
       {"X", "1", "2", "3", "4", "5", "6", "7", "Y"},
       "@@ -1,4 +1,4 @@\n-x\n+X\n 1\n 2\n 3\n@@ -6,4 +6,4 @@\n 5\n 6\n 7\n-y\n+Y\n"},
      // Six join them.
      {{"x", "1", "2", "3", "4", "5", "6", "y"},
       {"X", "1", "2", "3", "4", "5", "6", "Y"},
       "@@ -1,8 +1,8 @@\n-x\n+X\n 1\n 2\n 3\n 4\n 5\n 6\n-y\n+Y\n"},
      {{"a", "b", "c", "d", "e"}, {"a", "b", "c", "X", "d", "e"}, "@@ -1,5 +1,6 @@\n a\n b\n c\n+X\n d\n e\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnifiedDiff(c.before, c.after, "a/KORVANE.INI", "b/KORVANE.INI"),
              "--- a/KORVANE.INI\n+++ b/KORVANE.INI\n" + c.hunks);
  }
  EXPECT_EQ(UnifiedDiff(file, file, "a", "b"), "");
  EXPECT_EQ(UnifiedDiff({}, {}, "a", "b"), "");
}

// `before` patched by `diff`, each hunk's old lines checked where it says
// they are; the lines removed and added counted in `changed`.
Lines Patched(const Lines& before, const std::string& diff, size_t& changed) {
  std::istringstream in(diff);
  std::string line;
  std::getline(in, line);
  EXPECT_TRUE(line.starts_with("--- "));
  std::getline(in, line);
  EXPECT_TRUE(line.starts_with("+++ "));
  Lines out;
  size_t at = 0;
  changed = 0;
  while (std::getline(in, line)) {
    if (line.starts_with("@@ -")) {
      size_t start = std::stoul(line.substr(4));
      size_t count = 1;
      const size_t comma = line.find(',');
      if (comma != std::string::npos && comma < line.find(' ', 4)) count = std::stoul(line.substr(comma + 1));
      if (count > 0) --start;
      EXPECT_GE(start, at);
      while (at < start) out.push_back(before.at(at++));
      continue;
    }
    const std::string text = line.substr(1);
    if (line[0] == ' ' || line[0] == '-') {
      EXPECT_EQ(before.at(at), text);
      ++at;
    }
    if (line[0] == ' ' || line[0] == '+') out.push_back(text);
    changed += line[0] != ' ';
  }
  while (at < before.size()) out.push_back(before[at++]);
  return out;
}

size_t FewestChanged(const Lines& a, const Lines& b) {
  std::vector<std::vector<size_t>> table(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
  }
  return a.size() + b.size() - 2 * table[a.size()][b.size()];
}

TEST(UnifiedDiff, PatchesBeforeIntoAfterWithTheFewestLinesChanged) {
  std::mt19937 random(33);
  const auto lines = [&](size_t most) {
    Lines made(random() % (most + 1));
    // Few distinct lines, so that many are alike and the alignment matters.
    for (std::string& line : made) line = std::string(1, static_cast<char>('a' + random() % 4));
    return made;
  };
  for (int round = 0; round < 2000; ++round) {
    const Lines before = lines(round % 3 == 0 ? 30 : 12);
    const Lines after = lines(round % 5 == 0 ? 3 : 12);
    const std::string diff = UnifiedDiff(before, after, "a", "b");
    if (before == after) {
      EXPECT_EQ(diff, "");
      continue;
    }
    size_t changed = 0;
    ASSERT_EQ(Patched(before, diff, changed), after) << diff;
    EXPECT_EQ(changed, FewestChanged(before, after)) << diff;
  }
}

}  // namespace
}  // namespace quelt
