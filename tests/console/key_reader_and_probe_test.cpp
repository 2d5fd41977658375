// The key reader's codes and the file-existence probe's answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/file_probe.h"
#include "console/key_reader.h"
#include "platform/scripted_machine.h"
#include "tests/support/scratch.h"

namespace quelt {
namespace {

TEST(KeyReader, KeyCodesSignExtendBothCodes) {
  struct Case {
    KeyStroke stroke;
    int16_t code;
  };
  const Case cases[] = {
      {keys::Esc, 27},      {keys::Enter, 13},     {keys::Backspace, 8}, {keys::Char('Y'), 89},
      {keys::Char('y'), 121}, {keys::F(1), -59},   {keys::F(8), -66},    {keys::F(9), -67},
      {keys::F(10), -68},   {keys::Up, -72},       {{130, 0}, -126},     {{197, 0}, -59},
      {{255, 0}, -1},       {{0, 133}, 123},  // a scan code of 128+ is a signed byte too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyCodeOf(c.stroke), c.code) << int(c.stroke.character) << "/" << int(c.stroke.scan);
  }
}

TEST(KeyReader, FunctionKeysByNumber) {
  // Scan codes and KeyCodes of Fn, what the reader makes of a key of that
  // scan code, and n back from a KeyCode; n out of range names no key.
  struct Case {
    int n;
    uint8_t scanCode;
    int16_t code;
  };
  const Case cases[] = {{1, 59, -59},  {2, 60, -60},   {8, 66, -66}, {9, 67, -67}, {10, 68, -68},
                        {11, 133, 123}, {12, 134, 122}, {0, 0, 0},    {13, 0, 0},   {-1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(scan::FunctionKey(c.n), c.scanCode);
    EXPECT_EQ(keycode::FunctionKey(c.n), c.code);
    if (c.scanCode == 0) continue;  // no key to press
    ScriptedMachine machine;
    TextConsole console(machine);
    machine.Press(KeyStroke{0, c.scanCode});
    int16_t keyCode = 99;
    ReadCommandKey(console, keyCode);
    EXPECT_EQ(keyCode, c.code);
  }
  struct Number {
    int16_t code;
    int n;
  };
  const Number numbers[] = {
      {-59, 1}, {-60, 2}, {-66, 8}, {-67, 9}, {-68, 10},
      {-58, 0}, {-69, 0}, {0, 0},   {59, 0},  {123, 0},  // F11 and F12 have no number here
      {KeyCodeOf({197, 0}), 1},                          // a character that reads as F1 counts as F1
      {KeyCodeOf(keys::Up), 0},   {KeyCodeOf(keys::Esc), 0},
  };
  for (const Number& c : numbers) EXPECT_EQ(keycode::FunctionKeyNumber(c.code), c.n) << c.code;
}

// For the menus a character never gives a function key's code: the pasted
// characters 188..197 read as 0, the keys without a character as KeyCodeOf gives them.
TEST(KeyReader, ReadCommandKeyGivesNoFunctionKeyForACharacter) {
  const std::pair<KeyStroke, int16_t> cases[] = {
      {{188, 0}, 0}, {{197, 0}, 0}, {{130, 0}, 0}, {{197, 59}, 0}, {keys::F(1), -59}, {keys::F(10), -68},
      {keys::Esc, 27}, {keys::Char('y'), 121}, {keys::Up, -72},
  };
  for (const auto& [stroke, code] : cases) {
    ScriptedMachine machine;
    TextConsole console(machine);
    machine.Press(stroke);
    int16_t keyCode = 99;
    ReadCommandKey(console, keyCode);
    EXPECT_EQ(keyCode, code) << int(stroke.character) << "/" << int(stroke.scan);
  }
}

TEST(FileProbe, OnlyAnOrdinaryFileOfThatNameCounts) {
  testing::ScratchDirectory dir;
  PosixFileSystem fileSystem(dir.path().c_str());
  dir.Write("KORVANE.INI", "x");
  dir.Write("OTHER.INI", "x");
  std::filesystem::create_directory(dir / "ADIR.INI");
  ::mkfifo((dir / "PIPE.INI").c_str(), 0600);
  std::filesystem::create_symlink(dir / "OTHER.INI", dir / "LINK.INI");
  std::filesystem::create_symlink(dir / "NOWHERE", dir / "DANGLE.INI");
  struct Case {
    std::string name;
    int16_t status;
  };
  const std::vector<Case> cases = {
      {std::string("KORVANE.INI \0", 13), 0},
      {"KORVANE.INI", 0},
      {"KORVANE.INI junk", 0},  // the name ends at its first blank
      {"MISSING.INI ", 2},
      {"ADIR.INI ", 2},
      {"PIPE.INI ", 2},
      {"LINK.INI ", 0},
      {"DANGLE.INI ", 2},
      {"KORVANE.IN? ", 2},
      {"*.INI ", 2},
      {"Q:KORVANE.INI ", 2},
      {" KORVANE.INI", 2},  // leading separators are not skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int16_t status = -1;
    FileExists(fileSystem, status, c.name);
    EXPECT_EQ(status, c.status);
  }
}

}  // namespace
}  // namespace quelt
