// quelt --check's reading: each file found, vetted, opened and read as a
// run does, the reader's observations passed on to the report at once, then
// the resulting table. Nothing of the file is kept here beyond the line
// being read (the reader's own copy of a small file, for F10, is bounded).
#include "startup_file/check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/file_services.h"
#include "platform/clock.h"
#include "shared/defaults.h"
#include "startup_file/common.h"
#include "startup_file/place.h"
#include "startup_file/reader.h"

namespace quelt {

namespace {

// The reader's observer, passing each line on to the report.
class ReaderEvents : public StartupFileObserver {
 public:
  ReaderEvents(CheckReport& report, uint64_t fileSize) : report_(report), fileSize_(fileSize) {}
  void LineRead(const LineReport& report) override { report_.LineRead(report); }
  void LineStopsRun(const LineReport& report) override { report_.LineStopsRun(report); }
  void DataEnded(std::optional<uint64_t> markOffset) override {
    if (!markOffset) return report_.DataEnded(std::nullopt);
    report_.DataEnded(EndMark{*markOffset, fileSize_ > *markOffset + 1 ? fileSize_ - *markOffset - 1 : 0});
  }

 private:
  CheckReport& report_;
  uint64_t fileSize_;
};

// The reading of one file for the report, `open` giving the file opened;
// what a run would say, as a run says it, but naming the file by the path
// it was given: among many files a bare KORVANE.INI names none.
template <typename Open>
int Check(FileSystem& fileSystem, const std::string& name, const std::string& shown, CheckReport& report, Open open) {
  RunState state;
  FillBuiltinAttributes(state);
  if (shown.size() > name.size() && shown.ends_with("/" + name)) {
    state.directoryShown = shown.substr(0, shown.size() - name.size());
  }
  SystemClock clock;
  FileServices files(fileSystem, clock);
  report.Begin(shown);
  try {
    OpenedStartupFile opened = open(state);
    const auto size = static_cast<uint64_t>(opened.info().st_size);
    report.Opened(shown, size);
    ReaderEvents events(report, size);
    ReadOpenedStartupFile(files, state, opened, &events);
  } catch (const ErrorStop& stop) {
    files.CloseAll();
    report.Stopped(stop);
    return 1;
  }
  report.Table(state);
  return 0;
}

}  // namespace

int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, CheckReport& report) {
  // Found, vetted and opened as a run does: what a run refuses is refused
  // here too.
  return Check(fileSystem, name, shown, report, [&](const RunState& state) {
    return OpenStartupFile(fileSystem, name, state.directoryShown + name);
  });
}

int CheckInput(FileSystem& fileSystem, int fd, const std::string& shown, CheckReport& report) {
  return Check(fileSystem, shown, shown, report, [&](const RunState&) {
    if (fd < 0) {
      RaiseError(ErrorCode::kBadFileNumber, StartupFilePlace(kOpenForReading),
                 shown == "standard input" ? "standard input is closed" : shown + ": standard input is closed");
    }
    struct stat info {};
    if (fileSystem.Fstat(fd, &info) != 0) RaiseSystemError(errno, StartupFilePlace(kOpenForReading), shown);
    // A terminal gives no start-up file, only a wait; a directory no bytes.
    if (::isatty(fd) == 1) {
      RaiseError(ErrorCode::kBadFileMode, StartupFilePlace(kOpenForReading),
                 shown + ": a terminal; give a file, or the start-up file through a pipe");
    }
    if (S_ISDIR(info.st_mode)) RaiseSystemError(EISDIR, StartupFilePlace(kOpenForReading), shown);
    const int own = fileSystem.Dup(fd);
    if (own < 0) RaiseSystemError(errno, StartupFilePlace(kOpenForReading), shown);
    StartupFileLocation location;
    location.directory = &fileSystem;
    location.name = shown;
    location.shown = shown;
    return OpenedStartupFile(std::move(location), shown, own, info);
  });
}

}  // namespace quelt
