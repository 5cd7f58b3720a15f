// Philips UDF text files, as written by the X'Pert software:
//
//   SampleIdent,7059,/
//   Title1,Configuration=..., Creation date=2/3/2023 7:20:03 AM,/
//   LabdaAlpha1, 1.540598,/
//   FileDateTime,11-mar-2025 12:20,/
//   DataAngleRange,   5.02626,  79.97391,/
//   ScanStepSize, 0.05252112726,/
//   RawScan
//       3383,    3406,    3171, ...
//       ...,      571,/
//
// Keyword lines end with ",/"; values may hold '/' and ',' themselves, so a
// line's closing mark is its last ",/". Lines end with LF or CR LF. The data
// section is numbers separated by spaces, commas or semicolons; the final
// '/' is not a value.
#include "formats/instrument/udf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "core/calendar.h"
#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/common/held_values.h"
#include "formats/common/whole_number.h"
#include "core/file_time.h"

namespace talvor {
namespace {

constexpr UdfKeyword kKeywords[] = {
    {"SampleIdent", UdfTarget::SampleName},
    {"Title1", UdfTarget::Site},
    {"Title2", UdfTarget::Comment},
    {"DiffrType", UdfTarget::Ignored},
    {"DiffrNumber", UdfTarget::Ignored},
    {"Anode", UdfTarget::Anode},
    {"LabdaAlpha1", UdfTarget::Alpha1},
    {"LabdaAlpha2", UdfTarget::Alpha2},
    {"RatioAlpha21", UdfTarget::AlphaRatio},
    {"DivergenceSlit", UdfTarget::Ignored},
    {"ReceivingSlit", UdfTarget::ReceivingSlit},
    {"MonochromatorUsed", UdfTarget::Ignored},
    {"GeneratorVoltage", UdfTarget::GeneratorVoltage},
    {"TubeCurrent", UdfTarget::TubeCurrent},
    {"FileDateTime", UdfTarget::FileDateTime},
    {"DataAngleRange", UdfTarget::DataAngleRange},
    {"ScanStepSize", UdfTarget::ScanStepSize},
    {"ScanType", UdfTarget::ScanType},
    {"ScanStepTime", UdfTarget::ScanStepTime},
    {"RawScan", UdfTarget::RawScan},
};

// "ScanType" marks the scan as continuous in the record's own code.
constexpr int32_t kContinuousScanMode = 21315;

constexpr std::size_t kLongestNumber = 64;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Length of the decimal number at the start of s, 0 when none starts there.
std::size_t NumberLength(const char* s, std::size_t n, bool integer) {
  std::size_t i = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t int_start = i;
  while (i < n && IsDigit(s[i])) ++i;
  const std::size_t int_digits = i - int_start;
  if (integer) return int_digits ? i : 0;
  std::size_t frac_digits = 0;
  if (i < n && s[i] == '.') {
    std::size_t j = i + 1;
    while (j < n && IsDigit(s[j])) ++j;
    frac_digits = j - i - 1;
    if (int_digits + frac_digits > 0) i = j;
  }
  if (int_digits + frac_digits == 0) return 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t k = j;
    while (k < n && IsDigit(s[k])) ++k;
    if (k > j) i = k;
  }
  return i;
}

// Converts a span that NumberLength accepted.
double NumberValue(const char* s, std::size_t n) {
  const bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') ++s, --n;
  // Counts are plain integers: the common case needs no general parser.
  if (n <= 9) {
    double whole = 0;
    std::size_t i = 0;
    for (; i < n && IsDigit(s[i]); ++i) whole = whole * 10 + (s[i] - '0');
    if (i == n) return negative ? -whole : whole;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(s, s + n, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: what strtod gives.
    char text[kLongestNumber + 1];
    std::size_t m = n < kLongestNumber ? n : kLongestNumber;
    std::memcpy(text, s, m);
    text[m] = '\0';
    ParseDouble(text, value);
  } else if (ec != std::errc()) {
    value = 0;
  }
  (void)end;
  return negative ? -value : value;
}

// The number after the leading spaces of text; used receives the characters
// consumed, spaces included (0 when no number starts there).
double ScanNumber(std::string_view text, std::size_t& used, bool integer) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t n = NumberLength(text.data() + i, text.size() - i, integer);
  used = n ? i + n : 0;
  return n ? NumberValue(text.data() + i, n) : 0.0;
}

float ToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

ReadStatus Refuse(ReadContext& ctx, const std::string& reason) {
  ctx.diag.Fail(reason);
  return kStop;
}

const UdfKeyword* MatchKeyword(std::string_view line) {
  for (const UdfKeyword& k : kKeywords)
    if (line.starts_with(k.keyword)) return &k;
  return nullptr;
}

// "dd-mmm-yyyy hh:mm": day at 0, month name at 3, year digits at 7 to 10,
// then spaces and the time. Only the parts the value holds are taken; the
// rest goes back to the record's defaults, so that a date from the file is
// never paired with a time (or month) from the file system's clock.
void ApplyFileDateTime(std::string_view value, RawFileHeader& h) {
  SetFieldText(h.measure_date, "00/00/00");
  SetFieldText(h.measure_time, "00:00:00");
  if (value.size() >= 2) {
    h.measure_date[3] = value[0];
    h.measure_date[4] = value[1];
  }
  if (value.size() >= 6) {
    if (const int month = MonthFromName(value.substr(3, 3))) {
      h.measure_date[0] = static_cast<char>('0' + month / 10);
      h.measure_date[1] = static_cast<char>('0' + month % 10);
    }
  }
  if (value.size() >= 11) {
    h.measure_date[6] = value[9];
    h.measure_date[7] = value[10];
    std::string_view time = value.substr(11);
    while (!time.empty() && time.front() == ' ') time.remove_prefix(1);
    if (!time.empty()) SetFieldText(h.measure_time, time);
  }
}

// What the keyword lines leave for the "RawScan" line.
struct KeywordState {
  bool has_end_angle = false;
  double end_angle = 0;
};

void ApplyKeyword(const UdfKeyword& k, std::string_view line, RawFileHeader& h, RawRangeHeader& r,
                  KeywordState& state) {
  const std::size_t at = std::strlen(k.keyword) + 1;
  const std::string_view value = at < line.size() ? line.substr(at) : std::string_view();
  std::size_t used = 0;
  switch (k.target) {
    case UdfTarget::Ignored:
    case UdfTarget::RawScan: break;
    case UdfTarget::SampleName: SetFieldText(h.sample_name, value); break;
    case UdfTarget::Site: SetFieldText(h.site, value); break;
    case UdfTarget::Comment: SetFieldText(h.comment, value); break;
    case UdfTarget::Anode: SetFieldText(h.anode_material, value); break;
    case UdfTarget::Alpha1:
      h.alpha1_wavelength = ScanNumber(value, used, false);
      r.selected_wavelength = h.alpha1_wavelength;
      break;
    case UdfTarget::Alpha2: h.alpha2_wavelength = ScanNumber(value, used, false); break;
    case UdfTarget::AlphaRatio: h.alpha_ratio = ScanNumber(value, used, false); break;
    case UdfTarget::ReceivingSlit: h.sample_slit_fixed = ToFloat(ScanNumber(value, used, false)); break;
    case UdfTarget::GeneratorVoltage: r.generator_voltage = UdfInteger(value); break;
    case UdfTarget::TubeCurrent: r.generator_current = UdfInteger(value); break;
    case UdfTarget::FileDateTime: ApplyFileDateTime(value, h); break;
    case UdfTarget::DataAngleRange: {
      // Two numbers, spaces and one separator character between them.
      r.two_theta_start = ScanNumber(value, used, false);
      std::size_t next = used;
      while (next < value.size() && value[next] == ' ') ++next;
      if (next < value.size() && NumberLength(value.data() + next, value.size() - next, false) == 0) ++next;
      state.end_angle = ScanNumber(value.substr(std::min(next, value.size())), used, false);
      state.has_end_angle = true;
      break;
    }
    case UdfTarget::ScanStepSize: r.step_size = ScanNumber(value, used, false); break;
    case UdfTarget::ScanType:
      r.scan_type = 0;
      r.scan_mode = kContinuousScanMode;
      break;
    case UdfTarget::ScanStepTime: r.step_time = ToFloat(ScanNumber(value, used, false)); break;
  }
}

// Reads the file in large chunks: the data section of a big file is
// scanned a byte at a time. Sync() puts the file at the stream's position.
class ByteStream {
 public:
  explicit ByteStream(SourceFile& file) : file_(file), base_(file.Tell()), buf_(64 * 1024) {}
  int Get() {
    if (pos_ == len_ && !Refill()) return -1;
    return buf_[pos_++];
  }
  int Peek() {
    if (pos_ == len_ && !Refill()) return -1;
    return buf_[pos_];
  }
  int64_t Position() const { return base_ + static_cast<int64_t>(pos_); }
  int error() const { return error_; }
  void Sync() { file_.Seek(Position()); }

