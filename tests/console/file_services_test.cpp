// File services: reading lines from byte fixtures, reads that would block,
// writing whole records, and the messages of failing operations.
#include "console/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/scripted_machine.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::FsCall;
using testing::ScratchDirectory;

struct FilesFixture : ::testing::Test {
  ScratchDirectory dir;
  PosixFileSystem fileSystem{dir.path().c_str()};
  ScriptedMachine machine;
  FileServices files{fileSystem, machine};

  // As the start-up file's reader does: opened and checked by the caller,
  // then read through the services.
  int OpenedFd(const char* name) { return fileSystem.Open(name, O_RDONLY | O_NONBLOCK, 0); }
  void OpenIn(int number, const char* name) {
    const int fd = OpenedFd(name);
    ASSERT_GE(fd, 0) << name;
    files.OpenInputOn(number, fd, name);
  }

  std::vector<std::string> ReadAll(const std::string& bytes) {
    dir.Write("IN.TXT", bytes);
    OpenIn(1, "IN.TXT");
    std::vector<std::string> lines;
    while (!files.AtEnd(1)) lines.push_back(files.ReadLine(1));
    files.CloseFile(1);
    return lines;
  }

  // Gives "(none)" when the call returns normally, so a missing error stop shows up as a mismatch.
  // Only an ErrorStop is caught; any other exception still fails the test.
  std::string MessageOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const ErrorStop& stop) {
      return stop.message();
    }
    return "(none)";
  }
};

