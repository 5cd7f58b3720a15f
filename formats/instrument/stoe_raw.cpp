// STOE WinXPOW raw data ("RAW_1.06", older files "RAW_1.05" and before):
// binary, in 512-byte records. Record 1 is the file header; each measured
// range has a range-header record whose number the file header lists,
// followed by its counts as 32-bit or 16-bit integers. A file holds at most
// eight ranges. Based on the public description of the layout in DASH
// (src/LoadRAWFiles.f90, GetDataRangesSTOE and Load_rawSTOE_File); every
// number is little-endian and the structures are packed.
//
// File header (record 1):
//   0    "RAW_1.0n" (8)         16   creation date "dd-mon-yy hh:mm" (16)
//   32   title (80)             112  user text (192)
//   310  int16 anode            318  int16 tube kV     320  int16 tube mA
//   322  float32 K-alpha1       326  float32 K-alpha2
//   360  int16 scan type        378  int16 ranges measured
//   466  int32 points in the file
//   480  int16[8] record numbers of the range headers (1-based)
// Range header (one record):
//   0    start "dd-mon-yy hh:mm" (16)
//   34   uint16 points          38   int16 data form (0 int32, 1 int16)
//   40   float32 count factor   44   float32[2] begin (2-theta, omega)
//   60   float32[2] step        68   float32 time per step, s
//   84   float32 mean temperature
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/common/byte_fields.h"
#include "formats/common/scan_grid.h"

namespace talvor {

static_assert(std::endian::native == std::endian::little, "STOE numbers are little-endian");

namespace {

constexpr std::size_t kRecordBytes = 512;
constexpr char kSignature[] = "RAW_1.";
constexpr std::size_t kSignatureBytes = 6;
constexpr int kMostRanges = 8;

constexpr std::size_t kFileDateAt = 16;        // text, 16 bytes
constexpr std::size_t kTitleAt = 32;           // text, 80 bytes
constexpr std::size_t kTitleBytes = 80;
constexpr std::size_t kUserTextAt = 112;       // text, 192 bytes
constexpr std::size_t kUserTextBytes = 192;
constexpr std::size_t kAnodeAt = 310;          // int16
constexpr std::size_t kTubeKvAt = 318;         // int16
constexpr std::size_t kTubeMaAt = 320;         // int16
constexpr std::size_t kAlpha1At = 322;         // float32
constexpr std::size_t kAlpha2At = 326;         // float32
constexpr std::size_t kScanTypeAt = 360;       // int16
constexpr std::size_t kRangesDoneAt = 378;     // int16
constexpr std::size_t kHeaderRecordsAt = 480;  // int16[8]

constexpr std::size_t kRangeStartAt = 0;       // text, 16 bytes
constexpr std::size_t kDateBytes = 16;
constexpr std::size_t kPointsAt = 34;          // uint16
constexpr std::size_t kDataFormAt = 38;        // int16
constexpr std::size_t kCountFactorAt = 40;     // float32
constexpr std::size_t kBeginAt = 44;           // float32[2]
constexpr std::size_t kStepAt = 60;            // float32[2]
constexpr std::size_t kStepTimeAt = 68;        // float32
constexpr std::size_t kTemperatureAt = 84;     // float32

constexpr int16_t kShortData = 1;

// The anode codes of the file header.
constexpr const char* kAnodes[] = {"", "Ag", "Mo", "Cu", "Co", "Fe", "Cr"};

using Record = std::vector<unsigned char>;

std::string_view TextAt(const Record& bytes, std::size_t offset, std::size_t width) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()) + offset, width);
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Reads record `number` (1-based); false when the file ends inside it.
bool ReadRecord(SourceFile& file, int64_t number, Record& out, int& err) {
  out.assign(kRecordBytes, 0);
  std::size_t got = 0;
  err = file.Seek((number - 1) * static_cast<int64_t>(kRecordBytes));
  if (!err) err = file.Read(out.data(), kRecordBytes, got);
  return !err && got == kRecordBytes;
}

// "22-Sep-20 17:18" -> "09/22/20" and "17:18:00"; false for other text.
bool SetDateTime(std::string_view text, RawFileHeader& h) {
  if (text.size() < 15 || text[2] != '-' || text[6] != '-' || text[12] != ':') return false;
  const int month = MonthFromName(text.substr(3, 3));
  if (month == 0) return false;
  SetFieldText(h.measure_date, CFormat("%02d/%.2s/%.2s", month, text.data(), text.data() + 7));
  SetFieldText(h.measure_time, CFormat("%.5s:00", text.data() + 10));
  return true;
}

