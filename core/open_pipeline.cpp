#include "core/open_pipeline.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/cformat.h"
#include "core/source_file.h"
#include "core/value_buffer.h"

namespace talvor {
namespace {


std::string SystemReason(int err) { return std::strerror(err); }

// Whether the pipeline goes on after a role returned status. An error of
// the system becomes the failure, named by what was being read. A role
// that stops has said why; one that says kOk has not failed.
bool GoOn(ReadStatus status, const char* reading, ReadContext& ctx) {
  if (IsSystemError(status)) ctx.diag.Fail(std::string("cannot read ") + reading + ": " + SystemReason(status));
  assert(status == kOk || status == kStop || IsSystemError(status));
  assert((status == kOk) == ctx.diag.failure.empty());
  // Should a role break the rule, the open still fails rather than pass.
  if (status != kOk && ctx.diag.failure.empty()) ctx.diag.Fail(std::string("cannot read ") + reading);
  return status == kOk && ctx.diag.failure.empty();
}

// One run of the pipeline over one open file.
class Pipeline {
 public:
  Pipeline(const OpenRequest& request, OpenResult& result, SourceFile& file)
      : request_(request), result_(result), file_(file) {}

  void Read(const FormatCodec& codec, ReadContext& ctx);

 private:
  Measurement& m() { return result_.measurement; }
  bool all() const { return request_.range == kAllRanges; }
  int32_t requested() const { return all() ? 1 : request_.range; }
  bool RangeExists(int32_t ranges);
  void ReadWhole(const FormatCodec& codec, ReadContext& ctx);
  void ReadSplit(const FormatCodec& codec, ReadContext& ctx);
  void ReadEachRangeAlone(const FormatCodec& codec, ReadContext& ctx);
  bool ReadRangeAlone(const FormatCodec& codec, int32_t k, ReadContext& ctx);
  bool ReadValues(const FormatCodec& codec, MeasuredRange& range, ReadContext& ctx);
  void KeepEarlierRanges(ReadContext& ctx);

