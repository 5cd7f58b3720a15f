// Bruker RAW version 4 ("RAW4.00"), written by DIFFRAC.SUITE and its V5
// converter. Unlike the earlier RAW versions it has no fixed header blocks:
// after a short file header comes a chain of segments, each starting with
// its type and its total length, and ranges sit in that chain.
//
//   offset 0    "RAW4.00" NUL
//   offset 12   measurement date "mm/dd/yyyy" (12 bytes)
//   offset 24   measurement time "hh:mm:ss" (12 bytes)
//   offset 36   int32 measurement status
//   offset 48   float32 total run time, s
//   offset 56   uint32 bytes of the metadata segments that follow
//   offset 61   segments: uint32 type, uint32 length (the 8 bytes included)
//
// Segment types met in the files: 10 a named text variable (USER, SITE,
// SAMPLEID, COMMENT, CREATOR...), 30 the X-ray source (wavelengths and
// anode). A type word of 0 or 160 is no segment: a 160-byte range header
// starts there, followed by extra headers (type 50 holds one drive's name
// and start position) and step_count data records of datum-size bytes each,
// the first 4 of which are the float32 intensity. The chain resumes after
// the data. The layout was worked out from public descriptions of the
// format and checked against files written by Bruker software.
#include <algorithm>
#include <bit>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/common/whole_number.h"
#include "formats/common/fixed_blocks.h"
#include "formats/common/byte_fields.h"
#include "core/scanned_axis.h"
#include "formats/common/scan_grid.h"
#include "formats/instrument/diffracplus.h"

