#include "cli/commands.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/codec_table.h"
#include "core/conversion.h"
#include "core/document.h"
#include "core/export_table.h"
#include "core/range_outputs.h"
#include "core/view/listing.h"

namespace talvor::cli {
namespace {

void UsageError(const std::string& reason) {
  std::fprintf(stderr, "talvor-cli: %s\n", reason.c_str());
}

// What converting one file has to say, kept in the order it was said, so
// that files converted side by side print exactly as they would one by one.
struct FileReport {
  std::vector<std::pair<FILE*, std::string>> lines;
  int status = kExitOk;

  void Error(const std::string& file, const std::string& reason) {
    lines.emplace_back(stderr, "talvor-cli: " + file + ": " + reason + "\n");
  }
  void Print() const {
    FILE* last = nullptr;
    for (const auto& [stream, text] : lines) {
      if (last && last != stream) std::fflush(last);
      std::fputs(text.c_str(), stream);
      last = stream;
    }
    if (last) std::fflush(last);
  }
};

// Opens file into doc; reports problems. Returns an exit status.
int OpenOrReport(CTalvorDoc& doc, const std::string& file, int range, FileReport& report) {
  if (!doc.OnOpenDocument(file, range)) {
    report.Error(file, doc.last_open().message);
    return doc.last_open().usage_error ? kExitUsage : kExitFailed;
  }
  if (doc.last_open().level == Level::Warning) report.Error(file, "warning: " + doc.last_open().message);
  return kExitOk;
}

int OpenOrReport(CTalvorDoc& doc, const std::string& file, int range) {
  FileReport report;
  int status = OpenOrReport(doc, file, range, report);
  report.Print();
  return status;
}

// One source's report as the command line words it: the open's warning,
// the writers' notes on standard output, then each failure and the ranges
// left out.
FileReport Present(const ConversionReport& done) {
  FileReport report;
  if (const Failure& failed = done.source_failure) {
    report.Error(failed.file, failed.message);
    report.status = failed.kind == FailureKind::kUsage ? kExitUsage : kExitFailed;
    return report;
  }
  if (!done.open_warning.empty()) report.Error(done.source, "warning: " + done.open_warning);
  if (!done.console.empty()) report.lines.emplace_back(stdout, done.console);
  for (const Failure& f : done.output_failures) report.Error(f.file, f.message);
  if (!done.output_failures.empty()) report.status = kExitFailed;
  if (!done.fewer_ranges.empty())
    report.Error(done.source, "warning: " + FewerRangesWarning(done.ranges_in_file, done.range_written));
  return report;
}

ConversionRequest RequestOf(const ConvertOptions& options, const ExportFormat& format) {
  ConversionRequest request;
  request.sources = options.files;
  request.output = options.output;
  request.directory = options.out_dir;
  request.format = &format;
  request.range = options.all_ranges ? kAllRanges : options.range;
  return request;
}

int ConvertOne(const ExportFormat& format, const ConvertOptions& options) {
  const Conversion conversion(RequestOf(options, format));
  FileReport report = Present(conversion.Convert(0));
  report.Print();
  return report.status;
}

// "converting 12/1000" on a terminal; nothing elsewhere.
class ProgressLine {
 public:
  explicit ProgressLine(std::size_t total) : total_(total), on_(::isatty(STDERR_FILENO) == 1) {}
  void Show(std::size_t done) {
    if (!on_ || done == shown_) return;
    // A terminal redrawn a few times a second is enough to read.
    const auto now = std::chrono::steady_clock::now();
    if (visible_ && done != total_ && now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    shown_ = done;
    std::fprintf(stderr, "\rconverting %zu/%zu", done, total_);
    std::fflush(stderr);
    visible_ = true;
  }
  void Clear() {
    if (!on_ || !visible_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    visible_ = false;
    shown_ = static_cast<std::size_t>(-1);
  }

 private:
  std::size_t total_;
  bool on_;
  bool visible_ = false;
  std::size_t shown_ = static_cast<std::size_t>(-1);
  std::chrono::steady_clock::time_point drawn_;
};

// Converts files into a folder, jobs at a time, each with its own document.
// Reports are printed in the order of the files as they become available.
int ConvertIntoFolder(const ExportFormat& format, const ConvertOptions& options) {
  const Conversion conversion(RequestOf(options, format));
  const int jobs = options.jobs;
  const std::size_t count = conversion.size();
  std::vector<FileReport> reports(count);
  std::vector<char> done(count, 0);
  std::size_t finished = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<std::size_t> next{0};

  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      FileReport report = Present(conversion.Convert(i));
      std::lock_guard<std::mutex> lock(mutex);
      reports[i] = std::move(report);
      done[i] = 1;
      ++finished;
      changed.notify_all();
    }
  };
  unsigned workers = jobs > 0 ? static_cast<unsigned>(jobs) : std::max(1u, std::thread::hardware_concurrency());
  workers = static_cast<unsigned>(std::min<std::size_t>(workers, std::max<std::size_t>(count, 1)));
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work);

