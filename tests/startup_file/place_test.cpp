// Finding and opening the start-up file: the rule for links of other users,
// the walk through chains of links and directory links, the one opening of
// the file vetted (another object put in its place in between is never
// read), and --check refusing exactly what a run refuses.
#include "startup_file/place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "startup_file/check.h"
#include "startup_file/text_report.h"
#include "tests/screens/editor_run.h"
#include "tests/support/faulty_file_system.h"

namespace quelt {
namespace {

using testing::FaultyFileSystem;
using testing::FsCall;
using testing::RecordedCall;
using testing::ScratchDirectory;

constexpr uid_t kUser = 4242;
constexpr uid_t kOther = 4343;

TEST(LinkRule, FollowsOnlyLinksThatGiveNoOneAPowerTheyLacked) {
  struct Case {
    const char* name;
    std::vector<LinkOnTheWay> links;
    uid_t user;
    std::optional<LinkEnd> end;
    std::string refusal;  // "" when followed
  };
  const LinkEnd rootFile{0, 0};
  const LinkEnd usersFile{kUser, kUser};
  const std::vector<Case> cases = {
      {"the user's own link to anyone's file", {{"KORVANE.INI", kUser}}, kUser, rootFile, ""},
      {"root's link to anyone's file", {{"KORVANE.INI", 0}}, kUser, LinkEnd{kOther, kOther}, ""},
      {"another user's link to their own file in their own directory", {{"KORVANE.INI", kOther}}, kUser,
       LinkEnd{kOther, kOther}, ""},
      {"another user's link to a root-only file",
       {{"KORVANE.INI", kOther}},
       0,
       rootFile,
       "the link KORVANE.INI, of user 4343, leads to a file of user 0 in a directory of user 0; not followed"},
      {"another user's link to the user's own file (their .profile)",
       {{"KORVANE.INI", kOther}},
       kUser,
       usersFile,
       "the link KORVANE.INI, of user 4343, leads to a file of user 4242 in a directory of user 4242; not followed"},
      {"another user's link to their own file in a directory not theirs",
       {{"KORVANE.INI", kOther}},
       0,
       LinkEnd{kOther, 0},
       "the link KORVANE.INI, of user 4343, leads to a file of user 4343 in a directory of user 0; not followed"},
      {"another user's link to nothing", {{"KORVANE.INI", kOther}}, 0, std::nullopt,
       "the link KORVANE.INI, of user 4343, leads to no file; not followed"},
      {"the user's own link to nothing", {{"KORVANE.INI", kUser}}, kUser, std::nullopt, ""},
      {"a chain: the user's link, then another user's",
       {{"KORVANE.INI", kUser}, {"sub/next", kOther}},
       kUser,
       rootFile,
       "the link sub/next, of user 4343, leads to a file of user 0 in a directory of user 0; not followed"},
      {"a chain: another user's link first, then the user's",
       {{"KORVANE.INI", kOther}, {"../mine", kUser}},
       kUser,
       rootFile,
       "the link KORVANE.INI, of user 4343, leads to a file of user 0 in a directory of user 0; not followed"},
      {"a chain of the file owner's links and root's", {{"KORVANE.INI", kOther}, {"/lib", 0}}, kUser,
       LinkEnd{kOther, kOther}, ""},
      // Escaped once, on the way out: the message holds the bytes.
      {"a link text with control bytes and a backslash, as it is",
       {{"a\x1b]2;x\a\\", kOther}},
       0,
       rootFile,
       "the link a\x1b]2;x\a\\, of user 4343, leads to a file of user 0 in a directory of user 0; not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LinkRefusal(c.links, c.user, c.end), c.refusal);
  }
}

// A tree of one user's links, walked: where the walk ends and how it names it.
TEST(FindStartupFile, WalksChainsDirectoryLinksAndDotDot) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDirectory&)> make;
    std::string directoryPath;  // as the walk went, relative to "work/"
    std::string fileName;
    std::string shown;
    bool found = true;
  };
  namespace fs = std::filesystem;
  const auto link = [](const ScratchDirectory& dir, const std::string& target, const std::string& name) {
    fs::create_symlink(target, dir / name);
  };
  const std::vector<Case> cases = {
      {"a plain file", [](const ScratchDirectory& dir) { dir.Write("work/KORVANE.INI", "x"); }, "", "KORVANE.INI",
       "KORVANE.INI"},
      {"a link beside it",
       [&](const ScratchDirectory& dir) {
         dir.Write("work/T.INI", "x");
         link(dir, "T.INI", "work/KORVANE.INI");
       },
       "", "T.INI", "KORVANE.INI -> T.INI"},
      {"a chain through another directory and back up",
       [&](const ScratchDirectory& dir) {
         dir.Write("other/deep/T.INI", "x");
         link(dir, "../other/hop", "work/KORVANE.INI");
         link(dir, "./deep/../deep/T.INI", "other/hop");
       },
       "../other/deep/", "T.INI", "KORVANE.INI -> ../other/deep/T.INI"},
      {"a directory link on the way",
       [&](const ScratchDirectory& dir) {
         dir.Write("other/deep/T.INI", "x");
         link(dir, "../other/deep", "work/sub");
         link(dir, "sub/T.INI", "work/KORVANE.INI");
       },
       "../other/deep/", "T.INI", "KORVANE.INI -> ../other/deep/T.INI"},
      {"a link to nothing", [&](const ScratchDirectory& dir) { link(dir, "GONE.INI", "work/KORVANE.INI"); }, "",
       "GONE.INI", "KORVANE.INI -> GONE.INI", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "other/deep");
    c.make(dir);
    PosixFileSystem work((dir / "work").c_str());
    const StartupFileLocation location = FindStartupFile(work, true);
    EXPECT_EQ(location.directoryPath, c.directoryPath);
    EXPECT_EQ(location.name, c.fileName);
    EXPECT_EQ(location.shown, c.shown);
    EXPECT_EQ(location.found.has_value(), c.found);
    // The directory reached is the one that holds the file.
    struct stat there {};
    EXPECT_EQ(location.directory->Lstat(c.fileName.c_str(), &there) == 0, c.found);
    EXPECT_EQ(PathFrom((dir / "work").string() + "/", c.directoryPath + c.fileName),
              c.directoryPath.empty() ? (dir / "work" / c.fileName).string()
                                      : (dir / "other/deep" / c.fileName).string());
  }
}

