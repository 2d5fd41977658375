// The files to remove on a signal: a name goes only while it still holds
// the very file registered, each registration at most once and only while
// it is held, and the fixed slots refuse more than they hold.
#include "platform/signal_removals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::ScratchDirectory;

struct RemovalsFixture : ::testing::Test {
  ScratchDirectory dir;
  int fd = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ~RemovalsFixture() override { ::close(fd); }

  struct stat Identity(const std::string& name) const {
    struct stat info {};
    EXPECT_EQ(::lstat((dir / name).c_str(), &info), 0) << name;
    return info;
  }
};

TEST_F(RemovalsFixture, ANameGoesOnlyWhileItHoldsTheFileRegistered) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    void (*change)(const ScratchDirectory&);  // what happens to NAME after it is registered
    bool removed;
    const char* listing;  // the directory after the signal
  };
  const Case cases[] = {
      {"the file itself", [](const ScratchDirectory&) {}, true, ""},
      {"another file put in its place",
       [](const ScratchDirectory& d) {
         d.Write("OTHER", "theirs");
         fs::rename(d / "OTHER", d / "NAME");
       },
       false, "NAME=theirs\n"},
      {"a symbolic link to the file",
       [](const ScratchDirectory& d) {
         fs::rename(d / "NAME", d / "KEPT");
         fs::create_symlink("KEPT", d / "NAME");
       },
       false, "KEPT=ours\nNAME->KEPT\n"},
      {"the file under a second name too",
       [](const ScratchDirectory& d) { fs::create_hard_link(d / "NAME", d / "SECOND"); }, true, "SECOND=ours\n"},
      {"nothing any more", [](const ScratchDirectory& d) { fs::remove(d / "NAME"); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    dir.Write("NAME", "ours");
    const SignalRemoval removal(fd, "NAME", Identity("NAME"));
    c.change(dir);
    errno = EXDEV;
    RemoveRegisteredFilesNow();
    EXPECT_EQ(errno, EXDEV);
    EXPECT_EQ(dir.Listing(), c.listing);
  }
}

// A registration given up, or already acted on, removes nothing: the name
// may by then be another's.
TEST_F(RemovalsFixture, EachRegistrationActsOnceAndOnlyWhileHeld) {
  dir.Write("GIVEN_UP", "a");
  dir.Write("MOVED", "b");
  dir.Write("ONCE", "c");
  std::filesystem::create_hard_link(dir / "ONCE", dir / "SPARE");
  SignalRemoval givenUp(fd, "GIVEN_UP", Identity("GIVEN_UP"));
  givenUp.Release();
  SignalRemoval moved;
  {
    SignalRemoval first(fd, "MOVED", Identity("MOVED"));
    moved = std::move(first);
  }  // the moved-from object gives up nothing
  const SignalRemoval once(fd, "ONCE", Identity("ONCE"));
  RemoveRegisteredFilesNow();
  EXPECT_EQ(dir.Listing(), "GIVEN_UP=a\nSPARE=c\n");
  // The same file back under its name: a second signal leaves it.
  std::filesystem::create_hard_link(dir / "SPARE", dir / "ONCE");
  RemoveRegisteredFilesNow();
  EXPECT_EQ(dir.Listing(), "GIVEN_UP=a\nONCE=c\nSPARE=c\n");
}

// The slots are few and fixed: more is a fault of the program, and a slot
// given up serves again. A directory of -1 (a test's file system) takes none.
TEST_F(RemovalsFixture, TheFixedSlotsRefuseMoreThanTheyHold) {
  dir.Write("F", "x");
  const struct stat identity = Identity("F");
  std::vector<SignalRemoval> none;
  for (int i = 0; i < 10; ++i) none.emplace_back(-1, "F", identity);
  std::vector<SignalRemoval> held;
  for (int i = 0; i < 4; ++i) held.emplace_back(fd, "F", identity);
  EXPECT_THROW(SignalRemoval(fd, "F", identity), std::logic_error);
  held.pop_back();
  EXPECT_NO_THROW(held.emplace_back(fd, "F", identity));
  held.clear();
  EXPECT_THROW(SignalRemoval(fd, std::string(32, 'N').c_str(), identity), std::logic_error);
  EXPECT_NO_THROW(SignalRemoval(fd, std::string(31, 'N').c_str(), identity));
  EXPECT_TRUE(dir.Exists("F"));
}

}  // namespace
}  // namespace quelt
