// UXD text files (Siemens/Bruker DIFFRAC, XCH conversions, and our own UXD
// export): "_KEY=value" lines, ";" comment lines, and data blocks opened by
// a bare keyword. _COUNTS and _CPS blocks hold one value per step, any
// number per line; _2THETACOUNTS and _2THETACPS blocks hold angle and value
// pairs. Each data block is one range; the keys before the first block
// belong to every range, and the keys after a block to the next range.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/common/whole_number.h"
#include "formats/common/held_values.h"
#include "formats/common/scan_grid.h"
#include "core/scanned_axis.h"

namespace talvor {
namespace {

constexpr std::size_t kProbeWindow = 64 * 1024;
// Longer lines are cut here; no UXD line comes near it.
constexpr std::size_t kLongestLine = 64 * 1024;

using Keys = std::map<std::string, std::string, std::less<>>;

enum class DataKind { None, Counts, Cps, AngleCounts, AngleCps };

DataKind DataKindOf(std::string_view key) {
  if (key == "COUNTS") return DataKind::Counts;
  if (key == "CPS") return DataKind::Cps;
  if (key == "2THETACOUNTS") return DataKind::AngleCounts;
  if (key == "2THETACPS") return DataKind::AngleCps;
  return DataKind::None;
}

bool IsPerSecond(DataKind kind) { return kind == DataKind::Cps || kind == DataKind::AngleCps; }
bool IsPaired(DataKind kind) { return kind == DataKind::AngleCounts || kind == DataKind::AngleCps; }

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// A keyword line "_NAME" or "_NAME=value": the name upper-cased and the
// value. False for any other line.
bool SplitKeyword(std::string_view line, std::string& name, std::string_view& value) {
  if (line.size() < 2 || line[0] != '_') return false;
  std::size_t i = 1;
  while (i < line.size() && IsKeyChar(line[i])) ++i;
  if (i == 1) return false;
  std::string_view rest = Trim(line.substr(i));
  if (!rest.empty() && rest[0] != '=') return false;
  name.clear();
  for (char c : line.substr(1, i - 1)) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  value = rest.empty() ? rest : Trim(rest.substr(1));
  return true;
}

bool ToNumber(std::string_view token, double& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// Reads one line (without its end) from the file; false at the end.
bool NextLine(SourceFile& file, std::string& line) {
  line.clear();
  int c = file.Get();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    if (line.size() < kLongestLine) line += static_cast<char>(c);
    c = file.Get();
  }
  return true;
}

std::string_view Unquoted(std::string_view v) {
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return v.substr(1, v.size() - 2);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

// Everything one pass over the file gathers about the requested range.
struct UxdScan {
  Keys keys;              // the keys that apply to the range
  DataKind kind = DataKind::None;
  std::vector<float>* values = nullptr;
  std::vector<double> precise;  // the values as written, once float32 loses digits
  std::vector<double> angles;  // first and later angles of a paired block
  SourceHeader file_items;     // the keys as the file writes them: before the first range,
  SourceHeader range_items;    // and the range's own
  int32_t ranges = 0;
  bool odd_pair = false;
};

class UxdParser {
 public:
  UxdParser(int32_t wanted, std::vector<float>& values, ReadContext& ctx) : wanted_(wanted), ctx_(ctx) {
    scan_.values = &values;
  }

  void Line(std::string_view raw, int64_t number) {
    std::string_view line = Trim(raw);
    if (line.empty()) return;
    if (line[0] == ';') {
      in_data_ = false;
      return;
    }
    std::string name;
    std::string_view value;
    if (SplitKeyword(line, name, value)) {
      Keyword(name, value);
      return;
    }
    if (in_data_) {
      if (capturing_) Data(line, number);
      return;
    }
    if (!stray_reported_) {
      ctx_.diag.Warn(CFormat("line %lld is neither a keyword, a comment nor data; ignored",
                             static_cast<long long>(number)));
      stray_reported_ = true;
    }
  }

  UxdScan& scan() { return scan_; }
  bool failed() const { return !ctx_.diag.failure.empty(); }

 private:
  void Keyword(const std::string& name, std::string_view value) {
    DataKind kind = DataKindOf(name);
    if (kind != DataKind::None) {
      ++scan_.ranges;
      in_data_ = true;
      capturing_ = scan_.ranges == wanted_;
      if (capturing_) {
        scan_.kind = kind;
        scan_.keys = file_keys_;
        for (auto& [k, v] : range_keys_) scan_.keys[k] = v;
        scan_.file_items = file_items_;
        scan_.range_items = range_items_;
      }
      return;
    }
    if (in_data_) {
      // A keyword after a data block starts the next range's keys.
      in_data_ = false;
      capturing_ = false;
      range_keys_.clear();
      range_items_.clear();
    }
    const std::string shown(Unquoted(value));
    if (scan_.ranges == 0) {
      file_keys_[name] = std::string(value);
      file_items_.push_back({name, shown, ""});
    } else {
      range_keys_[name] = std::string(value);
      range_items_.push_back({name, shown, ""});
    }
  }

  void Data(std::string_view line, int64_t number) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
      std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
      if (start == i) break;
      double v = 0;
      std::string_view token = line.substr(start, i - start);
      if (!ToNumber(token, v)) {
        ctx_.diag.Fail(CFormat("line %lld: \"%.*s\" is not a number", static_cast<long long>(number),
                               static_cast<int>(std::min<std::size_t>(token.size(), 40)), token.data()));
        capturing_ = false;
        return;
      }
      Value(v);
    }
  }