  const OpenRequest& request_;
  OpenResult& result_;
  SourceFile& file_;
};

void Pipeline::Read(const FormatCodec& codec, ReadContext& ctx) {
  if (codec.read_measurement) ReadWhole(codec, ctx);
  else if (codec.read_headers) ReadEachRangeAlone(codec, ctx);
  else ReadSplit(codec, ctx);
}

bool Pipeline::RangeExists(int32_t ranges) {
  if (all() || requested() <= 1 || requested() <= ranges) return true;
  result_.outcome = Outcome::Fail(
      FailureKind::kUsage,
      CFormat("range %d does not exist: the file holds %d range%s", requested(), ranges, ranges == 1 ? "" : "s"));
  return false;
}

// One-pass formats read every range at once; a single range asked for is
// then kept alone.
void Pipeline::ReadWhole(const FormatCodec& codec, ReadContext& ctx) {
  if (!GoOn(codec.read_measurement(file_, m(), ctx), "the file", ctx)) return;
  m().file_header.range_count = m().ranges_in_file();
  if (!RangeExists(m().file_header.range_count) || all()) return;
  std::erase_if(m().ranges, [&](const MeasuredRange& r) { return r.number != requested(); });
}

// Formats with separate file and range headers: one walk through the file,
// reading the data of each range wanted and passing over the others.
void Pipeline::ReadSplit(const FormatCodec& codec, ReadContext& ctx) {
  if (!GoOn(codec.read_file_header(file_, m().file_header, ctx), "the file header", ctx)) return;
  const int32_t ranges = m().file_header.range_count;
  if (!RangeExists(ranges)) return;
  const int32_t last = all() ? ranges : std::min(requested(), ranges);
  RawRangeHeader previous{};
  for (int32_t k = 1; k <= last; ++k) {
    ctx.current_range = k;
    if (k > 1 && !GoOn(codec.skip_range(file_, previous, ctx), "the range data", ctx)) break;
    MeasuredRange range;
    range.number = k;
    InitRangeHeader(range.header);
    if (!GoOn(codec.read_range_header(file_, range.header, ctx), "the range header", ctx)) break;
    previous = range.header;
    if (!all() && k != requested()) continue;
    const int64_t after_header = file_.Tell();
    if (!ReadValues(codec, range, ctx)) break;
    m().ranges.push_back(std::move(range));
    file_.Seek(after_header);
  }
  KeepEarlierRanges(ctx);
}

// Formats whose one header call walks to the range asked for: each range is
// read as an open of its own would read it (probe state included), except
// that what the format carries over from the range before (its parse of the
// file) spares it reading the file again.
void Pipeline::ReadEachRangeAlone(const FormatCodec& codec, ReadContext& ctx) {
  RangeCarry carry;
  ctx.carry = all() ? &carry : nullptr;
  const bool first = ReadRangeAlone(codec, requested(), ctx);
  ctx.carry = nullptr;
  if (!first || !all()) return;
  const int32_t ranges = m().file_header.range_count;
  for (int32_t k = 2; k <= ranges && ctx.diag.failure.empty(); ++k) {
    ReadContext range_ctx;
    range_ctx.requested_range = k;
    range_ctx.carry = &carry;
    file_.Seek(0);
    const ReadStatus status = codec.probe(file_, range_ctx);
    file_.Seek(0);
    if (status == kOk) ReadRangeAlone(codec, k, range_ctx);
    else range_ctx.diag.Fail("the file changed while it was read");
    for (std::string& w : range_ctx.diag.warnings)
      if (std::find(ctx.diag.warnings.begin(), ctx.diag.warnings.end(), w) == ctx.diag.warnings.end())
        ctx.diag.Warn(std::move(w));
    if (!range_ctx.diag.failure.empty()) ctx.diag.Fail(CFormat("range %d: ", k) + range_ctx.diag.failure);
  }
  KeepEarlierRanges(ctx);
}

bool Pipeline::ReadRangeAlone(const FormatCodec& codec, int32_t k, ReadContext& ctx) {
  ctx.requested_range = k;
  MeasuredRange range;
  range.number = k;
  InitRangeHeader(range.header);
  RawFileHeader header = m().file_header;
  ctx.range = &range;
  ctx.file_items = k == requested() ? &m().source_header : nullptr;
  const bool read = GoOn(codec.read_headers(file_, header, range.header, ctx), "the file header", ctx);
  ctx.file_items = nullptr;
  if (k == requested()) m().file_header = header;
  const bool kept = read && (k != requested() || RangeExists(header.range_count)) && ReadValues(codec, range, ctx);
  ctx.range = nullptr;
  if (!kept) return false;
  range.KeepExtrasInStep();
  m().ranges.push_back(std::move(range));
  return true;
}

// Reads the range's values: never more than the file could hold, and only
// the points it actually holds. False when the open fails.
bool Pipeline::ReadValues(const FormatCodec& codec, MeasuredRange& range, ReadContext& ctx) {
  const int32_t count = range.header.step_count;
  if (count < 0) {
    ctx.diag.Fail(CFormat("the range header gives a negative number of points (%d)", count));
    return false;
  }
  const int64_t capacity = file_.size() / std::max(codec.min_bytes_per_value, 1);
  if (count > capacity + std::max(capacity, kZeroFillAllowance)) {
    ctx.diag.Fail("the range header claims " + GroupDigits(count) + " points, more than the file can hold (" +
                  GroupDigits(capacity) + " at most)");
    return false;
  }
  ReserveValues(range.values, static_cast<std::size_t>(count));
  range.values.assign(static_cast<std::size_t>(count), 0.0f);
  ctx.values_read = -1;
  if (!GoOn(codec.read_data(file_, count, range.values.data(), ctx), "the data", ctx)) return false;
  if (ctx.values_read >= 0 && ctx.values_read < count) {
    range.values.resize(static_cast<std::size_t>(ctx.values_read));
    range.declared_points = count;
    range.header.step_count = range.point_count();
    const std::string where = m().file_header.range_count > 1 ? CFormat("range %d: ", range.number) : "";
    ctx.diag.Warn(where + "file ends after " + GroupDigits(ctx.values_read) + " of " + GroupDigits(count) +
                  " points");
  }  return true;
}

// Reading every range: a range that cannot be read after others were read
// leaves those usable, and says which were lost.
void Pipeline::KeepEarlierRanges(ReadContext& ctx) {
  if (!all() || ctx.diag.failure.empty() || m().ranges.empty()) return;
  const int32_t read = static_cast<int32_t>(m().ranges.size());
  ctx.diag.Warn(CFormat("only %d of %d ranges could be read: ", read, m().file_header.range_count) +
                ctx.diag.failure);
  ctx.diag.failure.clear();
}

// Tries each candidate's probe from the start of the file; the first one
// that does not answer "not this format" decides (an I/O error included).
const FormatCodec* Detect(SourceFile& file, const std::vector<const FormatCodec*>& candidates, ReadContext& ctx,
                          int& status) {
  for (const FormatCodec* candidate : candidates) {
    file.Seek(0);
    status = candidate->available ? candidate->probe(file, ctx) : kNotThisFormat;
    if (status != kNotThisFormat) return candidate;
  }
  return nullptr;
}

void NoteShrinking(const SourceFile& file, ReadContext& ctx) {
  if (!file.shrank()) return;
  // Whatever went wrong in the steps, this is its cause: say so first.
  const std::string note = "the file became shorter while it was read (" + GroupDigits(file.size_at_open()) +
                           " bytes when opened, " + GroupDigits(file.size_found()) + " now)";
  if (ctx.diag.failure.empty()) ctx.diag.Warn(note);
  else ctx.diag.failure = note + "; " + ctx.diag.failure;
}

Outcome Conclude(const ReadDiagnostics& diag) {
  if (!diag.failure.empty()) return Outcome::Fail(FailureKind::kDamaged, diag.failure);
  if (!diag.warnings.empty()) return {Level::Warning, JoinMessages(diag.warnings), false};
  return {};
}

}  // namespace

OpenResult RunOpenPipeline(const OpenRequest& request, const std::vector<const FormatCodec*>& candidates) {
  OpenResult result;
  int err = 0;
  std::unique_ptr<SourceFile> file =
      request.memory ? SourceFile::FromMemory(request.memory->data(), request.memory->size(), request.path)
                     : SourceFile::Open(request.path, err);
  if (!file) {
    result.outcome = Outcome::Fail(FailureKind::kSystem,
                                   err == EISDIR ? "is a folder, not a measurement file" : "cannot open: " + SystemReason(err),
                                   err);
    return result;
  }
  ReadContext ctx;
  ctx.requested_range = request.range < 1 ? 1 : request.range;
  int status = 0;
  const FormatCodec* codec = Detect(*file, candidates, ctx, status);
  if (!codec) {
    result.outcome = Outcome::Fail(FailureKind::kNotThisFormat,
                                   "unknown file format: this is not a recognized X-Ray file format");
    return result;
  }
  result.format = codec->code;
  if (status != 0) {
    // Once a format has claimed the file, an error reading it is the
    // file's: a truncated header reads as EIO.
    result.outcome = Outcome::Fail(FailureKind::kDamaged, "cannot read: " + SystemReason(status), status);
    return result;
  }
  file->Seek(0);
  if (request.after_detection) request.after_detection(request.path);
  Pipeline(request, result, *file).Read(*codec, ctx);
  if (result.outcome.usage_error) return result;
  NoteShrinking(*file, ctx);
  result.outcome = Conclude(ctx.diag);
  return result;
}

}  // namespace talvor