void FillFileHeader(const Record& head, RawFileHeader& h) {
  SetFieldText(h.sample_name, TextAt(head, kTitleAt, kTitleBytes));
  SetFieldText(h.comment, TextAt(head, kUserTextAt, kUserTextBytes));
  SetDateTime(TextAt(head, kFileDateAt, kDateBytes), h);
  const int16_t anode = LoadLe<int16_t>(head.data(), kAnodeAt);
  if (anode > 0 && anode < static_cast<int16_t>(std::size(kAnodes))) SetFieldText(h.anode_material, kAnodes[anode]);
  const float a1 = LoadLe<float>(head.data(), kAlpha1At), a2 = LoadLe<float>(head.data(), kAlpha2At);
  if (a1 > 0 && a1 < 100) h.alpha1_wavelength = a1;
  if (a2 > 0 && a2 < 100) h.alpha2_wavelength = a2;
  h.alpha_average = h.alpha1_wavelength;
}

// The file header's fields as the source header, named after what they hold.
void KeepFileItems(const Record& head, SourceHeader& items) {
  items.push_back({"date", std::string(TextAt(head, kFileDateAt, kDateBytes)), ""});
  items.push_back({"title", std::string(TextAt(head, kTitleAt, kTitleBytes)), ""});
  items.push_back({"user text", std::string(TextAt(head, kUserTextAt, kUserTextBytes)), ""});
  items.push_back({"anode code", std::to_string(LoadLe<int16_t>(head.data(), kAnodeAt)), ""});
  items.push_back({"tube voltage", std::to_string(LoadLe<int16_t>(head.data(), kTubeKvAt)), "kV"});
  items.push_back({"tube current", std::to_string(LoadLe<int16_t>(head.data(), kTubeMaAt)), "mA"});
  items.push_back({"alpha1", CFormat("%.9g", static_cast<double>(LoadLe<float>(head.data(), kAlpha1At))), "A"});
  items.push_back({"alpha2", CFormat("%.9g", static_cast<double>(LoadLe<float>(head.data(), kAlpha2At))), "A"});
  items.push_back({"scan type code", std::to_string(LoadLe<int16_t>(head.data(), kScanTypeAt)), ""});
  items.push_back({"ranges measured", std::to_string(LoadLe<int16_t>(head.data(), kRangesDoneAt)), ""});
}

// The STOE scan types: 1 2-theta, 2 omega, 3 2-theta:omega (2:1),
// 4 free (2-theta and omega independent).
int32_t ScanTypeOf(int16_t stoe_type) {
  switch (stoe_type) {
    case 1: return 2;
    case 2: return 3;
    case 4: return 1;
    default: return 0;
  }
}

void FillRangeHeader(const Record& head, const Record& info, RawRangeHeader& r) {
  r.scan_type = ScanTypeOf(LoadLe<int16_t>(head.data(), kScanTypeAt));
  r.two_theta_start = LoadLe<float>(info.data(), kBeginAt);
  r.theta_start = LoadLe<float>(info.data(), kBeginAt + 4);
  // An omega scan steps omega; the others step 2-theta.
  r.step_size = LoadLe<float>(info.data(), kStepAt + (r.scan_type == 3 ? 4 : 0));
  r.*StartFieldOf(r.scan_type) = LoadLe<float>(info.data(), kBeginAt + (r.scan_type == 3 ? 4 : 0));
  const float time = LoadLe<float>(info.data(), kStepTimeAt);
  if (time > 0) r.step_time = time;
  const float temperature = LoadLe<float>(info.data(), kTemperatureAt);
  if (temperature > 0) r.temperature = temperature;
  const int16_t kv = LoadLe<int16_t>(head.data(), kTubeKvAt), ma = LoadLe<int16_t>(head.data(), kTubeMaAt);
  if (kv > 0) r.generator_voltage = kv;
  if (ma > 0) r.generator_current = ma;
}

// The counts of one range, from the record after its header; as many as
// the file holds, at most `points`.
int ReadCounts(SourceFile& file, int64_t first_record, int32_t points, bool short_data, float factor,
               std::vector<float>& values) {
  const std::size_t width = short_data ? 2 : 4;
  const int64_t at = first_record * static_cast<int64_t>(kRecordBytes);
  const int64_t held = file.size() > at ? (file.size() - at) / static_cast<int64_t>(width) : 0;
  const std::size_t count = static_cast<std::size_t>(std::min<int64_t>(points, held));
  std::vector<unsigned char> bytes(count * width);
  std::size_t got = 0;
  int err = file.Seek(at);
  if (!err && count) err = file.Read(bytes.data(), bytes.size(), got);
  if (err) return err;
  values.resize(got / width);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int32_t raw = short_data ? LoadLe<int16_t>(bytes.data(), i * 2) : LoadLe<int32_t>(bytes.data(), i * 4);
    values[i] = static_cast<float>(raw) * factor;
  }
  return 0;
}