  void Value(double v) {
    if (!IsPaired(scan_.kind)) {
      AddTextValue(*scan_.values, scan_.precise, v);
      return;
    }
    if (!pending_angle_) {
      scan_.angles.push_back(v);
      pending_angle_ = true;
    } else {
      AddTextValue(*scan_.values, scan_.precise, v);
      pending_angle_ = false;
    }
    scan_.odd_pair = pending_angle_;
  }

  int32_t wanted_;
  ReadContext& ctx_;
  UxdScan scan_;
  Keys file_keys_;
  Keys range_keys_;
  SourceHeader file_items_;
  SourceHeader range_items_;
  bool in_data_ = false;
  bool capturing_ = false;
  bool pending_angle_ = false;
  bool stray_reported_ = false;
};

const std::string* Find(const Keys& keys, std::string_view name) {
  auto it = keys.find(name);
  return it == keys.end() ? nullptr : &it->second;
}

bool Number(const Keys& keys, std::string_view name, double& value) {
  const std::string* text = Find(keys, name);
  return text && ToNumber(Trim(Unquoted(*text)), value);
}

template <typename T>
void SetNumber(const Keys& keys, std::string_view name, T& field) {
  double v = 0;
  if (Number(keys, name, v)) field = static_cast<T>(v);
}

void SetInteger(const Keys& keys, std::string_view name, int32_t& field) {
  double v = 0;
  if (Number(keys, name, v)) SetWholeNumber(v, field, Fraction::kRounded);
}

template <std::size_t N>
void SetText(const Keys& keys, std::string_view name, char (&field)[N]) {
  if (const std::string* text = Find(keys, name)) SetFieldText(field, Unquoted(*text));
}

// "04-Mar-2010 20:59:14" -> "03/04/10" and "20:59:14".
void SetDate(const Keys& keys, RawFileHeader& h) {
  const std::string* found = Find(keys, "DATEMEASURED");
  if (!found) return;
  std::string_view text = Unquoted(*found);
  if (text.size() < 11 || text[2] != '-' || text[6] != '-') return;
  if (const int month = MonthFromName(text.substr(3, 3)))
    SetFieldText(h.measure_date, CFormat("%02d/%.2s/%.2s", month, text.data(), text.data() + 9));
  std::string_view time = Trim(text.substr(11));
  if (time.size() >= 8 && time[2] == ':' && time[5] == ':') SetFieldText(h.measure_time, time.substr(0, 8));
}

int32_t ScanTypeOf(const Keys& keys, ReadContext& ctx) {
  const std::string* found = Find(keys, "DRIVE");
  if (!found) return 0;
  std::string word(Trim(Unquoted(*found)));
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const int32_t scan_type = ScanTypeOfWord(DriveWords::kUxd, word);
  if (scan_type >= 0) return scan_type;
  ctx.diag.Warn("drive '" + word + "' is not known; read as a coupled scan");
  return 0;
}

void FillFileHeader(const Keys& keys, RawFileHeader& h) {
  SetText(keys, "SAMPLE", h.sample_name);
  SetText(keys, "+SAMPLE", h.comment);
  SetText(keys, "COMMENT", h.comment);
  SetText(keys, "USER", h.user);
  SetText(keys, "SITE", h.site);
  SetText(keys, "ANODE", h.anode_material);
  SetText(keys, "WL_UNIT", h.wave_unit);
  SetDate(keys, h);
  SetNumber(keys, "RUNTIME", h.total_run_time);
  SetNumber(keys, "GONIOMETER_RADIUS", h.goniometer_radius);
  SetNumber(keys, "FIXED_DIVSLIT", h.divergence_slit_fixed);
  SetNumber(keys, "FIXED_SAMPLESLIT", h.sample_slit_fixed);
  SetNumber(keys, "FIXED_DETSLIT", h.detector_slit_fixed);
  SetNumber(keys, "FIXED_ANTISLIT", h.antiscatter_slit_fixed);
  SetNumber(keys, "WL1", h.alpha1_wavelength);
  SetNumber(keys, "WL2", h.alpha2_wavelength);
  SetNumber(keys, "WL3", h.beta_wavelength);
  SetNumber(keys, "WLRATIO", h.alpha_ratio);
  SetNumber(keys, "BETARATIO", h.beta_relative_intensity);
  const double a1 = h.alpha1_wavelength, a2 = h.alpha2_wavelength, ratio = h.alpha_ratio;
  h.alpha_average = (a1 > 0 && a2 > 0 && ratio > 0) ? (a1 + ratio * a2) / (1.0 + ratio) : a1;
}

void FillRangeHeader(const Keys& keys, RawRangeHeader& r, ReadContext& ctx) {
  r.scan_type = ScanTypeOf(keys, ctx);
  SetNumber(keys, "STEPTIME", r.step_time);
  SetNumber(keys, "STEPSIZE", r.step_size);
  // The fixed positions of the axes not scanned tell the ranges of a pole
  // figure apart: keep every one the range gives.
  SetNumber(keys, "OMEGA", r.theta_start);
  SetNumber(keys, "THETA", r.theta_start);
  SetNumber(keys, "2THETA", r.two_theta_start);
  SetNumber(keys, "PSI", r.chi_start);
  SetNumber(keys, "KHI", r.chi_start);
  SetNumber(keys, "CHI", r.chi_start);
  SetNumber(keys, "PHI", r.phi_start);
  SetNumber(keys, "X", r.x_start);
  SetNumber(keys, "Y", r.y_start);
  SetNumber(keys, "Z", r.z_start);
  SetNumber(keys, "AUX1", r.aux1_start);
  SetNumber(keys, "AUX2", r.aux2_start);
  SetNumber(keys, "AUX3", r.aux3_start);
  SetNumber(keys, "START", r.*StartFieldOf(r.scan_type));
  SetNumber(keys, "DIVERGENCE", r.divergence_slit_start);
  SetNumber(keys, "ANTISCATTER", r.antiscatter_slit_start);
  SetInteger(keys, "DETECTOR", r.detector);
  SetNumber(keys, "HV", r.high_voltage);
  SetNumber(keys, "GAIN", r.amplifier_gain);
  SetNumber(keys, "LLD", r.lower_level);
  SetNumber(keys, "ULD", r.upper_level);
  SetNumber(keys, "TIMESTARTED", r.range_start_time);
  SetInteger(keys, "KV", r.generator_voltage);
  SetInteger(keys, "MA", r.generator_current);
  SetNumber(keys, "RANGE_WL", r.selected_wavelength);
  if (const std::string* mode = Find(keys, "STEPMODE")) {
    std::string_view m = Trim(Unquoted(*mode));
    if (m == "C" || m == "c") r.scan_mode = 1;
    else if (m == "S" || m == "s") r.scan_mode = 0;
  }
}

// Start and step from the angles of a paired block where the keys give
// none. Angles are often printed with few significant digits: within half
// a step of the even grid they are that grid; farther off, they are kept
// as listed.
void ApplyAngles(UxdScan& scan, RawRangeHeader& r, ReadContext& ctx) {
  std::vector<double>& x = scan.angles;
  if (x.empty()) return;
  double RawRangeHeader::*start = StartFieldOf(r.scan_type);
  double given = 0;
  if (!Number(scan.keys, "START", given) && !Number(scan.keys, "2THETA", given)) r.*start = x.front();
  if (x.size() < 2) return;
  const double step = (x.back() - x.front()) / static_cast<double>(x.size() - 1);
  if (!Number(scan.keys, "STEPSIZE", given)) r.step_size = step;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::fabs(x[i] - (x.front() + step * static_cast<double>(i))) > 0.5 * std::fabs(step)) {
      if (ctx.range) ctx.range->positions = std::move(x);
      return;
    }
  }
}

