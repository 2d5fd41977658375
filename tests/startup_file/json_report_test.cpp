// The JSON form of --check: strings that are valid JSON in ASCII whatever
// the bytes, one byte a code point, and a document per file whatever the
// previous one held. Parsing by a real JSON parser is the shell suite's
// part (tests/terminal/check_many_test.sh, through jq).
#include "startup_file/json_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/screens/editor_run.h"

namespace quelt {
namespace {

using testing::ScratchDirectory;

TEST(CheckJsonReport, StringsAreAsciiWithEachByteOneCodePoint) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"&C 15,15,31", "\"&C 15,15,31\""},
      {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
      {std::string("\0\x1f\x7f", 3), "\"\\u0000\\u001f\\u007f\""},
      {"\x1b]2;x\x07", "\"\\u001b]2;x\\u0007\""},
      {"caf\xc3\xa9 \xff\x80", "\"caf\\u00c3\\u00a9 \\u00ff\\u0080\""},
      {"/", "\"/\""},
  };
  for (const auto& [bytes, json] : cases) EXPECT_EQ(JsonString(bytes), json);
  // Every byte value, one after the other: nothing outside printable ASCII
  // is left as it was.
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  for (const char ch : JsonString(all)) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << static_cast<int>(ch);
}

std::string JsonOf(const std::vector<std::pair<std::string, std::string>>& files) {
  ScratchDirectory dir;
  for (const auto& [name, bytes] : files) dir.Write(name, bytes);
  PosixFileSystem fileSystem(dir.path().c_str());
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = ::open_memstream(&data, &size);
  std::FILE* error = std::fopen("/dev/null", "w");
  JsonCheckReport report(out, error);
  for (const auto& [name, bytes] : files) CheckStartupFile(fileSystem, name, name, report);
  CheckStartupFile(fileSystem, "MISSING.INI", "MISSING.INI", report);
  EXPECT_EQ(report.Finish(), 0);
  std::fclose(out);
  std::fclose(error);
  std::string text(data, size);
  std::free(data);
  return text;
}

// A document per file, each on its own line and complete, however the one
// before it ended: lines, an overflow, a mark, a file that is missing.
TEST(CheckJsonReport, OneWholeDocumentPerFile) {
  const std::string text = JsonOf({{"A.INI", "&A 99999\r\n"}, {"B.INI", "%E\r\n&C 15,15,31\x1a\x1a"}});
  const std::string expected[] = {
      "{\"file\":\"A.INI\",\"size\":10,\"lines\":[{\"number\":1,\"text\":\"&A 99999\",\"fate\":\"overflow\","
      "\"cut\":false}],\"endMark\":null,\"table\":null,\"editMode\":null,\"error\":{\"message\":\"Overflow\","
      "\"address\":\"0012:0003\",\"line\":1,\"detail\":\"A.INI, line 1: &A 99999\"}}",
      "{\"file\":\"B.INI\",\"size\":17,\"lines\":[{\"number\":1,\"text\":\"%E\",\"fate\":\"edit-mode\",\"cut\":false},"
      "{\"number\":2,\"text\":\"&C 15,15,31\",\"fate\":\"item\",\"item\":\"C\",\"element\":\"Cmd window: frame\","
      "\"fields\":{\"adapter\":{\"fate\":\"stored\",\"value\":15},\"single\":{\"fate\":\"stored\",\"value\":15},"
      "\"multi\":{\"fate\":\"stored\",\"value\":31}},\"moreFields\":false,\"cut\":false}],"
      "\"endMark\":{\"offset\":15,\"bytesAfter\":1},\"table\":{\"A\":{\"element\":\"Display utility: screen\","
      "\"adapter\":7,\"single\":7,\"multi\":{\"attribute\":30,\"foreground\":14,\"background\":1}},",
      "{\"file\":\"MISSING.INI\",\"size\":null,\"lines\":[],\"endMark\":null,\"table\":null,\"editMode\":null,"
      "\"error\":{\"message\":\"File not found\",\"address\":\"0012:0001\",\"line\":null,"
      "\"detail\":\"MISSING.INI: No such file or directory\"}}",
  };
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0], expected[0]);
  EXPECT_EQ(lines[1].substr(0, expected[1].size()), expected[1]);
  EXPECT_TRUE(lines[1].ends_with(",\"editMode\":\"REPLACE\",\"error\":null}")) << lines[1];
  EXPECT_EQ(lines[2], expected[2]);
}

}  // namespace
}  // namespace quelt
