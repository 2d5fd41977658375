// The report's output stream and the sink that writes the text reports'
// lines to it.
#include "startup_file/report_sink.h"

#include <cerrno>

#include "console/printable_text.h"
#include "startup_file/sample_colours.h"

namespace quelt {

void ReportOutput::Failed() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void ReportOutput::Put(const std::string& text) {
  if (std::fputs(text.c_str(), out_) < 0) Failed();
}

void ReportOutput::Flush() {
  if (std::fflush(out_) != 0) Failed();
}

int ReportOutput::Finish() {
  Flush();
  return error_;
}

void StreamReportSink::Out(std::string_view line) { out_.Put(PrintableText(line) + "\n"); }

// The samples' bytes framed by their renditions; every part still through
// PrintableText.
void StreamReportSink::OutSamples(std::string_view line, std::span<const Sample> samples) {
  if (!colour_) return Out(line);
  std::string shown;
  size_t done = 0;
  for (const Sample& sample : samples) {
    shown += PrintableText(line.substr(done, sample.begin - done));
    shown += SampleRendition(sample.kind, sample.attribute, depth_);
    shown += PrintableText(line.substr(sample.begin, sample.size));
    shown += kNormalRendition;
    done = sample.begin + sample.size;
  }
  out_.Put(shown + PrintableText(line.substr(done)) + "\n");
}

void StreamReportSink::Error(std::string_view line) {
  out_.Flush();
  std::fputs((PrintableText(line) + "\n").c_str(), error_);
}

}  // namespace quelt