// Reads range `number` (1-based) whose header sits in record `record`.
// Returns an errno for I/O errors; problems of the file are warnings.
ReadStatus ReadRange(SourceFile& file, const Record& head, int number, int64_t record, Measurement& m, ReadContext& ctx) {
  Record info;
  int err = 0;
  if (!ReadRecord(file, record, info, err)) {
    if (!err) ctx.diag.Warn(CFormat("the file ends before the header of range %d (record %lld)", number,
                                    static_cast<long long>(record)));
    return err;
  }
  const int32_t points = LoadLe<uint16_t>(info.data(), kPointsAt);
  if (points <= 0) {
    ctx.diag.Warn(CFormat("range %d holds no points; it is left out", number));
    return 0;
  }
  if (number == 1) SetDateTime(TextAt(info, kRangeStartAt, kDateBytes), m.file_header);
  RawRangeHeader r;
  InitRangeHeader(r);
  FillRangeHeader(head, info, r);
  const float count_factor = LoadLe<float>(info.data(), kCountFactorAt);
  // Counts are stored scaled up by the factor where it exceeds 1.
  const float factor = count_factor > 1.0f ? 1.0f / count_factor : 1.0f;
  std::vector<float> values;
  err = ReadCounts(file, record, points, LoadLe<int16_t>(info.data(), kDataFormAt) == kShortData, factor, values);
  if (err) return err;
  const std::size_t held = values.size();
  MeasuredRange& range = m.AddRange(r, std::move(values));
  if (held < static_cast<std::size_t>(points)) {
    range.declared_points = points;
    ctx.diag.Warn("range " + std::to_string(number) + ": file ends after " + GroupDigits(static_cast<int64_t>(held)) +
                  " of " + GroupDigits(points) + " points");
  }
  return 0;
}

}  // namespace

ReadStatus ProbeStoeRaw(SourceFile& file, ReadContext&) {
  char head[8] = {};
  std::size_t got = 0;
  int err = file.Read(head, sizeof head, got);
  if (err) return err;
  // "RAW_1.0n": the version digits after "RAW_1." are what tells it from
  // the Bruker "RAW1.0n" and "RAW " signatures.
  if (got < sizeof head || std::memcmp(head, kSignature, kSignatureBytes) != 0) return kNotThisFormat;
  if (!std::isdigit(static_cast<unsigned char>(head[6])) || !std::isdigit(static_cast<unsigned char>(head[7])))
    return kNotThisFormat;
  return file.Seek(0);
}

ReadStatus ReadStoeRaw(SourceFile& file, Measurement& m, ReadContext& ctx) {
  Record head;
  int err = 0;
  if (!ReadRecord(file, 1, head, err)) {
    if (err) return err;
    ctx.diag.Fail(CFormat("the file is %lld bytes, shorter than the 512-byte STOE file header",
                          static_cast<long long>(file.size())));
    return kStop;
  }
  FillFileHeader(head, m.file_header);
  KeepFileItems(head, m.source_header);
  int ranges = LoadLe<int16_t>(head.data(), kRangesDoneAt);
  if (ranges <= 0) {
    ctx.diag.Fail("the file header says no range has been measured");
    return kStop;
  }
  if (ranges > kMostRanges) {
    ctx.diag.Warn(CFormat("the file header claims %d measured ranges; a STOE file holds at most %d, "
                          "so only those are read", ranges, kMostRanges));
    ranges = kMostRanges;
  }
  const int64_t records = (file.size() + static_cast<int64_t>(kRecordBytes) - 1) / static_cast<int64_t>(kRecordBytes);
  for (int k = 1; k <= ranges; ++k) {
    const int16_t record = LoadLe<int16_t>(head.data(), kHeaderRecordsAt + 2 * static_cast<std::size_t>(k - 1));
    if (record < 2 || record > records) {
      ctx.diag.Warn(CFormat("range %d: its header record number (%d) lies outside the file; "
                            "the ranges from there on are not read", k, record));
      break;
    }
    err = ReadRange(file, head, k, record, m, ctx);
    if (err) return err;
  }
  if (m.ranges.empty()) {
    std::string why = ctx.diag.warnings.empty() ? std::string() : ": " + ctx.diag.warnings.back();
    ctx.diag.Fail("the file holds no measured points" + why);
    return kStop;
  }
  return kOk;
}

const FormatCodec& StoeRawCodec() {
  static const FormatCodec codec = {.code = SourceFormat{43},
                                    .name = "STOE RAW.",
                                    .description = "STOE WinXPOW RAW",
                                    .probe = ProbeStoeRaw,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 2,
                                    .available = true,
                                    .read_measurement = ReadStoeRaw,
                                    .layout = "documented layout; a real file"};
  return codec;
}

}  // namespace talvor
