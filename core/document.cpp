#include "core/document.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/cformat.h"
#include "core/codec_table.h"
#include "core/export_table.h"
#include "core/output_file.h"
#include "core/user_port.h"

namespace talvor {
namespace {

constexpr int kPlotsoExportIndex = 4;
constexpr int kCsvExportIndex = 9;

const char kUnknownFormatText[] = "Unknown file format\nThis is not a recognized X-Ray file format";

std::string SystemReason(int err) { return std::strerror(err); }

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (a.empty() || b.empty()) return false;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

#if defined(__linux__) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25  // Linux 6.1
#endif

// Room for count values, in memory that is quick to fill. Fresh memory
// takes a page fault per 4 KB page on first touch, and faults are dear (far
// more so in a virtual machine): filling a 4 MB buffer cost more than
// reading the file. Huge pages take one fault per 2 MB. So a large buffer
// is sized to whole huge pages less the allocator's 16-byte chunk header
// (the kernel then places the mapping on a huge-page boundary), asked to be
// backed by huge pages, and its first huge page, which the header already
// touched, collapsed into one. Each request only changes how the memory is
// backed, never what it holds, and is ignored where the kernel lacks it.
void ReserveValues(std::vector<float>& values, std::size_t count) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  constexpr std::size_t kChunkHeader = 64;  // generous: glibc takes 16 bytes
  const std::size_t bytes = count * sizeof(float);
  if (bytes < kHuge / 2) {
    values.reserve(count);
    return;
  }
  const std::size_t room = (bytes + kChunkHeader + kHuge - 1) / kHuge * kHuge - kChunkHeader;
  values.reserve(room / sizeof(float));
#ifdef __linux__
  const uintptr_t data = reinterpret_cast<uintptr_t>(values.data());
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  uintptr_t begin = (data + page - 1) & ~(page - 1);
  uintptr_t end = (data + room) & ~(page - 1);
  // With the header just past a huge-page boundary the allocation spans
  // whole huge pages, header and tail included: advise all of them.
  const uintptr_t huge_begin = data & ~(kHuge - 1);
  const bool aligned = data - huge_begin <= kChunkHeader;
  if (aligned) {
    begin = huge_begin;
    end = (data + room + kHuge - 1) & ~(kHuge - 1);
  }
  if (end <= begin) return;
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  if (aligned) ::madvise(reinterpret_cast<void*>(begin), kHuge, MADV_COLLAPSE);
#ifdef MADV_POPULATE_WRITE
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
#endif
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
  switch (code) {
    case SourceFormat::AtV1: return "DIFFRAC-AT V1.";
    case SourceFormat::AtV2: return "DIFFRAC-AT V2/V3.";
    case SourceFormat::DiffracPlus: return "DIFFRAC-PLUS.";
    case SourceFormat::Plotso: return "PLOTSO.";
    case SourceFormat::D5000V2: return "D5000 V2.";
    case SourceFormat::D5000V1: return "D5000 V1.";
    case SourceFormat::Nacs: return "NACS.";
    case SourceFormat::Diffrac11: return "DIFFRAC-11.";
    case SourceFormat::Diffrac5: return "DIFFRAC-5.";
    case SourceFormat::Udf: return "Philips UDF.";
    case SourceFormat::Raw4:
    case SourceFormat::Xrdml:
    case SourceFormat::UxdText:
    case SourceFormat::None: break;
    default: break;  // newer formats name themselves through their codec
  }
  const FormatCodec* codec = FindCodec(code);
  return codec ? codec->name : "";
}

CTalvorDoc::CTalvorDoc() {
  InitFileHeader(file_header);
  InitRangeHeader(range_header);
}

void CTalvorDoc::SetData(std::vector<float> values) {
  intensities = std::move(values);
  point_count = static_cast<int32_t>(intensities.size());
  listing_lines = 90 + point_count;
  has_buffer_ = true;
}

void CTalvorDoc::AppendConversionNote() {
  std::string text(FieldText(file_header.comment));
  if (!text.empty()) {
    if (text.back() != '.') text += '.';
    text += ' ';
  }
  text += "Converted by talvor";
  text += " from ";
  text += SourceFormatNoteName(source_format);
  // A note that does not fit is cut at the field's width, without terminator.
  SetFieldText(file_header.comment, text);
}

bool CTalvorDoc::OnOpenDocument(const std::string& path, UserInterfacePort* port, int32_t range) {
  return Open(path, CodecTable(), port, range);
}

bool CTalvorDoc::OpenAs(const std::string& path, SourceFormat format, UserInterfacePort* port, int32_t range) {
  std::vector<const FormatCodec*> only;
  if (const FormatCodec* codec = FindCodec(format)) only.push_back(codec);
  return Open(path, only, port, range);
}

bool CTalvorDoc::Open(const std::string& path, const std::vector<const FormatCodec*>& candidates,
                      UserInterfacePort* port, int32_t range) {
  source_path = path;
  last_open_ = {};
  int err = 0;
  std::unique_ptr<SourceFile> file = SourceFile::Open(path, err);
  if (!file) {
    io_status = err;
    last_open_ = Outcome::Failure(err == EISDIR ? "is a folder, not a measurement file"
                                                : "cannot open: " + SystemReason(err));
    return false;
  }

  ReadContext ctx;
  ctx.requested_range = range < 1 ? 1 : range;
  const FormatCodec* codec = Detect(*file, candidates, ctx);
  if (!codec) {
    if (port) port->ShowMessage(kUnknownFormatText, "file error", MessageIcon::Warning);
    last_open_ = Outcome::Failure("unknown file format: this is not a recognized X-Ray file format");
    return false;
  }
  if (io_status != 0) {
    last_open_ = Outcome::Failure("cannot read: " + SystemReason(io_status));
    return false;
  }
  file->Seek(0);
  if (after_detection) after_detection(path);

  if (codec->read_measurement) {
    ReadWhole(*codec, *file, ctx);
  } else {
    ReadHeaderStep(*codec, *file, ctx);
  }
  AppendConversionNote();
  const int32_t ranges = file_header.range_count;
  if (ctx.requested_range > 1 && ctx.requested_range > ranges) {
    last_open_ = Outcome::Failure(CFormat("range %d does not exist: the file holds %d range%s",
                                          ctx.requested_range, ranges, ranges == 1 ? "" : "s"));
    last_open_.usage_error = true;
    return false;
  }
  if (!codec->read_measurement) {
    ReadRangeStep(*codec, *file, ctx);
    ReadData(*codec, *file, ctx);
  }
  NoteShrinking(*file, ctx);

  if (!ctx.diag.failure.empty()) {
    last_open_ = Outcome::Failure(ctx.diag.failure);
    return false;
  }
  if (!ctx.diag.warnings.empty()) last_open_ = {Level::Warning, JoinMessages(ctx.diag.warnings), false};
  return true;
}

// Tries each candidate's probe from the start of the file; the first one
// that does not answer "not this format" decides (an I/O error included).
const FormatCodec* CTalvorDoc::Detect(SourceFile& file, const std::vector<const FormatCodec*>& candidates,
                                      ReadContext& ctx) {
  for (const FormatCodec* candidate : candidates) {
    source_format = candidate->code;
    file.Seek(0);
    io_status = candidate->available ? candidate->probe(file, ctx) : kNotThisFormat;
    if (io_status != kNotThisFormat) return candidate;
  }
  source_format = SourceFormat::None;
  return nullptr;
}

void CTalvorDoc::ReadHeaderStep(const FormatCodec& codec, SourceFile& file, ReadContext& ctx) {
  if (codec.read_headers) {
    ++ctx.headers_calls;
    io_status = codec.read_headers(file, file_header, range_header, ctx);
  } else {
    io_status = codec.read_file_header(file, file_header, ctx);
  }
  transfer_count = ctx.transfer_count;
  if (io_status > 0) ctx.diag.Fail("cannot read the file header: " + SystemReason(io_status));
}

// Formats with separate range headers: read range 1, or walk to the range
// asked for, passing over each earlier range's data. The others read their
// range in the header step.
void CTalvorDoc::ReadRangeStep(const FormatCodec& codec, SourceFile& file, ReadContext& ctx) {
  if (codec.read_headers) return;
  const int32_t ranges = file_header.range_count;
  // A reused document must not keep the previous file's range.
  if (ranges < 1) InitRangeHeader(range_header);
  for (int32_t k = 1; ranges >= 1 && k <= ctx.requested_range && ctx.diag.failure.empty(); ++k) {
    ctx.current_range = k;
    if (k > 1) {
      io_status = codec.skip_range(file, range_header, ctx);
      if (io_status != 0) break;
    }
    io_status = codec.read_range_header(file, range_header, ctx);
    transfer_count = ctx.transfer_count;
    if (io_status != 0) break;
  }
  if (io_status > 0) ctx.diag.Fail("cannot read the range header: " + SystemReason(io_status));
}

void CTalvorDoc::NoteShrinking(const SourceFile& file, ReadContext& ctx) {
  if (!file.shrank()) return;
  // Whatever went wrong in the steps, this is its cause: say so first.
  const std::string note = "the file became shorter while it was read (" + GroupDigits(file.size_at_open()) +
                           " bytes when opened, " + GroupDigits(file.size_found()) + " now)";
  if (ctx.diag.failure.empty()) ctx.diag.Warn(note);
  else ctx.diag.failure = note + "; " + ctx.diag.failure;
}

void CTalvorDoc::ReadData(const FormatCodec& codec, SourceFile& file, ReadContext& ctx) {
  const int32_t count = range_header.step_count;
  intensities.clear();
  intensities.shrink_to_fit();
  has_buffer_ = false;
  point_count = count < 0 ? 0 : count;
  listing_lines = 90 + point_count;
  if (!ctx.diag.failure.empty()) return;
  if (count < 0) {
    ctx.diag.Fail(CFormat("the range header gives a negative number of points (%d)", count));
    return;
  }
  const int64_t capacity = file.size() / (codec.min_bytes_per_value > 0 ? codec.min_bytes_per_value : 1);
  if (count > capacity + std::max(capacity, kZeroFillAllowance)) {
    ctx.diag.Fail("the range header claims " + GroupDigits(count) +
                  " points, more than the file can hold (" + GroupDigits(capacity) + " at most)");
    point_count = 0;
    listing_lines = 90;
    return;
  }
  ReserveValues(intensities, static_cast<std::size_t>(count));
  intensities.assign(static_cast<std::size_t>(count), 0.0f);
  has_buffer_ = true;
  ctx.values_read = -1;
  io_status = codec.read_data(file, count, intensities.data(), ctx);
  transfer_count = ctx.transfer_count;
  if (io_status > 0) {
    ctx.diag.Fail("cannot read the data: " + SystemReason(io_status));
  } else if (ctx.values_read >= 0 && ctx.values_read < count) {
    ctx.diag.Warn("file ends after " + GroupDigits(ctx.values_read) + " of " + GroupDigits(count) +
                  " points; the missing points read as 0");
  }
}

// One-pass formats: the whole measurement is read, then the range asked for
// becomes the record.
void CTalvorDoc::ReadWhole(const FormatCodec& codec, SourceFile& file, ReadContext& ctx) {
  Measurement whole;
  io_status = codec.read_measurement(file, whole, ctx);
  if (io_status > 0) ctx.diag.Fail("cannot read the file: " + SystemReason(io_status));
  file_header = whole.file_header;
  file_header.range_count = whole.ranges_in_file();
  InitRangeHeader(range_header);
  intensities.clear();
  has_buffer_ = false;
  point_count = 0;
  listing_lines = 90;
  MeasuredRange* range = whole.find(ctx.requested_range);
  if (!range || !ctx.diag.failure.empty()) return;
  range_header = range->header;
  intensities = std::move(range->values);  // the measurement goes with this call
  point_count = static_cast<int32_t>(intensities.size());
  range_header.step_count = point_count;
  listing_lines = 90 + point_count;
  has_buffer_ = true;
}

Outcome CTalvorDoc::ExportTo(int index, const std::string& path, UserInterfacePort* port,
                             std::string* console) {
  const ExportFormat* format = FindExportFormat(index);
  if (!format) return Outcome::Failure(CFormat("no export format %d", index));
  if (!format->available)
    return Outcome::Failure(std::string("writing ") + format->wizard_choice + " is not available in this build");
  if (SameFile(path, source_path)) return Outcome::Failure("refusing to write over the source file");
  // The spreadsheet export tells the user about any target it cannot open:
  // in a message box, or, with no user interface, in the failure itself.
  auto open_failure = [&](const std::string& reason) {
    if (!format->open_failure_message) return Outcome::Failure(reason);
    if (!port) return Outcome::Failure(std::string(format->open_failure_message) + " (" + reason + ")");
    port->ShowMessage(format->open_failure_message, "File error", MessageIcon::Question);
    return Outcome::Failure(reason);
  };
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
    return open_failure("is a folder; give a file name to write");

  int err = 0;
  std::unique_ptr<OutputFile> out = OutputFile::Create(path, err);
  // The PLOTSO and spreadsheet exports open their targets on their own and
  // leave the status of the last codec step alone.
  if (index != kPlotsoExportIndex && index != kCsvExportIndex) io_status = err;
  if (!out) return open_failure("cannot create: " + SystemReason(err));
  ExportContext ctx;
  ctx.port = port;
  int status = format->op(*this, *out, ctx);
  if (console) *console += ctx.console;
  if (status == kRefused || !ctx.refusal.empty()) {
    out->Abandon();
    return Outcome::Failure(ctx.refusal.empty() ? "the writer refused this record" : ctx.refusal);
  }
  if (status == 0) status = out->Commit();
  else out->Abandon();
  if (status != 0) return Outcome::Failure("cannot write: " + SystemReason(status));
  return {};
}

Outcome CTalvorDoc::ExportToDirectory(const std::string& directory, const std::string& source, int index,
                                      UserInterfacePort* port, std::string* console) {
  std::string target = BatchOutputPath(directory, source, index);
  if (target.empty()) return Outcome::Failure(CFormat("no export format %d", index));
  return ExportTo(index, target, port, console);
}

}  // namespace talvor
