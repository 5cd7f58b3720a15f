// Rigaku RAS text files (SmartLab Studio, Guidance, SmartLab XE). The file
// opens with "*RAS_DATA_START" and closes with "*RAS_DATA_END"; between them
// each scan is a header block ("*RAS_HEADER_START" ... "*RAS_HEADER_END" of
// lines "*KEY "value"") followed by a data block ("*RAS_INT_START" ...
// "*RAS_INT_END" of rows "position intensity attenuation"). Every scan is
// one range of the record. Header values may hold Shift-JIS text before a
// '|' and the English text after it.
//
// Based on the public descriptions of the layout in GSAS-II's Rigaku
// importer and GenX's Rigaku data loader: the keys read here are
// MEAS_SCAN_* (axis, mode, start, step, speed, units, start time),
// MEAS_DATA_COUNT, MEAS_COND_XG_* (voltage, current, wave type),
// MEAS_COND_AXIS_NAME-n / MEAS_COND_AXIS_POSITION-n, HW_XG_TARGET_NAME,
// HW_XG_WAVE_LENGTH_*, FILE_SAMPLE, FILE_OPERATOR, FILE_MEMO, FILE_COMMENT.
// The attenuation column multiplies the intensity of its row.
#include "formats/text/ras.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/common/held_values.h"
#include "formats/registry.h"
#include "core/scanned_axis.h"
#include "formats/common/scan_grid.h"
#include "formats/common/whole_number.h"