TEST_F(FilesFixture, ReadLineFollowsTheLineRules) {
  const std::string longLine(300, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A literal is split after \x1A because a hex escape would swallow the letters "abc" that
  // follow. The NUL case passes its length, 5, since a plain C string would end at the first NUL.
  // Its last NUL stands after the CR: it is still data, so the end is not reached yet, and once
  // dropped it leaves an empty second line. CR LF is one line end, but LF CR is two, which gives
  // the empty line between "a" and "b".
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"mark at once", "\x1A" "abc\r\n", {}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo", {"one", "two"}},
      {"LF alone ends a line", "one\ntwo\n", {"one", "two"}},
      {"LF CR is two line ends", "a\n\rb\rc", {"a", "", "b", "c"}},
      {"NULs dropped", std::string("a\0b\r\0", 5), {"ab", ""}},
      {"mark ends the data", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"no line end at the end", "last", {"last"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"300 characters come as 255 and 45", longLine + "\r\n", {std::string(255, 'x'), std::string(45, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.bytes), c.lines);
  }
}

// Each text knows its line's number, counted by line ends of any kind, and
// whether it was cut at 255 characters.
TEST_F(FilesFixture, EachLineKnowsWhereItStood) {
  dir.Write("IN.TXT", "a\r\n" + std::string(300, 'x') + "\nb\rc");
  OpenIn(1, "IN.TXT");
  std::vector<std::string> places;
  while (!files.AtEnd(1)) {
    const std::string text = files.ReadLine(1);
    const LinePlace place = files.LastLinePlace(1);
    places.push_back(std::to_string(place.number) + (place.cut ? " cut " : " ") + std::to_string(text.size()));
  }
  EXPECT_EQ(places, (std::vector<std::string>{"1 1", "2 cut 255", "2 45", "3 1", "4 1"}));
}

TEST_F(FilesFixture, LinesAcrossTheReadBufferBoundaryStayWhole) {
  std::string bytes;
  // The lines are 12 to 14 bytes long, about 270 KB together, so buffer boundaries fall at varying
  // places within them, also between a CR and its LF. The last line ends in 19999 % 256 = 31.
  for (int i = 0; i < 20000; ++i) bytes += "&C 15,15," + std::to_string(i % 256) + "\r\n";
  const auto lines = ReadAll(bytes);
  ASSERT_EQ(lines.size(), 20000u);
  EXPECT_EQ(lines[19999], "&C 15,15," + std::to_string(19999 % 256));
}

TEST_F(FilesFixture, WrittenFileEndsWithTheMarkInWholeRecords) {
  dir.Write("OUT.TXT", "old contents that must go");
  files.OpenOutput(1, "OUT.TXT");
  files.WriteFileText(1, "abc");
  files.WriteFileLine(1, "def");
  files.CloseFile(1);
  std::string expected = "abcdef\r\n";
  // The text takes 8 bytes, so 120 marks fill the record up to 128.
  expected += std::string(128 - expected.size(), '\x1A');
  EXPECT_EQ(dir.Read("OUT.TXT"), expected);

  files.OpenOutput(2, "OUT.TXT");
  // 127 characters leave room for exactly one mark, so no second record is begun.
  files.WriteFileText(2, std::string(127, 'y'));
  files.CloseFile(2);
  EXPECT_EQ(dir.Read("OUT.TXT"), std::string(127, 'y') + "\x1A");
  files.OpenOutput(2, "OUT.TXT");
  // 5000 characters and a mark need 5001 bytes; 39 records hold 4992, so the file grows to 40
  // records, 5120 bytes.
  files.WriteFileText(2, std::string(5000, 'z'));
  files.CloseFile(2);
  EXPECT_EQ(dir.Read("OUT.TXT").size(), 5120u);
}

TEST_F(FilesFixture, OpenOutputRemovesASymbolicLinkInsteadOfFollowingIt) {
  dir.Write("TARGET", "precious");
  // Writing through the link would destroy TARGET. The test wants the name itself replaced by an
  // ordinary file, with the target's contents untouched.
  std::filesystem::create_symlink(dir / "TARGET", dir / "OUT.TXT");
  files.OpenOutput(1, "OUT.TXT");
  files.WriteFileLine(1, "new");
  files.CloseFile(1);
  EXPECT_EQ(dir.Read("TARGET"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "OUT.TXT"));
}

TEST_F(FilesFixture, FailingOperationsGiveTheirMessages) {
  dir.Write("HERE", "x\r\n");
  // A descriptor refused is closed all the same: the services own it.
  const auto refused = [&](int number) {
    const int fd = OpenedFd("HERE");
    const std::string message = MessageOf([&] { files.OpenInputOn(number, fd, "HERE"); });
    errno = 0;
    const bool closed = ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
    return message + (closed ? "" : " (descriptor left open)");
  };
  EXPECT_EQ(refused(0), "Bad file number");
  EXPECT_EQ(refused(128), "Bad file number");
  EXPECT_EQ(MessageOf([&] { files.OpenOutput(1, "sub/HERE"); }), "Bad file name");
  EXPECT_EQ(MessageOf([&] { files.ReadLine(3); }), "Bad file number");
  OpenIn(1, "HERE");
  EXPECT_EQ(refused(1), "File already open");
  EXPECT_EQ(MessageOf([&] { files.WriteFileText(1, "no"); }), "Bad file mode");
  files.ReadLine(1);
  EXPECT_EQ(MessageOf([&] { files.ReadLine(1); }), "Input past end");
  files.CloseFile(1);
  files.OpenOutput(2, "OUT");
  EXPECT_EQ(MessageOf([&] { files.OpenOutput(3, "OUT"); }), "File already open");
  EXPECT_EQ(MessageOf([&] { files.AtEnd(2); }), "Bad file mode");
  EXPECT_EQ(MessageOf([&] { files.ReadLine(2); }), "Input past end");
  files.CloseFile(2);
  files.CloseFile(2);  // not open: nothing
}

// ENOSPC at the create means the directory has no room for the name; while
// writing it means the disk is full.
TEST(FilesNoRoom, NoRoomForTheNameIsTooManyFilesAndNoRoomForTheDataDiskFull) {
  const struct {
    FsCall call;
    const char* message;
  } cases[] = {{FsCall::Open, "Too many files"}, {FsCall::Write, "Disk full"}};
  for (const auto& c : cases) {
    ScratchDirectory dir;
    testing::FaultyFileSystem fileSystem(dir.path().c_str());
    // Makes the first call of that kind fail. A failing Open stops the run in OpenOutput; a
    // failing Write may show only when the buffered text goes out, so the try block reaches as far
    // as CloseFile.
    fileSystem.Fail(testing::Fault{c.call, 1, ENOSPC});
    ScriptedMachine machine;
    FileServices files(fileSystem, machine);
    try {
      files.OpenOutput(1, "OUT.TXT");
      files.WriteFileText(1, "x");
      files.CloseFile(1);
      ADD_FAILURE() << "no error stop";
    } catch (const ErrorStop& stop) {
      EXPECT_EQ(stop.message(), c.message);
    }
  }
}

// A read that would block is waited for, with pauses between the tries and
// for a bounded time: data that comes after a while is read as usual, and a
// file that never gives any stops the run as not ready.
TEST(FilesWouldBlock, ReadsThatWouldBlockAreWaitedForAFewSecondsAtMost) {
  struct Case {
    const char* name;
    int nth;  // the read that fails with EAGAIN; 0: every one
    const char* message;
  };
  const Case cases[] = {{"once", 1, "(none)"}, {"always", 0, "Disk not Ready"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write("IN.TXT", "one\r\n");
    testing::FaultyFileSystem fileSystem(dir.path().c_str());
    fileSystem.Fail(testing::Fault{FsCall::Read, c.nth, EAGAIN});
    ScriptedMachine machine;
    FileServices files(fileSystem, machine);
    const int fd = fileSystem.Open("IN.TXT", O_RDONLY | O_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    files.OpenInputOn(1, fd, "IN.TXT");
    std::string message = "(none)", detail, line;
    const auto start = std::chrono::steady_clock::now();
    try {
      line = files.ReadLine(1);
    } catch (const ErrorStop& stop) {
      message = stop.message();
      detail = stop.detail;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const auto reads = std::count_if(fileSystem.calls().begin(), fileSystem.calls().end(),
                                     [](const testing::RecordedCall& call) { return call.call == FsCall::Read; });
    EXPECT_EQ(message, c.message);
    if (c.nth == 1) {
      EXPECT_EQ(line, "one");
      EXPECT_EQ(reads, 2);
      EXPECT_LT(took, std::chrono::seconds(1));
    } else {
      EXPECT_EQ(detail, std::string("IN.TXT: ") + std::strerror(EAGAIN));
      EXPECT_GE(took, std::chrono::seconds(3));
      EXPECT_LT(took, std::chrono::seconds(5));
      // At least 20 ms between tries: 3 s hold no more than 151 reads.
      EXPECT_LE(reads, 152);
      EXPECT_GE(reads, 2);
    }
  }
}

TEST(ErrnoMessages, SystemErrorsMapToTheErrorStopsMessages) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "File not found"}, {EEXIST, "File already exists"}, {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},      {EFBIG, "Disk full"},            {EMFILE, "Too many files"},
      {EROFS, "Disk Write Protect"}, {ENXIO, "Disk not Ready"},    {EAGAIN, "Disk not Ready"},
      {EIO, "Disk Media Error"},
      {EACCES, "Access denied"},  {EPERM, "Access denied"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(ErrorMessage(CodeForErrno(error)), text) << error;
  EXPECT_EQ((ErrorStop{ErrorCode::kOverflow, {0x12, 0x3}, ""}.Line()), "Overflow at address 0012:0003");
  // The address alone, as the JSON reports give it: four upper-case hex digits a half.
  EXPECT_EQ((ErrorStop{ErrorCode::kDiskFull, {0xabcd, 0xffff}, ""}.Address()), "ABCD:FFFF");
}

}  // namespace
}  // namespace quelt