namespace talvor {

static_assert(std::endian::native == std::endian::little, "RAW4 numbers are little-endian");

namespace {

// Kept from a range header for the data step that follows.
struct Raw4State {
  int32_t datum_size = 4;  // bytes per stored point of the range read last
};

constexpr std::size_t kFileHeaderBytes = 61;
constexpr std::size_t kDateAt = 12;            // text, 12 bytes
constexpr std::size_t kTimeAt = 24;            // text, 12 bytes
constexpr std::size_t kStatusAt = 36;          // int32
constexpr std::size_t kRunTimeAt = 48;         // float32

constexpr uint32_t kVariableSegment = 10;
constexpr uint32_t kSourceSegment = 30;
constexpr uint32_t kDriveRecord = 50;
constexpr std::size_t kSegmentHead = 8;        // type and length
constexpr std::size_t kNameAt = 12;            // variable and drive name, 24 bytes
constexpr std::size_t kNameBytes = 24;
constexpr std::size_t kVariableValueAt = 36;
// The source segment: float64 average K-alpha, K-alpha1, K-alpha2, K-beta,
// and the ratio K-alpha2/K-alpha1 from offset 72; the anode text at 116.
constexpr std::size_t kSourceWavesAt = 72;
constexpr std::size_t kSourceAnodeAt = 116;
constexpr std::size_t kSourceMinBytes = 120;
// A drive record: its name at 12, its float64 position at 56.
constexpr std::size_t kDrivePositionAt = 56;
constexpr std::size_t kDriveMinBytes = 64;
// Bytes of a segment that the reader looks at; the rest is skipped.
constexpr std::size_t kSegmentReadLimit = 1024;

constexpr std::size_t kRangeHeaderBytes = 160;
constexpr std::size_t kScanTypeAt = 32;        // text, 24 bytes
constexpr std::size_t kStartAt = 72;           // float64
constexpr std::size_t kStepAt = 80;            // float64
constexpr std::size_t kStepCountAt = 88;       // uint32
constexpr std::size_t kStepTimeAt = 92;        // float32, s
constexpr std::size_t kVoltageAt = 100;        // float32, kV
constexpr std::size_t kCurrentAt = 104;        // float32, mA
constexpr std::size_t kWavelengthAt = 112;     // float64
constexpr std::size_t kDatumSizeAt = 136;      // uint32
constexpr std::size_t kExtraBytesAt = 140;     // uint32
constexpr uint32_t kLargestDatum = 1 << 16;

bool IsRangeMarker(uint32_t type) { return type == 0 || type == kRangeHeaderBytes; }

// Text of a fixed field up to its first NUL, without the line ends and
// blanks the writer leaves at its end.
std::string TextAt(const unsigned char* bytes, std::size_t offset, std::size_t width) {
  std::string text(FieldText(reinterpret_cast<const char*>(bytes) + offset, width));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// Lower case without blanks, dashes and underscores: "Z-Drive" -> "zdrive".
std::string NameKey(const std::string& name) {
  std::string key;
  for (char c : name)
    if (c != ' ' && c != '-' && c != '_') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

struct ScanTypeName {
  const char* key;
  int32_t code;
};

constexpr ScanTypeName kScanTypes[] = {
    {"lockedcoupled", 0},  {"unlockedcoupled", 1}, {"detectorscan", 2}, {"2thetascan", 2},
    {"rockingcurve", 3},   {"omegascan", 3},       {"thetascan", 3},    {"chiscan", 4},
    {"phiscan", 5},        {"xscan", 6},           {"yscan", 7},        {"zscan", 8},
    {"psdfixedscan", 129}, {"psdfixscan", 129},    {"psdfastscan", 130},
};

// The record field that holds a drive's start position, or null.
double RawRangeHeader::*DriveField(const std::string& name) {
  const std::string key = NameKey(name);
  if (key == "2theta" || key == "twotheta") return &RawRangeHeader::two_theta_start;
  if (key == "theta" || key == "omega") return &RawRangeHeader::theta_start;
  if (key == "chi" || key == "khi") return &RawRangeHeader::chi_start;
  if (key == "phi") return &RawRangeHeader::phi_start;
  if (key == "x" || key == "xdrive") return &RawRangeHeader::x_start;
  if (key == "y" || key == "ydrive") return &RawRangeHeader::y_start;
  if (key == "z" || key == "zdrive") return &RawRangeHeader::z_start;
  if (key == "divergenceslit") return &RawRangeHeader::divergence_slit_start;
  if (key == "antiscatteringslit" || key == "antiscatterslit") return &RawRangeHeader::antiscatter_slit_start;
  return nullptr;
}

// Reads exactly n bytes at the position; false (with the failure noted)
// when the file holds fewer.
bool ReadExactly(SourceFile& file, void* dst, std::size_t n, ReadContext& ctx, const char* what) {
  const int64_t at = file.Tell();
  std::size_t got = 0;
  int err = file.Read(dst, n, got);
  if (err == 0 && got == n) return true;
  ctx.diag.Fail(CFormat("file ends inside the %s at offset %lld (after %zu of %zu bytes)", what,
                        static_cast<long long>(at), got, n));
  return false;
}

// Type and length of the segment at the position, the position unchanged.
// False with a failure for a length that cannot be right: shorter than its
// own head (which would never advance) or running past the end.
bool PeekSegment(SourceFile& file, uint32_t& type, uint32_t& length, ReadContext& ctx, bool& is_range) {
  const int64_t at = file.Tell();
  unsigned char head[kSegmentHead];
  std::size_t got = 0;
  if (file.Read(head, sizeof head, got) != 0 || got < 4) {
    file.Seek(at);
    return false;
  }
  file.Seek(at);
  type = LoadLe<uint32_t>(head, 0);
  is_range = IsRangeMarker(type);
  if (is_range) return true;
  length = got == sizeof head ? LoadLe<uint32_t>(head, 4) : 0;
  if (length < kSegmentHead) {
    ctx.diag.Fail(CFormat("the segment at offset %lld (type %u) declares %u bytes, less than its own head",
                          static_cast<long long>(at), type, length));
    return false;
  }
  if (length > file.Remaining()) {
    ctx.diag.Fail(CFormat("the segment at offset %lld (type %u) declares %u bytes, past the end of the file",
                          static_cast<long long>(at), type, length));
    return false;
  }
  return true;
}

void ApplyVariable(const std::string& name, const std::string& value, RawFileHeader& h) {
  if (name == "USER") SetFieldText(h.user, value);
  else if (name == "SITE") SetFieldText(h.site, value);
  else if (name == "SAMPLEID") SetFieldText(h.sample_name, value);
  else if (name == "COMMENT") SetFieldText(h.comment, value);
}

void ApplySource(const unsigned char* seg, RawFileHeader& h) {
  auto wave = [seg](int k) { return LoadLe<double>(seg, kSourceWavesAt + 8 * static_cast<std::size_t>(k)); };
  h.alpha_average = wave(0);
  h.alpha1_wavelength = wave(1);
  h.alpha2_wavelength = wave(2);
  h.beta_wavelength = wave(3);
  h.alpha_ratio = wave(4);
  SetFieldText(h.anode_material, TextAt(seg, kSourceAnodeAt, 4));
}

// Reads the segment at the position into the header where it says
// something the record holds, and moves past it.
void ReadSegment(SourceFile& file, uint32_t type, uint32_t length, RawFileHeader& h) {
  const int64_t at = file.Tell();
  std::vector<unsigned char> seg(std::min<std::size_t>(length, kSegmentReadLimit), 0);
  std::size_t got = 0;
  file.Read(seg.data(), seg.size(), got);
  if (type == kVariableSegment && got >= kVariableValueAt) {
    ApplyVariable(TextAt(seg.data(), kNameAt, kNameBytes),
                  TextAt(seg.data(), kVariableValueAt, got - kVariableValueAt), h);
  } else if (type == kSourceSegment && got >= kSourceMinBytes) {
    ApplySource(seg.data(), h);
  }
  file.Seek(at + length);
}

// Moves over segments until the next range header. False when the file
// ends first or a segment is damaged (then the failure says which).
bool SeekRange(SourceFile& file, RawFileHeader* header, ReadContext& ctx) {
  // Every segment is at least 8 bytes, so this many steps reach the end.
  for (int64_t steps = file.Remaining() / kSegmentHead + 1; steps > 0; --steps) {
    uint32_t type = 0, length = 0;
    bool is_range = false;
    if (!PeekSegment(file, type, length, ctx, is_range)) return false;
    if (is_range) return true;
    if (header) ReadSegment(file, type, length, *header);
    else file.Skip(length);
  }
  return false;
}

// Bytes a range takes from its header to the end of its data, or -1 when
// its header is incomplete or its sizes make no sense.
int64_t RangeSpan(const unsigned char* head) {
  const uint32_t datum = LoadLe<uint32_t>(head, kDatumSizeAt);
  if (datum < 4 || datum > kLargestDatum) return -1;
  return static_cast<int64_t>(kRangeHeaderBytes) + LoadLe<uint32_t>(head, kExtraBytesAt) +
         static_cast<int64_t>(LoadLe<uint32_t>(head, kStepCountAt)) * datum;
}

// Counts the ranges from the first one at the position by walking the
// chain to the end of the file; the position is restored. A last range
// cut short still counts.
int32_t CountRanges(SourceFile& file) {
  const int64_t first = file.Tell();
  ReadContext quiet;  // a damaged tail is reported when a range there is read
  int32_t count = 0;
  for (int64_t steps = file.Remaining() / kSegmentHead + 1; steps > 0; --steps) {
    if (!SeekRange(file, nullptr, quiet)) break;
    ++count;
    unsigned char head[kRangeHeaderBytes];
    std::size_t got = 0;
    if (file.Read(head, sizeof head, got) != 0 || got < sizeof head) break;
    const int64_t span = RangeSpan(head);
    if (span < 0 || span - static_cast<int64_t>(kRangeHeaderBytes) > file.Remaining()) break;
    file.Skip(span - static_cast<int64_t>(kRangeHeaderBytes));
  }
  file.Seek(first);
  return count;
}

void SetDateAndTime(const unsigned char* head, RawFileHeader& h) {
  const std::string date = TextAt(head, kDateAt, 12);  // "mm/dd/yyyy"
  if (date.size() == 10 && date[2] == '/' && date[5] == '/')
    SetFieldText(h.measure_date, date.substr(0, 6) + date.substr(8, 2));
  const std::string time = TextAt(head, kTimeAt, 12);
  if (time.size() >= 8 && time[2] == ':' && time[5] == ':') SetFieldText(h.measure_time, time.substr(0, 8));
}

// Reads the drive records among the range's extra headers; false (with the
// failure noted) when one does not fit them.
bool ReadExtraHeaders(SourceFile& file, uint32_t bytes, RawRangeHeader& r, ReadContext& ctx) {
  const int64_t end = file.Tell() + bytes;
  while (file.Tell() + static_cast<int64_t>(kSegmentHead) <= end) {
    const int64_t at = file.Tell();
    unsigned char rec[kDriveMinBytes] = {};
    std::size_t got = 0;
    file.Read(rec, std::min<int64_t>(sizeof rec, end - at), got);
    const uint32_t type = LoadLe<uint32_t>(rec, 0);
    const uint32_t length = LoadLe<uint32_t>(rec, 4);
    if (length < kSegmentHead || length > end - at) {
      ctx.diag.Fail(CFormat("the extra header at offset %lld (type %u) declares %u bytes, "
                            "outside the range header's %u bytes of extra headers",
                            static_cast<long long>(at), type, length, bytes));
      return false;
    }
    if (type == kDriveRecord && length >= kDriveMinBytes && got >= kDriveMinBytes) {
      double RawRangeHeader::*field = DriveField(TextAt(rec, kNameAt, kNameBytes));
      if (field) r.*field = LoadLe<double>(rec, kDrivePositionAt);
    }
    file.Seek(at + length);
  }
  file.Seek(end);
  return true;
}

int32_t ScanTypeCode(const std::string& text, ReadContext& ctx) {
  const std::string key = NameKey(text);
  for (const ScanTypeName& t : kScanTypes)
    if (key == t.key) return t.code;
  ctx.diag.Warn("scan type \"" + text + "\" is not known; read as locked coupled");
  return 0;
}

// kV and mA are stored as float32; the record holds whole numbers.
int32_t GeneratorValue(float value) {
  return static_cast<int32_t>(WholeNumber(value, 1, kMostGeneratorSetting, Fraction::kRounded).value_or(kUnknownCode));
}

}  // namespace

ReadStatus ProbeRaw4(SourceFile& file, ReadContext&) {
  return ProbeSignature(file, "RAW4.00");
}

ReadStatus ReadRaw4Header(SourceFile& file, RawFileHeader& h, ReadContext& ctx) {
  InitFileHeader(h);
  unsigned char head[kFileHeaderBytes];
  if (!ReadExactly(file, head, sizeof head, ctx, "file header")) return kStop;
  SetDateAndTime(head, h);
  h.measurement_status = LoadLe<int32_t>(head, kStatusAt);
  const float run_time = LoadLe<float>(head, kRunTimeAt);
  if (std::isfinite(run_time) && run_time > 0.0f) h.total_run_time = run_time;

  if (!SeekRange(file, &h, ctx)) {
    ctx.diag.Fail("the file holds no measurement range after its metadata segments");
    return kStop;
  }
  h.range_count = CountRanges(file);
  return kOk;
}

ReadStatus ReadRaw4Range(SourceFile& file, RawRangeHeader& r, ReadContext& ctx) {
  InitRangeHeader(r);
  if (!SeekRange(file, nullptr, ctx)) {
    ctx.diag.Fail("the file ends before the range header");
    return kStop;
  }
  unsigned char head[kRangeHeaderBytes];
  if (!ReadExactly(file, head, sizeof head, ctx, "range header")) return kStop;

  const uint32_t datum = LoadLe<uint32_t>(head, kDatumSizeAt);
  if (datum < 4 || datum > kLargestDatum) {
    ctx.diag.Fail(CFormat("the range header gives %u bytes per data point; a point needs at least 4", datum));
    return kStop;
  }
  const uint32_t steps = LoadLe<uint32_t>(head, kStepCountAt);
  if (steps > static_cast<uint32_t>(INT32_MAX)) {
    ctx.diag.Fail("the range header claims " + GroupDigits(steps) + " points, more than any file can hold");
    return kStop;
  }
  const uint32_t extra = LoadLe<uint32_t>(head, kExtraBytesAt);
  if (extra > file.Remaining()) {
    ctx.diag.Fail(CFormat("the range's extra headers (%u bytes) run past the end of the file", extra));
    return kStop;
  }
  if (!ReadExtraHeaders(file, extra, r, ctx)) return kStop;

  r.scan_type = ScanTypeCode(TextAt(head, kScanTypeAt, 24), ctx);
  r.*StartFieldOf(r.scan_type) = LoadLe<double>(head, kStartAt);
  r.step_size = LoadLe<double>(head, kStepAt);
  r.step_count = static_cast<int32_t>(steps);
  const float step_time = LoadLe<float>(head, kStepTimeAt);
  if (std::isfinite(step_time) && step_time > 0.0f) r.step_time = step_time;
  r.generator_voltage = GeneratorValue(LoadLe<float>(head, kVoltageAt));
  r.generator_current = GeneratorValue(LoadLe<float>(head, kCurrentAt));
  r.selected_wavelength = LoadLe<double>(head, kWavelengthAt);
  ctx.State<Raw4State>().datum_size = static_cast<int32_t>(datum);
  return kOk;
}

ReadStatus SkipRaw4Range(SourceFile& file, const RawRangeHeader& r, ReadContext& ctx) {
  const int64_t bytes = static_cast<int64_t>(r.step_count) * ctx.State<Raw4State>().datum_size;
  if (r.step_count < 0 || bytes > file.Remaining()) {
    ctx.diag.Fail(CFormat("file ends inside the data of range %d", ctx.requested_range - 1));
    return kStop;
  }
  return file.Skip(bytes);
}

ReadStatus ReadRaw4Data(SourceFile& file, int32_t count, float* values, ReadContext& ctx) {
  const std::size_t datum = static_cast<std::size_t>(ctx.State<Raw4State>().datum_size);
  if (datum == 4) return ReadRawData(file, count, values, ctx);
  // Wider records: the intensity is the first float32 of each.
  std::vector<unsigned char> record(datum);
  int64_t read = 0;
  for (int32_t i = 0; i < count && values; ++i) {
    std::size_t got = 0;
    int err = file.Read(record.data(), datum, got);
    if (err) {
      ctx.values_read = read;
      return err;
    }
    if (got < 4) break;
    values[i] = LoadLe<float>(record.data(), 0);
    ++read;
    if (got < datum) break;
  }
  ctx.values_read = read;
  return kOk;
}

const FormatCodec& Raw4Codec() {
  static const FormatCodec codec = {.code = SourceFormat{5},
                                    .name = "Bruker RAW4.",
                                    .description = "Bruker RAW4 (DIFFRAC.SUITE)",
                                    .probe = ProbeRaw4,
                                    .read_file_header = ReadRaw4Header,
                                    .read_range_header = ReadRaw4Range,
                                    .skip_range = SkipRaw4Range,
                                    .read_data = ReadRaw4Data,
                                    .min_bytes_per_value = 4,
                                    .available = true,
                                    .layout = "documented layout; real files"};
  return codec;
}

}  // namespace talvor