 private:
  bool Refill() {
    if (error_) return false;
    base_ += static_cast<int64_t>(len_);
    pos_ = len_ = 0;
    file_.Seek(base_);
    error_ = file_.Read(buf_.data(), buf_.size(), len_);
    return len_ > 0;
  }

  SourceFile& file_;
  int64_t base_;
  std::vector<unsigned char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  int error_ = 0;
};

bool IsNumberChar(int c) { return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; }

// True when the line ends at the stream's position (CR bytes do not count).
bool LineEndsHere(ByteStream& in) {
  while (in.Peek() == '\r') in.Get();
  int c = in.Peek();
  return c < 0 || c == '\n';
}

// Scans the data section for numbers: each one, "12.5" or "-5" alike, is
// one value, and anything that is not part of a number separates them. A
// line of a single character is passed over. Stores up to limit values into
// out (none when out is null) and returns how many it found; precise, when
// given, receives the values as written once float32 loses digits of one.
int64_t ScanValues(ByteStream& in, float* out, int64_t limit, std::vector<double>* precise = nullptr) {
  int64_t found = 0;
  std::size_t line_pos = 0;
  char run[kLongestNumber];
  while (found < limit) {
    int c = in.Get();
    if (c < 0) break;
    if (c == '\n') {
      line_pos = 0;
      continue;
    }
    if (c == '\r') continue;
    const std::size_t run_start = line_pos++;
    if (!IsDigit(c) && c != '+' && c != '-' && c != '.') continue;
    // A run of characters that numbers are made of.
    std::size_t n = 0;
    bool too_long = false;
    // Counts are mostly plain digits: their value is formed on the way.
    bool digits_only = IsDigit(c);
    uint64_t whole = digits_only ? static_cast<uint64_t>(c - '0') : 0;
    run[n++] = static_cast<char>(c);
    while (IsNumberChar(in.Peek())) {
      int d = in.Get();
      ++line_pos;
      if (n < sizeof run) run[n++] = static_cast<char>(d);
      else too_long = true;
      if (digits_only && IsDigit(d)) whole = whole * 10 + static_cast<uint64_t>(d - '0');
      else digits_only = false;
    }
    if (too_long) continue;  // no number has that many characters
    if (n == 1 && run_start == 0 && LineEndsHere(in)) continue;
    if (digits_only && n <= 15) {
      if (out) out[found] = static_cast<float>(whole);
      if (out && precise) AddPreciseValue(out, static_cast<std::size_t>(found), *precise, static_cast<double>(whole));
      ++found;
      continue;
    }
    for (std::size_t p = 0; p < n && found < limit;) {
      std::size_t len = NumberLength(run + p, n - p, false);
      if (len == 0) {
        ++p;
        continue;
      }
      const double value = NumberValue(run + p, len);
      if (out) out[found] = ToFloat(value);
      if (out && precise) AddPreciseValue(out, static_cast<std::size_t>(found), *precise, value);
      ++found;
      p += len;
    }
  }
  return found;
}

// The number of values the data section holds; the file stays where it was.
int32_t CountValues(SourceFile& file) {
  const int64_t start = file.Tell();
  ByteStream in(file);
  int64_t n = ScanValues(in, nullptr, std::numeric_limits<int32_t>::max());
  file.Seek(start);
  return static_cast<int32_t>(n);
}

// (end - start) / step + 1.5, truncated toward zero; -1 when there is no
// end angle, the step is 0, or the result is negative or no count at all.
int32_t CountFromAngles(const RawRangeHeader& r, const KeywordState& state) {
  if (!state.has_end_angle || r.step_size == 0.0) return -1;
  double n = (state.end_angle - r.two_theta_start) / r.step_size + 1.5;
  if (!(n >= 0.0)) return -1;
  return static_cast<int32_t>(WholeNumber(n, 0, INT32_MAX, Fraction::kTruncated).value_or(-1));
}

void StartFileHeader(SourceFile& file, RawFileHeader& h, bool with_file_time) {
  InitFileHeader(h);
  h.measurement_status = 1;
  std::tm t{};
  if (with_file_time && FileCreationLocalTime(file, t)) {
    SetFieldText(h.measure_date, CFormat("%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100));
    SetFieldText(h.measure_time, CFormat("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec));
  }
  SetFieldText(h.comment, "Converted Philips UDF file");
  h.range_count = 0;
}

// The keyword section. The probe leaves out what only the open needs: the
// file's time, and counting the values when the angles do not give their
// number.
// "Key,value,value" as the source header item Key with the values.
void KeepItem(std::string_view text, SourceHeader& items) {
  const std::size_t comma = text.find(',');
  std::string_view value = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  while (!value.empty() && (value.back() == ',' || value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
  items.push_back({std::string(text.substr(0, comma)), std::string(value), ""});
}

ReadStatus ReadKeywordSection(SourceFile& file, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx,
                              bool probing) {
  if (file.AtEnd()) return Refuse(ctx, "the file is empty");
  if (file.Tell() == 0) StartFileHeader(file, h, !probing);
  InitRangeHeader(r);
  r.step_size = 0.1;
  r.step_time = 1.0f;
  r.scan_type = 2;  // detector scan
  r.selected_wavelength = h.alpha1_wavelength;

  KeywordState state;
  UdfLine line;
  int64_t section_bytes = 0;  // bounds the search for the RawScan line
  for (;;) {
    if (section_bytes >= kUdfKeywordSectionLimit)
      return Refuse(ctx, "no RawScan line in the first MiB of text: not a UDF file");
    if (int err = ReadUdfLine(file, line, section_bytes)) return err;
    if (line.has_nul) return Refuse(ctx, "binary data before any RawScan line: not a UDF file");
    if (file.AtEnd()) return Refuse(ctx, "no RawScan line before the last line: not a UDF file");
    const std::string_view text = UdfStripClosingMark(line.text);
    if (text.empty()) continue;
    if (!probing && ctx.file_items) KeepItem(text, *ctx.file_items);
    const UdfKeyword* keyword = MatchKeyword(text);
    if (!keyword) continue;
    if (keyword->target != UdfTarget::RawScan) {
      ApplyKeyword(*keyword, text, h, r, state);
      continue;
    }
    h.range_count += 1;
    r.step_count = CountFromAngles(r, state);
    if (r.step_count < 0) r.step_count = probing ? 0 : CountValues(file);
    return kOk;
  }
}

}  // namespace

std::span<const UdfKeyword> UdfKeywordTable() { return kKeywords; }

int ReadUdfLine(SourceFile& file, UdfLine& line, int64_t& bytes_read) {
  line.text.clear();
  line.has_nul = false;
  while (line.text.size() < kUdfLineLimit) {
    int c = file.Get();
    if (c < 0) return file.error();
    ++bytes_read;
    if (c == '\n') break;
    if (c == '\r') continue;
    if (c == '\0') {
      line.has_nul = true;
      break;
    }
    line.text.push_back(static_cast<char>(c));
  }
  return 0;
}

std::string_view UdfStripClosingMark(std::string_view line) {
  std::size_t mark = line.rfind(",/");
  if (mark == std::string_view::npos) mark = line.rfind('/');
  return mark == std::string_view::npos ? line : line.substr(0, mark);
}

double UdfNumber(std::string_view text) {
  std::size_t used = 0;
  return ScanNumber(text, used, false);
}

int32_t UdfInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t n = NumberLength(text.data() + i, text.size() - i, true);
  if (n == 0) return 0;
  const char* s = text.data() + i;
  if (*s == '+') ++s, --n;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(s, s + n, value);
  (void)end;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  if (ec == std::errc::result_out_of_range) return *s == '-' ? kMin : kMax;
  return static_cast<int32_t>(value > kMax ? kMax : value < kMin ? kMin : value);
}

ReadStatus ProbeUdf(SourceFile& file, ReadContext&) {
  // A scratch context: a refusal here is no message for the open.
  ReadContext scratch;
  RawFileHeader h;
  RawRangeHeader r;
  InitFileHeader(h);
  InitRangeHeader(r);
  const ReadStatus status = ReadKeywordSection(file, h, r, scratch, true);
  if (IsSystemError(status)) return status;
  if (status == kStop) return kNotThisFormat;
  return file.Seek(0);
}

ReadStatus ReadUdfHeaders(SourceFile& file, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  return ReadKeywordSection(file, h, r, ctx, false);
}

ReadStatus ReadUdfData(SourceFile& file, int32_t count, float* values, ReadContext& ctx) {
  ctx.values_read = 0;
  if (count <= 0 || !values) return kOk;
  ByteStream in(file);
  std::vector<double> precise;
  const int64_t found = ScanValues(in, values, count, ctx.range ? &precise : nullptr);
  if (ctx.range) ctx.range->precise_values = std::move(precise);
  std::fill(values + found, values + count, 0.0f);
  in.Sync();
  ctx.values_read = found;
  return in.error();
}

const FormatCodec& UdfCodec() {
  static const FormatCodec codec = {.code = SourceFormat{33},
                                    .name = "Philips UDF.",
                                    .description = "Philips UDF text",
                                    .probe = ProbeUdf,
                                    .read_headers = ReadUdfHeaders,
                                    .read_data = ReadUdfData,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; real files"};
  return codec;
}

}  // namespace talvor