namespace talvor {
namespace {

constexpr std::string_view kDataStart = "*RAS_DATA_START";
constexpr std::string_view kHeaderStart = "*RAS_HEADER_START";
constexpr std::string_view kHeaderEnd = "*RAS_HEADER_END";
constexpr std::string_view kIntStart = "*RAS_INT_START";
constexpr std::string_view kIntEnd = "*RAS_INT_END";
constexpr std::size_t kProbeWindow = 4096;
// Largest file read: some ten million rows, far beyond any real scan.
constexpr int64_t kLargestFile = 256LL * 1024 * 1024;
// The file is read in chunks of this size; no line may be longer than the
// longest a chunk can grow to.
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kLongestLine = 16 << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view SkipByteOrderMark(std::string_view s) {
  return s.substr(0, 3) == "\xEF\xBB\xBF" ? s.substr(3) : s;
}

bool ToNumber(std::string_view token, double& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// Decimal numbers as the rows print them ("12.3456", "-7", "5352104.0000"):
// a mantissa of at most 15 digits is exact in a double, and so is a power of
// ten up to 1e15, so one division rounds the value correctly and gives what
// from_chars gives. Returns the end of the number, or null for anything
// else (exponents, longer mantissas), which from_chars then reads.
const char* ScanDecimal(const char* p, const char* end, double& value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p, ++digits, ++fraction)
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (digits == 0 || digits > 15) return nullptr;
  const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[fraction];
  value = negative ? -magnitude : magnitude;
  return p;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The numbers of one row (the first three kept in v), leaving p at the
// row's line end. Returns how many there were, or -1 with bad set to a
// token that is not a number.
int RowNumbers(const char*& p, const char* end, double (&v)[3], std::string_view& bad) {
  int n = 0;
  for (;;) {
    while (p < end && IsSeparator(*p)) ++p;
    if (p == end || *p == '\n') return n;
    const char* token = p;
    double value = 0;
    p = ScanDecimal(p, end, value);
    if (!p || (p < end && !IsSeparator(*p) && *p != '\n')) {
      for (p = token; p < end && !IsSeparator(*p) && *p != '\n';) ++p;
      bad = std::string_view(token, static_cast<std::size_t>(p - token));
      if (!ToNumber(bad, value)) return -1;
    }
    if (n < 3) v[n] = value;
    ++n;
  }
}

// ---- header keys -----------------------------------------------------------

const std::string* Find(const RigakuKeys& keys, std::string_view name) {
  auto it = keys.find(name);
  return it == keys.end() ? nullptr : &it->second;
}

bool Number(const RigakuKeys& keys, std::string_view name, double& value) {
  const std::string* text = Find(keys, name);
  return text && ToNumber(Trim(*text), value);
}

// Text shown to people: of "Shift-JIS text|English text" the English part.
std::string_view Readable(std::string_view value) {
  std::size_t bar = value.find('|');
  if (bar == std::string_view::npos) return Trim(value);
  std::string_view before = value.substr(0, bar);
  bool foreign = std::any_of(before.begin(), before.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return Trim(foreign ? value.substr(bar + 1) : value);
}

std::string_view TextOf(const RigakuKeys& keys, std::string_view name) {
  const std::string* text = Find(keys, name);
  return text ? Readable(*text) : std::string_view();
}

// "mm/dd/yy hh:mm:ss", "mm/dd/yyyy hh:mm:ss" or "yyyy-mm-ddThh:mm:ss..."
// into the record's "mm/dd/yy" and "hh:mm:ss".
void SetDateTime(std::string_view stamp, RawFileHeader& h) {
  stamp = Trim(stamp);
  std::string_view time;
  if (stamp.size() >= 19 && stamp[4] == '-' && stamp[7] == '-' && stamp[10] == 'T') {
    SetFieldText(h.measure_date, std::string(stamp.substr(5, 2)) + "/" + std::string(stamp.substr(8, 2)) + "/" +
                                     std::string(stamp.substr(2, 2)));
    time = stamp.substr(11, 8);
  } else if (stamp.size() >= 8 && stamp[2] == '/' && stamp[5] == '/') {
    const bool long_year = stamp.size() >= 10 && stamp.substr(6, 4).find_first_not_of("0123456789") == std::string_view::npos;
    SetFieldText(h.measure_date, std::string(stamp.substr(0, 6)) + std::string(stamp.substr(long_year ? 8 : 6, 2)));
    time = Trim(stamp.substr(long_year ? 10 : 8));
  }
  if (time.size() >= 8 && time[2] == ':' && time[5] == ':') SetFieldText(h.measure_time, time.substr(0, 8));
}

void FillFileHeader(const RigakuKeys& keys, RawFileHeader& h, RawRangeHeader& r) {
  h.measurement_status = 1;  // measured: the scan holds data
  SetFieldText(h.sample_name, TextOf(keys, "FILE_SAMPLE"));
  SetFieldText(h.user, TextOf(keys, "FILE_OPERATOR"));
  std::string comment;
  for (const char* name : {"FILE_MEMO", "FILE_COMMENT"}) {
    std::string_view text = TextOf(keys, name);
    if (text.empty()) continue;
    if (!comment.empty()) comment += "; ";
    comment += text;
  }
  SetFieldText(h.comment, comment);
  SetFieldText(h.anode_material, TextOf(keys, "HW_XG_TARGET_NAME"));
  if (const std::string* stamp = Find(keys, "MEAS_SCAN_START_TIME")) SetDateTime(*stamp, h);
  Number(keys, "HW_XG_WAVE_LENGTH_ALPHA1", h.alpha1_wavelength);
  Number(keys, "HW_XG_WAVE_LENGTH_ALPHA2", h.alpha2_wavelength);
  Number(keys, "HW_XG_WAVE_LENGTH_BETA", h.beta_wavelength);
  h.alpha_average = h.alpha1_wavelength;
  std::string_view wave = TextOf(keys, "MEAS_COND_XG_WAVE_TYPE");
  if (wave == "Kb") r.selected_wavelength = h.beta_wavelength;
  else r.selected_wavelength = h.alpha1_wavelength;
}

// ---- scan axis -------------------------------------------------------------

int32_t ScanTypeOfAxis(std::string_view name) { return ScanTypeOfWord(DriveWords::kRigaku, name); }

int32_t ScanTypeOf(const RigakuKeys& keys, ReadContext& ctx) {
  std::string_view axis = TextOf(keys, "MEAS_SCAN_AXIS_X_INTERNAL");
  if (axis.empty()) axis = TextOf(keys, "MEAS_SCAN_AXIS_X");
  if (axis.empty()) return 0;
  if (axis == "OmegaTwoTheta" || axis == "Omega/2-Theta") {
    ctx.diag.Warn("the " + std::string(axis) + " scan lists omega angles; it is read as an omega scan");
    return 3;
  }
  const int32_t type = ScanTypeOfAxis(axis);
  if (type >= 0) return type;
  ctx.diag.Warn("scan axis \"" + std::string(axis) + "\" is not known; read as a 2Theta scan");
  return 0;
}

// The positions of the axes that stand still during the scan
// (MEAS_COND_AXIS_NAME-n with MEAS_COND_AXIS_POSITION-n).
void SetFixedAxes(const RigakuKeys& keys, RawRangeHeader& r) {
  constexpr std::string_view kNamePrefix = "MEAS_COND_AXIS_NAME-";
  for (auto it = keys.lower_bound(kNamePrefix); it != keys.end(); ++it) {
    std::string_view key = it->first;
    if (key.substr(0, kNamePrefix.size()) != kNamePrefix) break;
    const int32_t type = ScanTypeOfAxis(Trim(it->second));
    if (type < 2) continue;  // coupled drives have no single position
    double position = 0;
    if (Number(keys, "MEAS_COND_AXIS_POSITION-" + std::string(key.substr(kNamePrefix.size())), position))
      r.*StartFieldOf(type) = position;
  }
}

// Seconds per step: the scan speed is either degrees per minute (a
// continuous scan) or the counting time itself.
void SetStepTime(const RigakuKeys& keys, RawRangeHeader& r) {
  double speed = 0;
  if (!Number(keys, "MEAS_SCAN_SPEED", speed) || !(speed > 0)) return;
  std::string_view unit = TextOf(keys, "MEAS_SCAN_SPEED_UNIT");
  if (unit == "deg/min" || unit == "mm/min") {
    if (r.step_size != 0) r.step_time = static_cast<float>(std::fabs(r.step_size) / speed * 60.0);
  } else if (unit == "sec" || unit == "s") {
    r.step_time = static_cast<float>(speed);
  }
}

void FillRangeHeader(const RigakuKeys& keys, RawRangeHeader& r, ReadContext& ctx) {
  r.scan_type = ScanTypeOf(keys, ctx);
  SetFixedAxes(keys, r);
  std::string_view mode = TextOf(keys, "MEAS_SCAN_MODE");
  if (mode == "CONTINUOUS") r.scan_mode = 1;
  else if (mode == "STEP") r.scan_mode = 0;
  double value = 0;
  if (Number(keys, "MEAS_COND_XG_VOLTAGE", value))
    SetWholeNumber(value, r.generator_voltage, Fraction::kRounded, 1, kMostGeneratorSetting);
  if (Number(keys, "MEAS_COND_XG_CURRENT", value))
    SetWholeNumber(value, r.generator_current, Fraction::kRounded, 1, kMostGeneratorSetting);
}

// Start and step from the rows (the rows kept as listed positions where
// they do not step evenly), or from the header where the scan has fewer
// than two rows.
void SetPositions(RigakuScan& scan, RawRangeHeader& r, std::vector<double>& listed) {
  double start = 0, step = 0;
  if (scan.positions.size() >= 2) {
    ListedGrid(std::move(scan.positions), start, step, listed);
  } else {
    if (!scan.positions.empty()) start = scan.positions.front();
    else Number(scan.keys, "MEAS_SCAN_START", start);
    Number(scan.keys, "MEAS_SCAN_STEP", step);
  }
  r.*StartFieldOf(r.scan_type) = start;
  r.step_size = step;
}

// The number of points the header promises, or -1 when it does not say.
int64_t DeclaredPoints(const RigakuKeys& keys) {
  double count = 0;
  if (!Number(keys, "MEAS_DATA_COUNT", count)) return -1;
  return WholeNumber(count, 0, kMostDeclaredPoints, Fraction::kRounded).value_or(-1);
}

void NoteAttenuation(const RigakuScan& scan, int32_t number, ReadContext& ctx) {
  if (scan.attenuated_points == 0) return;
  ctx.diag.Warn(CFormat("scan %d: %lld points were multiplied by the attenuation factor given with them (up to %g)",
                        number, static_cast<long long>(scan.attenuated_points), scan.largest_attenuation));
}

// ---- the RAS text ----------------------------------------------------------

// Splits the next line (without its end) off text.
std::string_view NextLine(std::string_view& text) {
  std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// "*KEY "value"" into the keys (the value between the first and last quote).
void AddKey(std::string_view line, RigakuScan& scan) {
  std::size_t space = line.find_first_of(" \t");
  std::string_view key = line.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1);
  if (key.empty()) return;
  std::string_view value = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  scan.keys[std::string(key)] = std::string(value);
  scan.items.push_back({std::string(key), std::string(value), ""});
}

// Where the first line that starts with '*' starts, or npos. Rows of
// numbers hold no '*', so one search over the rows finds it.
std::size_t MarkerLine(std::string_view text) {
  for (std::size_t at = text.find('*'); at != std::string_view::npos; at = text.find('*', at + 1))
    if (at == 0 || text[at - 1] == '\n') return at;
  return std::string_view::npos;
}

// Reads the file a chunk at a time; each chunk handed on ends at a line end.
class RasParser {
 public:
  RasParser(Measurement& m, ReadContext& ctx, int64_t file_size) : m_(m), ctx_(ctx), file_size_(file_size) {}

  // Takes the next whole lines of the file; at_end when they are its last.
  bool Feed(std::string_view text, bool at_end) {
    while (ctx_.diag.failure.empty()) {
      if (in_rows_) {
        // The rows run up to the next line that starts with '*': *RAS_INT_END,
        // or another marker when that line is missing.
        const std::size_t marker = MarkerLine(text);
        const std::size_t rows_end = marker == std::string_view::npos ? text.size() : marker;
        if (!Rows(text.substr(0, rows_end), at_end && marker == std::string_view::npos)) break;
        text.remove_prefix(rows_end);
        if (marker == std::string_view::npos) {
          if (at_end) FinishScan(false);
          break;
        }
        const std::string_view line = Trim(NextLine(text));
        FinishScan(line == kIntEnd);
        if (line != kIntEnd) Marker(line);
        continue;
      }
      if (text.empty()) break;
      Marker(Trim(NextLine(text)));
    }
    if (at_end && in_header_ && ctx_.diag.failure.empty())
      ctx_.diag.Warn(CFormat("scan %d: the file ends inside its header; the scan holds no data", scans_));
    return ctx_.diag.failure.empty();
  }

  int32_t scans() const { return scans_; }

 private:
  // A line outside the rows.
  void Marker(std::string_view line) {
    if (line == kHeaderStart) {
      scan_ = RigakuScan();
      in_header_ = true;
      ++scans_;
    } else if (line == kHeaderEnd) {
      in_header_ = false;
    } else if (line == kIntStart) {
      in_rows_ = true;
      in_header_ = false;
      // Room for the points the header promises, as far as the file can hold them.
      const int64_t declared = std::min(DeclaredPoints(scan_.keys), file_size_ / 4);
      if (declared > 0) {
        scan_.positions.reserve(static_cast<std::size_t>(declared));
        scan_.intensities.reserve(static_cast<std::size_t>(declared));
      }
    } else if (in_header_ && !line.empty() && line.front() == '*') {
      AddKey(line, scan_);
    }
  }

  bool Rows(std::string_view rows, bool data_end) {
    return ParseRigakuRows(rows, Where(), scan_, ctx_, data_end);
  }

  std::string Where() const { return CFormat("scan %d", scans_ < 1 ? 1 : scans_); }

  void FinishScan(bool closed) {
    in_rows_ = false;
    if (!closed && DeclaredPoints(scan_.keys) < 0) ctx_.diag.Warn(Where() + ": the data end without *RAS_INT_END");
    AddRigakuScan(std::move(scan_), m_, ctx_);
    scan_ = RigakuScan();
  }

  Measurement& m_;
  ReadContext& ctx_;
  int64_t file_size_;
  RigakuScan scan_;
  int32_t scans_ = 0;
  bool in_header_ = false;
  bool in_rows_ = false;
};

}  // namespace

bool ParseRigakuRows(std::string_view text, std::string_view where, RigakuScan& scan, ReadContext& ctx,
                     bool data_end) {
  const char* p = text.data();
  const char* const end = p + text.size();
  int64_t& row = scan.rows_read;
  while (p < end) {
    ++row;
    double v[3] = {0, 0, 1};
    std::string_view bad;
    const int n = RowNumbers(p, end, v, bad);
    const bool last = p == end;
    if (p < end) ++p;  // past the line end
    if (n < 0) {
      ctx.diag.Fail(std::string(where) + CFormat(", data row %lld: \"", static_cast<long long>(row)) +
                    std::string(bad.substr(0, 40)) + "\" is not a number");
      return false;
    }
    if (n == 0) continue;
    if (n == 1 && last && data_end) {
      ctx.diag.Warn(std::string(where) + ": the last data row holds a position without an intensity; it is ignored");
      continue;
    }
    if (n == 1) {
      ctx.diag.Fail(std::string(where) + CFormat(", data row %lld holds a position without an intensity",
                                                 static_cast<long long>(row)));
      return false;
    }
    if (v[2] != 1.0) {
      ++scan.attenuated_points;
      scan.largest_attenuation = std::max(scan.largest_attenuation, v[2]);
    }
    scan.positions.push_back(v[0]);
    const double value = v[1] * v[2];
    AddTextValue(scan.intensities, scan.precise, value);
  }
  return true;
}

bool AddRigakuScan(RigakuScan&& scan, Measurement& m, ReadContext& ctx) {
  RawRangeHeader r;
  InitRangeHeader(r);
  if (m.ranges.empty()) FillFileHeader(scan.keys, m.file_header, r);
  else r.selected_wavelength = m.ranges.front().header.selected_wavelength;
  FillRangeHeader(scan.keys, r, ctx);
  const int32_t number = static_cast<int32_t>(m.ranges.size()) + 1;
  std::vector<double> listed;
  SetPositions(scan, r, listed);
  SetStepTime(scan.keys, r);
  std::vector<float> values = std::move(scan.intensities);
  std::string_view unit = TextOf(scan.keys, "MEAS_SCAN_UNIT_Y");
  if (unit == "cps") {
    for (float& v : values) v *= r.step_time;
    for (double& v : scan.precise) v *= static_cast<double>(r.step_time);
    ctx.diag.Warn(CFormat("intensities given in counts per second were multiplied by the counting time (%g s)",
                          static_cast<double>(r.step_time)));
  }
  NoteAttenuation(scan, number, ctx);
  const int64_t declared = DeclaredPoints(scan.keys);
  if (values.empty() && declared < 0) ctx.diag.Warn("scan " + std::to_string(number) + " holds no data rows");
  MeasuredRange& range = m.AddRange(r, std::move(values));
  range.positions = std::move(listed);
  range.precise_values = std::move(scan.precise);
  range.source_header = std::move(scan.items);
  range.KeepExtrasInStep();
  if (declared > static_cast<int64_t>(range.values.size())) {
    range.declared_points = declared;
    ctx.diag.Warn("scan " + std::to_string(number) + ": file ends after " + GroupDigits(range.point_count()) +
                  " of " + GroupDigits(declared) + " points");
  }
  return true;
}

ReadStatus ProbeRas(SourceFile& file, ReadContext&) {
  char head[kProbeWindow];
  std::size_t got = 0;
  int err = file.Read(head, sizeof head, got);
  if (err) return err;
  std::string_view text = SkipByteOrderMark(std::string_view(head, got));
  std::string_view first = Trim(NextLine(text));
  if (first != kDataStart && first != kHeaderStart) return kNotThisFormat;
  return file.Seek(0);
}

ReadStatus ReadRas(SourceFile& file, Measurement& m, ReadContext& ctx) {
  if (file.size() > kLargestFile) {
    ctx.diag.Fail("the file is " + GroupDigits(file.size()) + " bytes, more than the " + GroupDigits(kLargestFile) +
                  " this reader reads");
    return kStop;
  }
  file.Seek(0);
  RasParser parser(m, ctx, file.size());
  std::string buffer(kChunk, '\0');
  std::size_t held = 0;  // bytes of a line not yet ended, at the start of buffer
  bool first = true;
  for (bool at_end = false; !at_end;) {
    std::size_t got = 0;
    int err = file.Read(buffer.data() + held, buffer.size() - held, got);
    if (err) return err;
    at_end = got == 0;
    std::string_view text(buffer.data(), held + got);
    if (first) text = SkipByteOrderMark(text);
    first = false;
    const std::size_t last_end = text.rfind('\n');
    const std::size_t whole = at_end ? text.size() : (last_end == std::string_view::npos ? 0 : last_end + 1);
    if (whole == 0 && !at_end && text.size() >= kLongestLine) {
      ctx.diag.Fail("a line is longer than " + GroupDigits(static_cast<int64_t>(kLongestLine)) +
                    " bytes, which no RAS file holds");
      return kStop;
    }
    if (!parser.Feed(text.substr(0, whole), at_end)) return kStop;
    held = text.size() - whole;
    std::memmove(buffer.data(), text.data() + whole, held);
    if (buffer.size() - held < kChunk / 2) buffer.resize(buffer.size() * 2);
  }
  if (parser.scans() == 0 || m.ranges.empty()) {
    ctx.diag.Fail("the file holds no scan (no *RAS_HEADER_START with *RAS_INT_START data)");
    return kStop;
  }
  return kOk;
}

const FormatCodec& RasCodec() {
  static const FormatCodec codec = {.code = SourceFormat{40},
                                    .name = "Rigaku RAS.",
                                    .description = "Rigaku RAS text",
                                    .probe = ProbeRas,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadRas,
                                    .layout = "as Rigaku SmartLab writes it; real files"};
  return codec;
}

}  // namespace talvor