  ProgressLine progress(count);
  int worst = kExitOk;
  for (std::size_t i = 0; i < count; ++i) {
    FileReport report;
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (!done[i]) {
        progress.Show(finished);
        changed.wait(lock);
      }
      report = std::move(reports[i]);
    }
    if (!report.lines.empty()) {
      progress.Clear();
      report.Print();
    }
    worst = std::max(worst, report.status);
    std::lock_guard<std::mutex> lock(mutex);
    progress.Show(finished);
  }
  for (std::thread& t : threads) t.join();
  progress.Clear();
  return worst;
}

void PrintListing(const CTalvorDoc& doc) {
  ListingModel listing(doc);
  std::string line;
  for (int64_t row = 0; row < listing.RowCount(); ++row) {
    line = listing.Row(row);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

}  // namespace

// With every range asked for, each range's listing follows the previous
// one after a line naming it.
int RunShow(const ShowOptions& options) {
  CTalvorDoc doc;
  const bool all = options.range == kAllRanges;
  int status = OpenOrReport(doc, options.file, options.range);
  if (status != kExitOk) return status;
  if (!all) PrintListing(doc);
  for (std::size_t i = 0; all && i < doc.measurement().ranges.size(); ++i) {
    const int32_t number = doc.measurement().ranges[i].number;
    doc.SelectRange(number);
    std::printf("%s== Range %d of %d\n", i ? "\n" : "", number, doc.range_count());
    PrintListing(doc);
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

int RunConvert(const ConvertOptions& options) {
  if (options.output.empty() == options.out_dir.empty()) {
    UsageError("convert needs either -o OUTPUT (one file) or --out DIR with --format");
    return kExitUsage;
  }
  if (!options.output.empty()) {
    if (options.files.size() != 1) {
      UsageError("-o names one output, so convert exactly one file with it");
      return kExitUsage;
    }
    const ExportFormat* format = ChooseExportFormat(options.format, options.output);
    if (!format) {
      UsageError(options.format.empty()
                     ? "no export format has the extension of " + options.output + " (see 'formats')"
                     : "unknown export format '" + options.format + "' (see 'formats')");
      return kExitUsage;
    }
    return ConvertOne(*format, options);
  }
  const ExportFormat* format = ChooseExportFormat(options.format, "");
  if (!format) {
    UsageError(options.format.empty() ? "--out needs --format NAME (see 'formats')"
                                      : "unknown export format '" + options.format + "' (see 'formats')");
    return kExitUsage;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(options.out_dir, ec)) {
    UsageError(options.out_dir + ": the output folder does not exist");
    return kExitFailed;
  }
  return ConvertIntoFolder(*format, options);
}

int RunFormats() {
  std::printf("Input formats, in detection order:\n");
  std::printf("  %-5s %-28s %-9s %s\n", "code", "format", "readable", "layout from");
  for (const FormatCodec* codec : CodecTable())
    std::printf("  %-5d %-28s %-9s %s\n", static_cast<int>(codec->code), codec->description,
                codec->available ? "yes" : "not yet", codec->layout ? codec->layout : "");
  std::printf("\nExport formats:\n");
  std::printf("  %-3s %-12s %-22s %-10s %-8s %-9s %s\n", "#", "name", "choice", "batch ext", "save as", "writable",
              "layout from");
  for (const ExportFormat& f : ExportTable())
    std::printf("  %-3d %-12s %-22s %-10s %-8s %-9s %s\n", f.index, f.cli_name, f.wizard_choice, f.batch_ext,
                (std::string(".") + f.save_as_ext).c_str(), f.available ? "yes" : "not yet", f.layout ? f.layout : "");
  return kExitOk;
}

}  // namespace talvor::cli
