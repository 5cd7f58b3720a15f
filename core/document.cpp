#include "core/document.h"

#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/cformat.h"
#include "core/codec_table.h"
#include "core/export_table.h"
#include "core/output_file.h"

namespace talvor {
namespace {

std::string SystemReason(int err) { return std::strerror(err); }

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (a.empty() || b.empty()) return false;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string JoinMessages(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += "; ";
    out += p;
  }
  return out;
}

const char* SourceFormatNoteName(SourceFormat code) {
  const FormatCodec* codec = FindCodec(code);
  return codec ? codec->name : "";
}

CTalvorDoc::CTalvorDoc() = default;

const RawRangeHeader& CTalvorDoc::range_header() const {
  static const RawRangeHeader kEmpty = [] {
    RawRangeHeader r;
    InitRangeHeader(r);
    return r;
  }();
  const MeasuredRange* r = measurement_.find(current_range_);
  return r ? r->header : kEmpty;
}

const std::vector<float>& CTalvorDoc::values() const {
  static const std::vector<float> kNone;
  const MeasuredRange* r = measurement_.find(current_range_);
  return r ? r->values : kNone;
}

const float* CTalvorDoc::data() const {
  const MeasuredRange* r = measurement_.find(current_range_);
  return r ? r->values.data() : nullptr;
}

bool CTalvorDoc::SelectRange(int32_t number) {
  if (!measurement_.find(number)) return false;
  current_range_ = number;
  return true;
}

MeasuredRange& CTalvorDoc::CurrentForEditing() {
  if (MeasuredRange* r = measurement_.find(current_range_)) return *r;
  RawRangeHeader header;
  InitRangeHeader(header);
  MeasuredRange& made = measurement_.AddRange(header, {});
  current_range_ = made.number;
  return made;
}

RawRangeHeader& CTalvorDoc::edit_range_header() { return CurrentForEditing().header; }

void CTalvorDoc::SetData(std::vector<float> values) {
  MeasuredRange& r = CurrentForEditing();
  r.values = std::move(values);
  r.header.step_count = r.point_count();
}

void CTalvorDoc::SetMeasurement(Measurement measurement) {
  measurement_ = std::move(measurement);
  current_range_ = measurement_.ranges.empty() ? 1 : measurement_.ranges.front().number;
}

std::vector<float> CTalvorDoc::TakeValues() {
  MeasuredRange* r = measurement_.find(current_range_);
  return r ? std::move(r->values) : std::vector<float>();
}

Measurement CTalvorDoc::TakeMeasurement() {
  Measurement taken = std::move(measurement_);
  measurement_ = Measurement();
  return taken;
}

void CTalvorDoc::AppendConversionNote() {
  RawFileHeader& h = measurement_.file_header;
  std::string text(FieldText(h.comment));
  if (!text.empty()) {
    if (text.back() != '.') text += '.';
    text += ' ';
  }
  text += "Converted by talvor";
  text += " from ";
  text += SourceFormatNoteName(source_format_);
  // A note that does not fit is cut at the field's width, without terminator.
  SetFieldText(h.comment, text);
}

bool CTalvorDoc::OnOpenDocument(const std::string& path, int32_t range) {
  return Open(OpenRequest{path, range < 0 ? 1 : range, after_detection_}, CodecTable());
}

bool CTalvorDoc::OpenBytes(std::span<const unsigned char> bytes, const std::string& name, int32_t range,
                           std::optional<SourceFormat> format) {
  OpenRequest request{name, range < 0 ? 1 : range, after_detection_, bytes};
  if (!format) return Open(request, CodecTable());
  std::vector<const FormatCodec*> only;
  if (const FormatCodec* codec = FindCodec(*format)) only.push_back(codec);
  return Open(request, only);
}

bool CTalvorDoc::OpenAs(const std::string& path, SourceFormat format, int32_t range) {
  std::vector<const FormatCodec*> only;
  if (const FormatCodec* codec = FindCodec(format)) only.push_back(codec);
  return Open(OpenRequest{path, range < 0 ? 1 : range, after_detection_}, only);
}

bool CTalvorDoc::Open(const OpenRequest& request, const std::vector<const FormatCodec*>& candidates) {
  const int32_t range = request.range;
  source_path_ = request.path;
  source_in_memory_ = request.memory.has_value();
  OpenResult result = RunOpenPipeline(request, candidates);
  last_open_ = std::move(result.outcome);
  // A file no format claims leaves the record as it was.
  if (result.format == SourceFormat::None) return false;
  measurement_ = std::move(result.measurement);
  source_format_ = result.format;
  current_range_ = measurement_.ranges.empty() ? (range < 1 ? 1 : range) : measurement_.ranges.front().number;
  if (source_format_ != SourceFormat::None) AppendConversionNote();
  return last_open_.ok();
}

Outcome CTalvorDoc::ExportTo(int index, const std::string& path, std::string* console) {
  return ExportRangesTo(index, {current_range_}, path, console);
}

// The export's read-only view of the ranges asked for (those not loaded are
// left out; with none loaded, one empty range).
namespace {

// The extras are handed on only where the file held them.
const double* DataOrNull(const std::vector<double>& v) { return v.empty() ? nullptr : v.data(); }

ExportRange ExportRangeOf(const MeasuredRange& r) {
  ExportRange out{r.header, r.values.data(), r.point_count()};
  out.axis = r.axis;
  out.positions = DataOrNull(r.positions);
  out.esd = DataOrNull(r.esd);
  out.precise_values = DataOrNull(r.precise_values);
  out.source_header = &r.source_header;
  return out;
}

}  // namespace

ExportSource CTalvorDoc::MakeExportSource(const std::vector<int32_t>& ranges) const {
  ExportSource source{measurement_.file_header, {}, &measurement_.source_header};
  for (int32_t number : ranges) {
    if (const MeasuredRange* r = measurement_.find(number)) source.ranges.push_back(ExportRangeOf(*r));
  }
  if (source.ranges.empty()) source.ranges.push_back({range_header(), nullptr, 0});
  return source;
}

Outcome CTalvorDoc::ExportRangesTo(int index, const std::vector<int32_t>& ranges, const std::string& path,
                                   std::string* console) {
  const ExportFormat* format = FindExportFormat(index);
  if (!format) return Outcome::Fail(FailureKind::kUsage, CFormat("no export format %d", index));
  if (!format->available)
    return Outcome::Fail(FailureKind::kRefused,
                         std::string("writing ") + format->wizard_choice + " is not available in this build");
  if (!source_in_memory_ && SameFile(path, source_path_))
    return Outcome::Fail(FailureKind::kRefused, "refusing to write over the source file");
  // A row with words of its own for a target it cannot open (the
  // spreadsheet export) puts them first, and hands them on as the notice.
  auto open_failure = [&](const std::string& reason, int err) {
    if (!format->open_failure_message) return Outcome::Fail(FailureKind::kSystem, reason, err);
    Outcome failed =
        Outcome::Fail(FailureKind::kSystem, std::string(format->open_failure_message) + " (" + reason + ")", err);
    failed.notice = format->open_failure_message;
    return failed;
  };
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
    return open_failure("is a folder; give a file name to write", EISDIR);

  int err = 0;
  std::unique_ptr<OutputFile> out = OutputFile::Create(path, err);
  if (!out) return open_failure("cannot create: " + SystemReason(err), err);
  return WriteExport(*format, ranges, *out, console);
}

// Runs the format's export operation into out and commits it, or abandons
// it when the writer refuses or fails.
Outcome CTalvorDoc::WriteExport(const ExportFormat& format, const std::vector<int32_t>& ranges, OutputFile& out,
                                std::string* console) const {
  ExportContext ctx;
  const ExportSource source = MakeExportSource(ranges);
  int status = format.op(source, out, ctx);
  if (console) *console += ctx.console;
  if (status == kRefused || !ctx.refusal.empty()) {
    out.Abandon();
    return Outcome::Fail(FailureKind::kRefused, ctx.refusal.empty() ? "the writer refused this record" : ctx.refusal);
  }
  if (status == 0) status = out.Commit();
  else out.Abandon();
  if (status != 0) return Outcome::Fail(FailureKind::kSystem, "cannot write: " + SystemReason(status), status);
  return {};
}

Outcome CTalvorDoc::ExportToDirectory(const std::string& directory, const std::string& source, int index,
                                      std::string* console) {
  std::string target = BatchOutputPath(directory, source, index);
  if (target.empty()) return Outcome::Fail(FailureKind::kUsage, CFormat("no export format %d", index));
  return ExportTo(index, target, console);
}

}  // namespace talvor
