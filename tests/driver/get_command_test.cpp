// --get on real files: each value in the words --set takes, all of them
// given back to --set on another directory making the same column, the
// edit mode, a value --set would refuse, what stops a run; and --set's JSON
// answer.
#include "driver/get_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "console/today_date.h"
#include "driver/check_path.h"
#include "driver/run.h"
#include "driver/set_command.h"
#include "driver/set_json.h"
#include "shared/legal_values.h"
#include "shared/defaults.h"
#include "startup_file/common.h"
#include "tests/screens/editor_run.h"
#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::ScratchDirectory;

const ScriptedMachine kClock;

// --get on item `number`.
GetItem Of(int number) { return GetOf(Item(number)); }

GetReport GetIn(const ScratchDirectory& dir, std::optional<DisplayKind> kind, std::vector<GetItem> items) {
  PosixFileSystem fileSystem(dir.path().c_str());
  return RunGetJob(fileSystem, kClock, GetJob{kind, std::move(items), ""});
}

RunState ReadBack(const ScratchDirectory& dir) {
  PosixFileSystem fileSystem(dir.path().c_str());
  FileServices files(fileSystem, kClock);
  RunState state;
  FillBuiltinAttributes(state);
  ReadStartupFileAtStart(files, state);
  return state;
}

// A random legal column for each kind in one file: --get all on it, each
// line given to --set on an empty directory, makes the same column there.
TEST(GetCommand, AllGivenBackToSetMakesTheSameColumn) {
  std::mt19937 random(20270103);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int trial = 0; trial < 60; ++trial) {
    const auto kind = static_cast<DisplayKind>(pick(1, kKinds));
    std::string file;
    for (int item = 1; item <= kItems; ++item) {
      std::string fields[kKinds];
      for (const DisplayKind k : kDisplayKinds) {
        int value = 0;
        if (k == DisplayKind::kMultiColourMonitor) {
          value = pick(1, 127);  // a foreground 0-15 on a background 0-7, not 0 on 0
        } else {
          const auto legal = LegalRenditions(k);
          value = legal[static_cast<size_t>(pick(0, static_cast<int>(legal.size()) - 1))];
        }
        fields[KindIndex(k)] = std::to_string(value);
      }
      if (pick(0, 2) == 0) continue;  // left to the built-in values
      file += std::string("&") + Item(item).letter() + " " + fields[0] + "," + fields[1] + "," + fields[2] + "\r\n";
    }
    SCOPED_TRACE(file);
    ScratchDirectory from;
    from.Write(kStartupFileName, file);
    const GetReport got = GetIn(from, kind, {kGetAll});
    ASSERT_EQ(got.status, 0) << got.error;
    EXPECT_EQ(got.error, "");
    Options options;
    std::string lines = got.text;
    int count = 0;
    for (size_t end; (end = lines.find('\n')) != std::string::npos; lines.erase(0, end + 1), ++count) {
      const std::string line = lines.substr(0, end);
      ASSERT_EQ(line[1], '=') << line;
      EXPECT_EQ(line[0], 'A' + count) << "in menu order";
      options.settings.push_back({ItemLettered(line[0]).value(), line.substr(2), {}});
    }
    EXPECT_EQ(count, kItems);
    SetJob job;
    ASSERT_EQ(MakeSetJob(options, kind, job), "");
    ScratchDirectory to;
    PosixFileSystem toFiles(to.path().c_str());
    ASSERT_EQ(RunSetJob(toFiles, kClock, job).status, 0);
    const RunState source = ReadBack(from);
    const RunState copy = ReadBack(to);
    for (int item = 1; item <= kItems; ++item) {
      EXPECT_EQ(copy.currentAttributes.at(kind, item), source.currentAttributes.at(kind, item)) << item;
    }
    EXPECT_EQ(GetIn(to, kind, {kGetAll}).text, got.text);
  }
}

TEST(GetCommand, EachValueInTheWordsSetTakes) {
  ScratchDirectory dir;
  dir.Write(kStartupFileName, "%E\r\n&C 15,120,31\r\n&H 99,7,200\r\n");
  struct Case {
    std::optional<DisplayKind> kind;
    std::vector<GetItem> items;
    std::string text;
    std::string note;  // a part of standard error, or "" for none
  };
  const Case cases[] = {
      {DisplayKind::kMultiColourMonitor, {Of(3), kGetEditMode, Of(1)}, "15/1\nreplace\n14/1\n", ""},
      {DisplayKind::kSingleColourMonitor, {Of(3)}, "120\n", ""},
      {{}, {kGetEditMode}, "replace\n", ""},
      // Values a file may hold that no editor takes: given as they are, with a note.
      {DisplayKind::kMonochromeAdapter, {Of(8)}, "99\n", "note: the file holds a value --set does not take: H (Output window)"},
      {DisplayKind::kMultiColourMonitor, {Of(8)}, "8/12\n", "'8/12' is not legal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const GetReport report = GetIn(dir, c.kind, c.items);
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.text, c.text);
    if (c.note.empty()) {
      EXPECT_EQ(report.error, "");
    } else {
      EXPECT_NE(report.error.find(c.note), std::string::npos) << report.error;
    }
  }
  ScratchDirectory none;
  EXPECT_EQ(GetIn(none, DisplayKind::kSingleColourMonitor, {Of(1), kGetEditMode}).text, "7\ninsert\n") << "the built-in values";
}

