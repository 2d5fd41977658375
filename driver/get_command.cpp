// The --get job: one reading, then each value asked for in --set's words.
#include "driver/get_command.h"

#include "console/file_services.h"
#include "console/printable_text.h"
#include "driver/check_path.h"
#include "driver/run.h"
#include "driver/set_values.h"
#include "shared/defaults.h"
#include "startup_file/common.h"

namespace quelt {

namespace {

// One value in --set's words; a value the file holds that --set would not
// take (a rendition outside the kind's list, a background above 7) is
// given all the same, with a note.
std::string Value(const GetJob& job, const RunState& state, Item item, std::string& notes) {
  const DisplayKind kind = job.kind.value();
  const int16_t attribute = state.currentAttributes.at(kind, item);
  const std::string word = ValueWord(kind, attribute);
  std::string refused;
  const auto back = AttributeFromText(kind, item, word, refused);
  if (!back || *back != attribute) {
    notes += PrintableText("note: the file holds a value --set does not take: " + refused) + "\n";
  }
  return word;
}

// Each value the job asks for, from what a run would start with.
void Values(const GetJob& job, const RunState& state, GetReport& report) {
  for (const GetItem& asked : job.items) {
    switch (asked.what) {
      case GetItem::What::kEditMode:
        report.text += std::string(WordsOf(state.editMode).key) + "\n";
        break;
      case GetItem::What::kAll:
        for (const Item item : kAllItems) {
          const std::string value = Value(job, state, item, report.error);
          report.text += std::string(1, item.letter()) + "=" + value + "\n";
        }
        break;
      case GetItem::What::kItem:
        report.text += Value(job, state, asked.item.value(), report.error) + "\n";
        break;
    }
  }
  if (!job.list) return;
  for (const DisplayKind kind : kDisplayKinds) {
    GetJob one = job;
    one.kind = kind;
    for (const Item item : kAllItems) {
      report.text += std::string(WordsOf(kind).key) + "." + item.letter() + "=" +
                     Value(one, state, item, report.error) + "\n";
    }
  }
  report.text += std::string("edit-mode=") + WordsOf(state.editMode).key + "\n";
}

}  // namespace

GetReport RunGetJob(FileSystem& fileSystem, const Clock& clock, const GetJob& job) {
  GetReport report;
  RunState state;
  state.directoryShown = job.directoryShown;
  FillBuiltinAttributes(state);
  FileServices files(fileSystem, clock);
  try {
    ReadStartupFileAtStart(files, state);
  } catch (const ErrorStop& stop) {
    files.CloseAll();
    report.status = 1;
    // Each line made printable on its own, so that no byte of a name in it
    // can end it and start another.
    report.error = PrintableText(stop.Line()) + "\n";
    if (!stop.detail.empty()) report.error += PrintableText(stop.detail) + "\n";
    return report;
  }
  // The values are what a run here would start with, so they are given;
  // the note tells them from a file's (--check -q exits 1 without one).
  report.found = state.startupFileFound;
  if (!report.found) {
    // A FIFO, a directory or a link that leads nowhere under the name is
    // there, but no file to read.
    struct stat info {};
    const std::string shown = job.directoryShown + kStartupFileName;
    std::string what = "no " + shown;
    if (fileSystem.Lstat(kStartupFileName, &info) == 0 && !S_ISREG(info.st_mode)) {
      what = shown + (S_ISLNK(info.st_mode) ? " is a symbolic link that leads to no ordinary file"
                                            : " is " + KindOf(info.st_mode) + ", not an ordinary file");
    }
    report.error += PrintableText("note: " + what + "; these are the built-in values") + "\n";
  }
  Values(job, state, report);
  return report;
}

GetReport RunGetJobOn(const std::string& path, const std::string& shown, const GetJob& job) {
  GetReport report;
  StateReport read;
  report.status = CheckPath(path, shown, read);
  if (!read.state()) {
    report.status = 1;
    report.error = read.error();
    return report;
  }
  Values(job, *read.state(), report);
  return report;
}

}  // namespace quelt