TEST(FindStartupFile, PathFromTheWorkingDirectory) {
  EXPECT_EQ(PathFrom("/a/b/", "KORVANE.INI"), "/a/b/KORVANE.INI");
  EXPECT_EQ(PathFrom("/a/b/", "../../../x/T"), "/x/T");
  EXPECT_EQ(PathFrom("/a/b/", "../c/T"), "/a/c/T");
  EXPECT_EQ(PathFrom("/a/b/", "/etc/T"), "/etc/T");
}

// Another object under the name between its vetting and its opening: a
// link, a FIFO (never waited on) or another file. None is read.
// A name that holds another object at every open than at the look before
// it is never read: it is looked at afresh a few times, then refused.
TEST(OpenStartupFile, AnotherObjectPutInPlaceAfterEachVettingIsNeverRead) {
  ScratchDirectory dir;
  dir.Write(kStartupFileName, "&A 5,5,5\r\n");
  FaultyFileSystem fileSystem(dir.path().c_str());
  int swaps = 0;
  fileSystem.afterEachCall = [&](const RecordedCall& call) {
    if (call.call != FsCall::Lstat || call.path != kStartupFileName) return;
    ++swaps;
    dir.Write("NEW", "&A 2,2,2\r\n");
    std::filesystem::rename(dir / "NEW", dir / kStartupFileName);
  };
  try {
    OpenStartupFile(fileSystem);
    ADD_FAILURE() << "opened";
  } catch (const ErrorStop& stop) {
    EXPECT_EQ(stop.message(), "Access denied");
    EXPECT_EQ(stop.detail, "KORVANE.INI: another object took its name while it was being opened; not read");
  }
  EXPECT_EQ(swaps, 3);
}

// An object put under the name once, between the look and the open, as
// another copy's F10 does with its new file: the name is vetted again and
// what it holds then is what is read, or refused as such (a FIFO unopened).
TEST(OpenStartupFile, AnObjectPutInPlaceOnceIsVettedAgain) {
  enum class Intruder { kLink, kFifo, kFile };
  for (const Intruder intruder : {Intruder::kLink, Intruder::kFifo, Intruder::kFile}) {
    SCOPED_TRACE(static_cast<int>(intruder));
    ScratchDirectory dir;
    dir.Write(kStartupFileName, "&A 5,5,5\r\n");
    dir.Write("OWN", "&A 1,1,1\r\n");
    FaultyFileSystem fileSystem(dir.path().c_str());
    bool swapped = false;
    fileSystem.afterEachCall = [&](const RecordedCall& call) {
      if (swapped || call.call != FsCall::Lstat || call.path != kStartupFileName) return;
      swapped = true;
      const auto aside = dir / "NEW";
      switch (intruder) {
        case Intruder::kLink: std::filesystem::create_symlink(dir / "OWN", aside); break;
        case Intruder::kFifo: ASSERT_EQ(::mkfifo(aside.c_str(), 0666), 0); break;
        case Intruder::kFile: dir.Write("NEW", "&A 2,2,2\r\n"); break;
      }
      std::filesystem::rename(aside, dir / kStartupFileName);
    };
    try {
      OpenedStartupFile opened = OpenStartupFile(fileSystem);
      EXPECT_NE(intruder, Intruder::kFifo);
      struct stat now {};
      ASSERT_EQ(::stat((dir / kStartupFileName).c_str(), &now), 0);  // the link's own file, for the link
      EXPECT_EQ(opened.info().st_ino, now.st_ino);
    } catch (const ErrorStop& stop) {
      EXPECT_EQ(intruder, Intruder::kFifo);
      EXPECT_EQ(stop.detail, "KORVANE.INI: a FIFO, not an ordinary file");
    }
    EXPECT_TRUE(swapped);
    const auto opens = std::count_if(fileSystem.calls().begin(), fileSystem.calls().end(),
                                     [](const RecordedCall& call) {
                                       return call.call == FsCall::Open && (call.flags & O_PATH) == 0;
                                     });
    EXPECT_LE(opens, intruder == Intruder::kFifo ? 0 : 1);
  }
}