// --list: every kind's values in --set's KIND.ITEM=VALUE form, the file's
// where it has them, then the edit mode (the copy through --set is the
// shell suite's, tests/terminal/without_screen_test.sh).
TEST(GetCommand, TheListGivesEveryKindThenTheEditMode) {
  ScratchDirectory from;
  from.Write(kStartupFileName, "%E\r\n&C 15,120,31\r\n&H 1,7,200\r\n");
  const GetReport list = GetIn(from, {}, {});
  EXPECT_EQ(list.text, "");
  PosixFileSystem fromFiles(from.path().c_str());
  const GetReport got = RunGetJob(fromFiles, kClock, GetJob{{}, {}, "", true});
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.text,
            "adapter.A=7\nadapter.B=112\nadapter.C=15\nadapter.D=7\nadapter.E=112\nadapter.F=112\nadapter.G=1\n"
            "adapter.H=1\n"
            "single.A=7\nsingle.B=112\nsingle.C=120\nsingle.D=7\nsingle.E=112\nsingle.F=112\nsingle.G=7\nsingle.H=7\n"
            "multi.A=14/1\nmulti.B=12/0\nmulti.C=15/1\nmulti.D=7/4\nmulti.E=7/6\nmulti.F=8/5\nmulti.G=0/7\n"
            "multi.H=8/12\n"
            "edit-mode=replace\n");
  EXPECT_NE(got.error.find("'8/12' is not legal"), std::string::npos) << got.error;
}

// Without a file the values are the built-in ones, and a note says so;
// with one, no note.
TEST(GetCommand, NoFileIsToldBesideTheBuiltInValues) {
  ScratchDirectory none;
  PosixFileSystem fileSystem(none.path().c_str());
  const GetReport report = RunGetJob(fileSystem, kClock, GetJob{DisplayKind::kMonochromeAdapter, {Of(1)}, "/srv/north/"});
  EXPECT_EQ(report.status, 0);
  EXPECT_FALSE(report.found);
  EXPECT_EQ(report.text, "7\n");
  EXPECT_EQ(report.error, "note: no /srv/north/KORVANE.INI; these are the built-in values\n");
  // A FIFO under the name is read as no file, but it is there.
  ASSERT_EQ(::mkfifo((none / kStartupFileName).c_str(), 0644), 0);
  const GetReport fifo = RunGetJob(fileSystem, kClock, GetJob{DisplayKind::kMonochromeAdapter, {Of(1)}, "north/"});
  EXPECT_EQ(fifo.text, "7\n");
  EXPECT_EQ(fifo.error, "note: north/KORVANE.INI is a FIFO, not an ordinary file; these are the built-in values\n");
  ::unlink((none / kStartupFileName).c_str());
  std::filesystem::create_symlink("GONE.INI", none / kStartupFileName);
  EXPECT_EQ(RunGetJob(fileSystem, kClock, GetJob{DisplayKind::kMonochromeAdapter, {Of(1)}, ""}).error,
            "note: KORVANE.INI is a symbolic link that leads to no ordinary file; these are the built-in values\n");
  ::unlink((none / kStartupFileName).c_str());
  none.Write(kStartupFileName, "");
  const GetReport empty = RunGetJob(fileSystem, kClock, GetJob{DisplayKind::kMonochromeAdapter, {Of(1)}, ""});
  EXPECT_TRUE(empty.found);
  EXPECT_EQ(empty.error, "");
}

// --file: a path read as --check reads it, a pipe behind /dev/fd/N as
// standard input; a file not there cannot be read.
TEST(GetCommand, TheFileNamedAndAPipeBehindItsDescriptor) {
  ScratchDirectory dir;
  dir.Write(kStartupFileName, "&C 15,120,31\r\n");
  const GetJob job{DisplayKind::kMultiColourMonitor, {Of(3), kGetEditMode}, ""};
  const std::string path = (dir / kStartupFileName).string();
  EXPECT_EQ(RunGetJobOn(path, path, job).text, "15/1\ninsert\n");
  const GetReport missing = RunGetJobOn((dir / "NONE.INI").string(), "there/NONE.INI", job);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.text, "");
  EXPECT_NE(missing.error.find("File not found"), std::string::npos) << missing.error;
  EXPECT_NE(missing.error.find("there/NONE.INI"), std::string::npos) << missing.error;

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string bytes = "%E\r\n&C 1,2,79\r\n";
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(ends[1]);
  const std::string named = "/dev/fd/" + std::to_string(ends[0]);
  EXPECT_EQ(PipeBehind(named), ends[0]);
  EXPECT_EQ(PipeBehind("/proc/self/fd/" + std::to_string(ends[0])), ends[0]);
  const GetReport piped = RunGetJobOn(named, named, job);
  EXPECT_EQ(piped.status, 0) << piped.error;
  EXPECT_EQ(piped.text, "15/4\nreplace\n");
  ::close(ends[0]);
  // A file behind a descriptor goes by its name; so does anything not a
  // descriptor's number.
  const int file = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(PipeBehind("/dev/fd/" + std::to_string(file)), std::nullopt);
  ::close(file);
  for (const char* other : {"/dev/fd/", "/dev/fd/x", "/dev/fd/1x", "/dev/fd/-1", "/dev/fd/99999", "/dev/stdin"}) {
    EXPECT_EQ(PipeBehind(other), std::nullopt) << other;
  }
}

