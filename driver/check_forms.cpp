// The four forms of --check's answer over the same report events.
#include "driver/check_forms.h"

#include <cstdio>
#include <optional>

#include "startup_file/brief_report.h"
#include "startup_file/json_report.h"
#include "startup_file/report_sink.h"
#include "startup_file/text_report.h"

namespace quelt {

namespace {

// -q: the exit status is the answer.
class QuietForm : public CheckForm {
 public:
  CheckReport& Next() override { return report_; }
  int Finish() override { return 0; }

 private:
  SilentCheckReport report_;
};

// --brief: one line a file.
class BriefForm : public CheckForm {
 public:
  CheckReport& Next() override { return report_; }
  int Finish() override { return sink_.Finish(); }

 private:
  StreamReportSink sink_{stdout, stderr};
  BriefCheckReport report_{sink_};
};

// --format=json: one document a file, each on its line.
class JsonForm : public CheckForm {
 public:
  CheckReport& Next() override { return report_; }
  int Finish() override { return report_.Finish(); }

 private:
  JsonCheckReport report_{stdout, stderr};
};

// The text: among several files, each report opens with its file's name and
// an empty line parts two.
class TextForm : public CheckForm {
 public:
  TextForm(bool colour, ColourDepth depth, size_t files) : sink_(stdout, stderr, colour, depth), several_(files > 1) {}
  CheckReport& Next() override {
    if (report_) sink_.Out("");
    return report_.emplace(sink_, several_);
  }
  int Finish() override { return sink_.Finish(); }

 private:
  StreamReportSink sink_;
  bool several_;
  std::optional<TextCheckReport> report_;
};

}  // namespace

std::unique_ptr<CheckForm> MakeCheckForm(Options::Form form, bool colour, size_t files, ColourDepth depth) {
  switch (form) {
    case Options::Form::kQuiet:
      return std::make_unique<QuietForm>();
    case Options::Form::kBrief:
      return std::make_unique<BriefForm>();
    case Options::Form::kJson:
      return std::make_unique<JsonForm>();
    case Options::Form::kText:
      break;
  }
  return std::make_unique<TextForm>(colour, depth, files);
}

}  // namespace quelt
