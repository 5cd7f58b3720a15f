#include "core/conversion.h"

#include <cstdlib>
#include <filesystem>

#include "core/document.h"
#include "core/export_table.h"
#include "core/open_pipeline.h"
#include "core/range_outputs.h"
#include "core/view/save_as_extension.h"

namespace talvor {
namespace {

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::string AlreadyExists(const std::string& path) { return "not converted: " + path + " already exists"; }

// The claims of the run a request makes: a folder's run holds every source
// and planned output; one output file guards its source (when it is a
// file), or follows the larger run it belongs to.
std::unique_ptr<RunClaims> MakeClaims(const ConversionRequest& request, const std::vector<BatchTarget>& targets) {
  if (request.run) return std::make_unique<RunClaims>(request.run->sources, request.run->outputs);
  if (!request.output.empty()) {
    const bool named_file = !request.memory && !request.document;
    return std::make_unique<RunClaims>(named_file ? request.sources : std::vector<std::string>{},
                                       std::vector<std::string>{});
  }
  std::vector<std::string> planned;
  for (const BatchTarget& t : targets) planned.push_back(t.path);
  return std::make_unique<RunClaims>(request.sources, planned);
}

void Conclude(ConversionReport& report) {
  if (report.FirstFailure()) report.status = ConversionStatus::kFailed;
  else if (report.outputs.empty() && !report.skipped.empty()) report.status = ConversionStatus::kSkipped;
  else report.status = ConversionStatus::kConverted;
}

}  // namespace

const ExportFormat* ChooseExportFormat(const std::string& text, const std::string& target) {
  if (text.empty()) return target.empty() ? nullptr : SaveAsFormatFor(ExtensionOf(target));
  char* end = nullptr;
  const long index = std::strtol(text.c_str(), &end, 10);
  if (end && *end == '\0') return FindExportFormat(static_cast<int>(index));
  return FindExportFormatByName(text);
}

std::vector<std::string> ConversionReport::Warnings() const {
  std::vector<std::string> all;
  if (!open_warning.empty()) all.push_back(open_warning);
  if (!fewer_ranges.empty()) all.push_back(fewer_ranges);
  return all;
}

const Failure* ConversionReport::FirstFailure() const {
  if (source_failure) return &source_failure;
  return output_failures.empty() ? nullptr : &output_failures.front();
}

Conversion::Conversion(ConversionRequest request) : request_(std::move(request)) {
  if (request_.output.empty() && request_.format)
    targets_ = PlanBatchTargets(request_.directory, request_.sources, request_.format->index, true);
  claims_ = MakeClaims(request_, targets_);
  if (request_.run) owner_offset_ = request_.run->owner;
}

Conversion::~Conversion() = default;

namespace {

// Opens source i into doc; false with the failure in the report.
bool OpenSource(const ConversionRequest& request, const std::string& source, CTalvorDoc& doc,
                ConversionReport& report) {
  const bool opened = request.memory ? doc.OpenBytes(*request.memory, source, request.range)
                                     : doc.OnOpenDocument(source, request.range);
  if (!opened) {
    report.source_failure = doc.last_open().AsFailure(source);
    return false;
  }
  if (doc.last_open().level == Level::Warning) report.open_warning = doc.last_open().message;
  return true;
}

// Writes ranges of doc to path; the report takes the output or its failure.
void WriteOutput(const ConversionRequest& request, CTalvorDoc& doc, const std::vector<int32_t>& ranges,
                 const std::string& path, ConversionReport& report) {
  const bool existed = Exists(path);
  const Outcome written = doc.ExportRangesTo(request.format->index, ranges, path, &report.console);
  if (!written.ok()) {
    report.output_failures.push_back(written.AsFailure(path));
    return;
  }
  report.outputs.push_back(path);
  report.replaced = report.replaced || existed;
}

// Every range: in one file where the format holds several, else NAME_K.EXT;
// each output claimed first, so none lands on a source or another's output.
void WriteEveryRange(const ConversionRequest& request, CTalvorDoc& doc, const std::string& target,
                     SourceClaims& claims, ConversionReport& report) {
  for (const RangeOutput& output : PlanRangeOutputs(doc, *request.format, target)) {
    const std::string refused = claims.Claim(output.path);
    if (!refused.empty()) {
      report.output_failures.push_back({FailureKind::kRefused, refused, output.path, 0});
      continue;
    }
    if (request.existing == ExistingOutputs::kSkip && Exists(output.path)) {
      report.skipped += (report.skipped.empty() ? "" : "; ") + AlreadyExists(output.path);
      continue;
    }
    WriteOutput(request, doc, output.ranges, output.path, report);
  }
}

}  // namespace

ConversionReport Conversion::Convert(std::size_t index) const {
  ConversionReport report;
  report.source = request_.sources.at(index);
  const bool one_output = !request_.output.empty();
  const std::string target = one_output ? request_.output : targets_.at(index).path;
  if (!one_output && !targets_.at(index).conflict.empty()) {
    report.source_failure = {FailureKind::kRefused, targets_[index].conflict, report.source, 0};
    Conclude(report);
    return report;
  }
  if (!request_.format) {
    report.source_failure = {FailureKind::kUsage, "no export format", report.source, 0};
    Conclude(report);
    return report;
  }
  const bool every_range = request_.range == kAllRanges;
  if (!every_range && request_.existing == ExistingOutputs::kSkip && Exists(target)) {
    report.skipped = AlreadyExists(target);
    Conclude(report);
    return report;
  }
  CTalvorDoc own;
  CTalvorDoc* doc = request_.document;
  if (!doc && !OpenSource(request_, report.source, *(doc = &own), report)) {
    Conclude(report);
    return report;
  }
  report.ranges_in_file = doc->range_count();
  if (every_range) {
    SourceClaims claims(claims_.get(), owner_offset_ + (one_output ? 0 : static_cast<int>(index)));
    WriteEveryRange(request_, *doc, target, claims, report);
  } else {
    const int32_t number = request_.document ? request_.range : doc->current_range();
    WriteOutput(request_, *doc, {number}, target, report);
    report.range_written = number;
    if (report.output_failures.empty()) report.fewer_ranges = FewerRangesText(doc->range_count(), number);
  }
  Conclude(report);
  return report;
}

std::vector<ConversionReport> Conversion::ConvertAll() const {
  std::vector<ConversionReport> reports;
  reports.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) reports.push_back(Convert(i));
  return reports;
}

}  // namespace talvor