TEST(GetCommand, WhatStopsARunStopsTheGetNamingTheFileByItsPath) {
  ScratchDirectory dir;
  dir.Write(kStartupFileName, "&A 7\r\n&B 4E4\r\n");
  PosixFileSystem fileSystem(dir.path().c_str());
  const GetReport report = RunGetJob(fileSystem, kClock, GetJob{DisplayKind::kMultiColourMonitor, {Of(1)}, "/srv/north/"});
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.text, "");
  EXPECT_EQ(report.error, "Overflow at address 0012:0003\n/srv/north/KORVANE.INI, line 2: &B 4E4\n");
}

// The JSON answer: created and changed, each change with its kind, the
// values before and after, the dry run, and the error.
TEST(SetJson, TheAnswerOfARun) {
  const auto answer = [](const ScratchDirectory& dir, DisplayKind kind, Options options) {
    SetJob job;
    EXPECT_EQ(MakeSetJob(options, kind, job), "");
    PosixFileSystem fileSystem(dir.path().c_str());
    return SetJson(job, RunSetJob(fileSystem, kClock, job), job.directoryShown + kStartupFileName);
  };
  Options options;
  options.action = Options::Action::kSet;
  options.directory = "site/north";
  options.settings = {{Item(3), "15/4", {}}};
  options.editMode = EditMode::kReplace;
  ScratchDirectory dir;
  Options dry = options;
  dry.dryRun = true;
  EXPECT_EQ(answer(dir, DisplayKind::kMultiColourMonitor, dry),
            "{\"file\":\"site/north/KORVANE.INI\",\"kind\":\"multi\",\"created\":true,\"changed\":true,\"changes\":["
            "{\"item\":\"C\",\"kind\":\"multi\",\"from\":78,\"to\":79,\"fromValue\":\"14/4\",\"toValue\":\"15/4\"},"
            "{\"item\":\"edit-mode\",\"kind\":null,\"from\":\"INSERT\",\"to\":\"REPLACE\"}],\"dryRun\":true,"
            "\"error\":null}\n");
  EXPECT_FALSE(dir.Exists(kStartupFileName));
  answer(dir, DisplayKind::kMultiColourMonitor, options);
  // With the diff: the lines as they stand and as they would be written.
  dry.settings = {{Item(3), "default", {}}};
  dry.editMode.reset();
  SetJob job;
  ASSERT_EQ(MakeSetJob(dry, DisplayKind::kMultiColourMonitor, job), "");
  job.diff = true;
  PosixFileSystem fileSystem(dir.path().c_str());
  const std::string header = "KORVANE Start-up file created/revised " + TodayDate(kClock);
  EXPECT_EQ(SetJson(job, RunSetJob(fileSystem, kClock, job), "K"),
            "{\"file\":\"K\",\"kind\":\"multi\",\"created\":false,\"changed\":true,\"changes\":["
            "{\"item\":\"C\",\"kind\":\"multi\",\"from\":79,\"to\":78,\"fromValue\":\"15/4\",\"toValue\":\"14/4\"}],"
            "\"dryRun\":true,\"diff\":{\"before\":\"" + header + "\\u000a%E\\u000a%C\\u000a&C 15,15,79\\u000a\",\"after\":\"" + header +
            "\\u000a%E\\u000a%C\\u000a\"},\"error\":null}\n");
  EXPECT_EQ(answer(dir, DisplayKind::kMultiColourMonitor, options),
            "{\"file\":\"site/north/KORVANE.INI\",\"kind\":\"multi\",\"created\":false,\"changed\":false,\"changes\":[],"
            "\"dryRun\":false,\"error\":null}\n");
  ::chmod((dir / kStartupFileName).c_str(), 0444);
  options.settings = {{Item(3), "1/1", {}}};
  EXPECT_EQ(answer(dir, DisplayKind::kMultiColourMonitor, options),
            "{\"file\":\"site/north/KORVANE.INI\",\"kind\":\"multi\",\"created\":false,\"changed\":false,\"changes\":[],"
            "\"dryRun\":false,\"error\":{\"message\":\"Access denied\",\"address\":\"0012:0009\",\"detail\":"
            "\"site/north/KORVANE.INI: read-only; nothing written\"}}\n");
}

}  // namespace
}  // namespace quelt