// The user's own link looked at, then another user's renamed over it
// before its text is read: the text read is vetted by its own link's owner.
TEST(OpenStartupFile, ALinkSwappedBeforeItsTextIsReadIsVettedAsItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link another owner";
  ScratchDirectory dir;
  dir.Write("OWN.INI", "&A 5,5,5\r\n");
  ::mkdir((dir / "rootonly").c_str(), 0700);
  dir.Write("rootonly/SECRET", "&A 1,1,1\r\n");
  std::filesystem::create_symlink("OWN.INI", dir / kStartupFileName);
  std::filesystem::create_symlink("rootonly/SECRET", dir / "EVIL");
  ASSERT_EQ(::lchown((dir / "EVIL").c_str(), kUser, kUser), 0);
  FaultyFileSystem fileSystem(dir.path().c_str());
  bool swapped = false;
  fileSystem.afterEachCall = [&](const RecordedCall& call) {
    if (swapped || call.call != FsCall::Lstat || call.path != kStartupFileName) return;
    swapped = true;
    std::filesystem::rename(dir / "EVIL", dir / kStartupFileName);
  };
  try {
    OpenStartupFile(fileSystem);
    ADD_FAILURE() << "opened";
  } catch (const ErrorStop& stop) {
    EXPECT_EQ(stop.message(), "Access denied");
    EXPECT_EQ(stop.detail, "KORVANE.INI -> rootonly/SECRET: the link KORVANE.INI, of user 4242, leads to a file of "
                           "user 0 in a directory of user 0; not followed");
  }
  EXPECT_TRUE(swapped);
}

// What --check told, line by line.
struct RecordingSink : ReportSink {
  void Out(std::string_view line) override { lines.emplace_back(line); }
  void Error(std::string_view line) override { errors.emplace_back(line); }
  std::vector<std::string> lines;
  std::vector<std::string> errors;
};

// Links of other users, with real owners (root only): a run and --check
// refuse the same links with the same words, and read the same others.
TEST(OpenStartupFile, ARunAndTheCheckFollowTheSameLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links and files other owners";
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const ScratchDirectory&)> make;
    std::string message;  // "" when it reads
    std::string detail;
  };
  const auto own = [](const fs::path& path, uid_t owner) { ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0); };
  const auto link = [&](const ScratchDirectory& dir, const std::string& target, const std::string& name,
                        uid_t owner) {
    fs::create_symlink(target, dir / name);
    own(dir / name, owner);
  };
  const std::string file = "&A 1,1,1\r\n";
  const std::vector<Case> cases = {
      {"another user's link to a root-only file",
       [&](const ScratchDirectory& dir) {
         dir.Write("rootonly/SECRET", file);
         ::chmod((dir / "rootonly/SECRET").c_str(), 0600);
         link(dir, (dir / "rootonly/SECRET").string(), kStartupFileName, kUser);
       },
       "Access denied",
       "the link KORVANE.INI, of user 4242, leads to a file of user 0 in a directory of user 0; not followed"},
      {"a chain: root's link, then the other user's",
       [&](const ScratchDirectory& dir) {
         dir.Write("rootonly/SECRET", file);
         link(dir, "HOP", kStartupFileName, 0);
         link(dir, "rootonly/SECRET", "HOP", kUser);
       },
       "Access denied", "KORVANE.INI -> rootonly/SECRET: the link HOP, of user 4242, leads to a file of user 0"},
      {"another user's link to their own file in their own directory",
       [&](const ScratchDirectory& dir) {
         dir.Write("theirs/MINE.INI", file);
         own(dir / "theirs", kUser);
         own(dir / "theirs/MINE.INI", kUser);
         link(dir, "theirs/MINE.INI", kStartupFileName, kUser);
       },
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EditorRun run(DisplayKind::kMultiColourMonitor);
    fs::create_directories(run.dir / "rootonly");
    fs::create_directories(run.dir / "theirs");
    c.make(run.dir);
    RecordingSink report;
    const int status = CheckStartupFile(run.fileSystem, kStartupFileName, kStartupFileName, report);
    const RunOutcome outcome = run.Go({keys::Esc});
    if (c.message.empty()) {
      EXPECT_EQ(status, 0) << ::testing::PrintToString(report.errors);
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(run.Attribute(1), 1);
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(report.lines.empty()) << ::testing::PrintToString(report.lines);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->message(), c.message);
    EXPECT_NE(outcome.error->detail.find(c.detail), std::string::npos) << outcome.error->detail;
    // The run's own two lines.
    EXPECT_EQ(report.errors, (std::vector<std::string>{"quelt: " + outcome.error->Line(), "quelt: " + outcome.error->detail}));
  }
}

}  // namespace
}  // namespace quelt