// Counts per second back to counts where the step time is known.
void ConvertRates(const UxdScan& scan, RawFileHeader& h, std::vector<float>& values, ReadContext& ctx) {
  double time = 0;
  if (!Number(scan.keys, "STEPTIME", time) || !(time > 0)) {
    ctx.diag.Warn("the intensities are counts per second; the file gives no step time to turn them into counts");
    return;
  }
  for (float& v : values) v = static_cast<float>(static_cast<double>(v) * time);
  ctx.diag.Warn(CFormat("the intensities were counts per second, multiplied by the step time (%g s)", time));
  std::string comment(FieldText(h.comment));
  if (!comment.empty()) comment += ". ";
  SetFieldText(h.comment, comment + "Counts = cps x step time");
}

}  // namespace

ReadStatus ProbeUxd(SourceFile& file, ReadContext&) {
  std::string head(kProbeWindow, '\0');
  std::size_t got = 0;
  int err = file.Read(head.data(), head.size(), got);
  if (err) return err;
  head.resize(got);
  bool has_structure = false;
  std::size_t pos = 0;
  while (pos < head.size()) {
    std::size_t end = head.find('\n', pos);
    if (end == std::string::npos) break;  // a cut line tells nothing
    std::string_view line = Trim(std::string_view(head).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    std::string name;
    std::string_view value;
    if (!SplitKeyword(line, name, value)) return kNotThisFormat;
    if (DataKindOf(name) != DataKind::None) return has_structure ? file.Seek(0) : kNotThisFormat;
    if (name == "FILEVERSION" || name == "DRIVE") has_structure = true;
  }
  return kNotThisFormat;
}

ReadStatus ReadUxdHeaders(SourceFile& file, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  InitFileHeader(h);
  InitRangeHeader(r);
  ctx.State<HeldValues>().values.clear();
  file.Seek(0);
  UxdParser parser(ctx.requested_range, ctx.State<HeldValues>().values, ctx);
  std::string line;
  for (int64_t number = 1; NextLine(file, line) && !parser.failed(); ++number) parser.Line(line, number);
  if (file.error()) return file.error();
  if (parser.failed()) return kStop;

  UxdScan& scan = parser.scan();
  h.range_count = scan.ranges;
  if (scan.ranges == 0) {
    ctx.diag.Fail("the file holds no data block (_COUNTS, _CPS, _2THETACOUNTS or _2THETACPS)");
    return kStop;
  }
  if (ctx.requested_range > scan.ranges) return kOk;  // the pipeline names the missing range
  FillFileHeader(scan.keys, h);
  FillRangeHeader(scan.keys, r, ctx);
  if (scan.odd_pair) ctx.diag.Warn("the last angle of the data has no intensity; it is ignored");
  ApplyAngles(scan, r, ctx);
  if (ctx.file_items) *ctx.file_items = scan.file_items;
  if (ctx.range) ctx.range->source_header = scan.range_items;
  // Counts made from rates and the step time are no digits of the text:
  // they stay float32, as the values of the binary formats.
  if (IsPerSecond(scan.kind)) ConvertRates(scan, h, ctx.State<HeldValues>().values, ctx);
  else if (ctx.range) ctx.range->precise_values = std::move(scan.precise);
  r.step_count = static_cast<int32_t>(std::min<std::size_t>(ctx.State<HeldValues>().values.size(), INT32_MAX));
  return kOk;
}

const FormatCodec& UxdReaderCodec() {
  static const FormatCodec codec = {.code = SourceFormat{35},
                                    .name = "UXD.",
                                    .description = "Bruker UXD text",
                                    .probe = ProbeUxd,
                                    .read_headers = ReadUxdHeaders,
                                    .read_data = ReadHeldValues,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; real files"};
  return codec;
}

}  // namespace talvor
