// GSAS powder data ("raw") files, as GSAS and GSAS-II read them: a title
// line, optional "#" comment lines (and an "Instrument parameter" line),
// then one or more banks, each a BANK line followed by its data records:
//
//   BANK ibank nchan nrec bintyp bcoef1 bcoef2 bcoef3 bcoef4 [type]
//
// With CONST (or CONS) binning bcoef1 and bcoef2 are the start and step in
// centidegrees of 2-theta. The data types:
//   STD (or no type word)  ten 8-character fields per record, each a
//                          2-character counter count and a 6-character value;
//                          the fields may touch, so they are cut by column
//   ESD                    five 16-character fields: value (8), esd (8)
//   ALT                    four 20-character fields: x in 1/32 centidegree
//                          (8), value x 1000 (7), esd x 1000 (5)
//   FXY, FXYE              free-format lines "x y [esd]", x in centidegrees
// Each bank is one range. Time-of-flight banks (RALF, SLOG, TIME_MAP, and
// CONST binning in microseconds, which runs past 180 degrees) are not
// 2-theta scans and are refused, as are energy-dispersive (EDS) banks.
// Based on GSAS-II's description of the layouts (imports/G2pwd_fxye.py).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/common/held_values.h"
#include "formats/registry.h"
#include "formats/common/scan_grid.h"
#include "formats/common/text_buffer.h"
#include "formats/common/whole_number.h"

namespace talvor {
namespace {

constexpr std::size_t kProbeWindow = 64 * 1024;
// Largest file loaded: a million-point FXYE bank takes about 40 MB.
constexpr int64_t kLargestFile = int64_t{1} << 30;
constexpr int64_t kMostBankPoints = 2000000000;
constexpr double kCentidegrees = 100.0;
constexpr double kAltXUnit = 3200.0;     // ALT x per degree
constexpr double kAltValueUnit = 1000.0;
constexpr double kAltTofUnit = 32.0;     // ALT x per microsecond
constexpr double kHalfTurnCentidegrees = 18000.0;

enum class DataType { Std, Esd, Alt, Fxy, Fxye };

struct Bank {
  int number = 0;
  int64_t points = 0;  // nchan of the BANK line
  std::string binning;
  double coef1 = 0, coef2 = 0, coef3 = 0, coef4 = 0;
  DataType type = DataType::Std;
  bool time_of_flight = false;  // RALF, SLOG or TIME_MAP binning: x in microseconds
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool ToNumber(std::string_view token, double& value) { return ParseNumber(Trim(token), value); }

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool IsBankLine(std::string_view line) { return line.substr(0, 4) == "BANK"; }
bool StartsBlock(std::string_view line) {
  return IsBankLine(line) || line.substr(0, 1) == "#" || line.substr(0, 8) == "TIME_MAP";
}

// Splits text into lines without their ends (LF or CR LF).
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  // Puts the last line back, so that the next call returns it again.
  void Unget(std::string_view line) {
    pos_ = static_cast<std::size_t>(line.data() - text_.data());
    --number_;
  }
  int64_t number() const { return number_; }
  std::size_t bytes_left() const { return text_.size() - std::min(pos_, text_.size()); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int64_t number_ = 0;
};

DataType DataTypeOf(const std::vector<std::string_view>& tokens) {
  for (std::size_t i = 5; i < tokens.size(); ++i) {
    if (tokens[i] == "ESD") return DataType::Esd;
    if (tokens[i] == "ALT") return DataType::Alt;
    if (tokens[i] == "FXYE") return DataType::Fxye;
    if (tokens[i] == "FXY") return DataType::Fxy;
  }
  return DataType::Std;
}

// Parses a BANK line; false with the failure noted.
bool ParseBank(std::string_view line, int64_t number, Bank& bank, ReadContext& ctx) {
  std::vector<std::string_view> t = Tokens(line);
  double n = 0, points = 0;
  std::optional<int64_t> count;
  if (t.size() < 5 || !ToNumber(t[1], n) || !ToNumber(t[2], points) ||
      !(count = WholeNumber(points, 0, kMostBankPoints, Fraction::kTruncated))) {
    ctx.diag.Fail(CFormat("line %lld: the BANK line does not give the bank number, point count and binning",
                          static_cast<long long>(number)));
    return false;
  }
  if (!SetWholeNumber(n, bank.number, Fraction::kRefused, 1)) {
    ctx.diag.Fail(CFormat("line %lld: ", static_cast<long long>(number)) +
                  NotAWholeNumber("bank number", t[1], 1, std::numeric_limits<int>::max()));
    return false;
  }
  bank.points = *count;
  bank.binning = std::string(t[4]);
  if (t.size() > 5) ToNumber(t[5], bank.coef1);
  if (t.size() > 6) ToNumber(t[6], bank.coef2);
  if (t.size() > 8) {
    ToNumber(t[7], bank.coef3);
    ToNumber(t[8], bank.coef4);
  }
  bank.type = DataTypeOf(t);
  bank.time_of_flight = bank.binning == "RALF" || bank.binning == "SLOG" || bank.binning == "TIME_MAP";
  return true;
}

bool NextNumber(std::string_view line, std::size_t& pos, double& value);

// A time map: channel i (1-based) of segment k lies at time
// T_k + S_k (i - C_k) clock ticks, where the segment's triple (C_k, T_k,
// S_k) is the last whose first channel C_k is at most i. Times are in
// microseconds after scaling by the clock width (given in ns).
struct TimeMap {
  double number = 0;
  double clock_us = 0;
  std::vector<double> triples;  // C, T, S, ...

  std::vector<double> Times(std::size_t count) const {
    std::vector<double> t;
    t.reserve(count);
    std::size_t k = 0;
    for (std::size_t i = 1; i <= count; ++i) {
      while (k + 5 < triples.size() && triples[k + 3] <= static_cast<double>(i)) k += 3;
      t.push_back((triples[k + 1] + triples[k + 2] * (static_cast<double>(i) - triples[k])) * clock_us);
    }
    return t;
  }
};

struct TimeMaps {
  std::vector<TimeMap> maps;
  const TimeMap* Find(double number) const {
    for (const TimeMap& m : maps)
      if (m.number == number) return &m;
    return nullptr;
  }
};

// "TIME_MAP number nvals nrec TIME_MAP clock_ns" and its records of
// integers; false with the failure noted.
bool ReadTimeMap(std::string_view head, Lines& lines, ReadContext& ctx) {
  std::vector<std::string_view> t = Tokens(head.substr(8));
  TimeMap map;
  double values = 0, clock_ns = 0;
  if (t.size() < 5 || !ToNumber(t[0], map.number) || !ToNumber(t[1], values) || !ToNumber(t[4], clock_ns) ||
      values < 4 || values > static_cast<double>(lines.bytes_left()) || !(clock_ns > 0)) {
    ctx.diag.Fail(CFormat("line %lld: the TIME_MAP line does not give its number, value count and clock width",
                          static_cast<long long>(lines.number())));
    return false;
  }
  map.clock_us = clock_ns / 1000.0;
  std::string_view line;
  while (map.triples.size() < static_cast<std::size_t>(values) && lines.Next(line)) {
    std::size_t pos = 0;
    double v = 0;
    while (map.triples.size() < static_cast<std::size_t>(values) && NextNumber(line, pos, v)) map.triples.push_back(v);
  }
  // The last value is the end time; whole triples before it.
  map.triples.resize(map.triples.size() - map.triples.size() % 3);
  if (map.triples.size() < 3 || map.triples[0] != 1) {
    ctx.diag.Fail(CFormat("time map %g does not start at channel 1", map.number));
    return false;
  }
  ctx.State<TimeMaps>().maps.push_back(std::move(map));
  return true;
}

bool IsTimeOfFlight(const Bank& bank) { return bank.time_of_flight; }

bool ListsPositions(const Bank& bank) { return bank.type != DataType::Std && bank.type != DataType::Esd; }

// Refuses the banks this reader cannot place; false with the failure noted.
bool AcceptsBank(const Bank& bank, int index, ReadContext& ctx) {
  const std::string& b = bank.binning;
  if (b == "EDS") {
    ctx.diag.Fail(CFormat("bank %d holds energy-dispersive data, not a 2-theta scan", index));
    return false;
  }
  if (b == "TIME_MAP" && !ListsPositions(bank) && !ctx.State<TimeMaps>().Find(bank.coef1)) {
    ctx.diag.Fail(CFormat("bank %d is binned by time map %g, which the file does not hold", index, bank.coef1));
    return false;
  }
  if (b != "CONST" && b != "CONS" && !IsTimeOfFlight(bank)) {
    ctx.diag.Fail(CFormat("bank %d has the binning \"%s\", which is not a constant 2-theta step", index, b.c_str()));
    return false;
  }
  return true;
}

struct BankData {
  std::vector<float> values;
  std::vector<double> precise;  // the values as written, once float32 loses digits
  std::vector<double> esd;      // for the types that give one per value
  std::vector<double> x;        // degrees or microseconds, for the types that list them
  bool extra = false;           // the bank held records past its declared points
};

bool Full(const BankData& d, int64_t limit) { return static_cast<int64_t>(d.values.size()) >= limit; }

// Values past the declared count within a record are its padding.
void Keep(BankData& d, int64_t limit, double value) {
  if (Full(d, limit)) return;
  AddTextValue(d.values, d.precise, value);
}

void KeepWithEsd(BankData& d, int64_t limit, double value, double esd) {
  if (Full(d, limit)) return;
  d.esd.push_back(esd);
  Keep(d, limit, value);
}

// STD: ten 8-character fields, a 2-character counter and a 6-character value.
bool StdRecord(std::string_view line, int64_t limit, BankData& d) {
  line = TrimRight(line);
  for (std::size_t at = 0; at < line.size(); at += 8) {
    std::string_view field = line.substr(at, 8);
    if (Trim(field).empty()) break;
    double v = 0;
    if (!ToNumber(field.substr(std::min<std::size_t>(2, field.size())), v)) return false;
    Keep(d, limit, v);
  }
  return true;
}

// ESD: five 16-character fields, value (8) and its esd (8).
bool EsdRecord(std::string_view line, int64_t limit, BankData& d) {
  line = TrimRight(line);
  for (std::size_t at = 0; at < line.size(); at += 16) {
    std::string_view field = line.substr(at, 16);
    if (Trim(field).empty()) break;
    double v = 0, e = 0;
    if (!ToNumber(field.substr(0, 8), v)) return false;
    if (field.size() > 8 && !Trim(field.substr(8)).empty() && !ToNumber(field.substr(8), e)) return false;
    KeepWithEsd(d, limit, v, e);
  }
  return true;
}

// ALT: four 20-character fields, x in 1/32 of the unit (8), value x 1000
// (7), esd x 1000 (5).
bool AltRecord(std::string_view line, double x_unit, int64_t limit, BankData& d) {
  line = TrimRight(line);
  constexpr std::size_t kWidth = 20;
  for (std::size_t at = 0; at < line.size(); at += kWidth) {
    std::string_view field = line.substr(at, kWidth);
    double x = 0, v = 0, e = 0;
    if (Trim(field.substr(0, 8)).empty()) break;
    if (field.size() <= 8) return false;  // an x without its value
    if (!ToNumber(field.substr(0, 8), x) || !ToNumber(field.substr(8, 7), v)) return false;
    if (field.size() > 15 && !Trim(field.substr(15)).empty() && !ToNumber(field.substr(15), e)) return false;
    if (x == 0) break;
    if (!Full(d, limit)) d.x.push_back(x / x_unit);
    KeepWithEsd(d, limit, v / kAltValueUnit, e / kAltValueUnit);
  }
  return true;
}

// The next whitespace-separated token of line from pos, as a number.
bool NextNumber(std::string_view line, std::size_t& pos, double& value) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  std::size_t start = pos;
  while (pos < line.size() && !IsBlank(line[pos])) ++pos;
  return pos > start && ParseNumber(line.substr(start, pos - start), value);
}

// FXY and FXYE: "x y [esd]" on a line.
bool FreeRecord(std::string_view line, double x_unit, bool with_esd, int64_t limit, BankData& d) {
  std::size_t pos = 0;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos == line.size()) return true;  // a blank line
  double x = 0, v = 0, e = 0;
  if (!NextNumber(line, pos, x) || !NextNumber(line, pos, v)) return false;
  if (with_esd && !NextNumber(line, pos, e)) return false;
  if (!Full(d, limit)) d.x.push_back(x / x_unit);
  if (with_esd) KeepWithEsd(d, limit, v, e);
  else Keep(d, limit, v);
  return true;
}

bool ReadRecord(const Bank& bank, std::string_view line, BankData& d) {
  // Time-of-flight banks list microseconds; the others centidegrees.
  const bool tof = IsTimeOfFlight(bank);
  switch (bank.type) {
    case DataType::Std: return StdRecord(line, bank.points, d);
    case DataType::Esd: return EsdRecord(line, bank.points, d);
    case DataType::Alt: return AltRecord(line, tof ? kAltTofUnit : kAltXUnit, bank.points, d);
    case DataType::Fxy: return FreeRecord(line, tof ? 1.0 : kCentidegrees, false, bank.points, d);
    case DataType::Fxye: return FreeRecord(line, tof ? 1.0 : kCentidegrees, true, bank.points, d);
  }
  return false;
}

// Reads the records after a BANK line up to the next block; false with the
// failure noted.
// The most values the rest of the text can hold for the bank's data type.
std::size_t MostValues(const Bank& bank, std::size_t bytes_left) {
  switch (bank.type) {
    case DataType::Std: return bytes_left / 8 + 10;
    case DataType::Esd: return bytes_left / 16 + 5;
    case DataType::Alt: return bytes_left / 20 + 4;
    case DataType::Fxy:
    case DataType::Fxye: return bytes_left / 5 + 1;  // "x y" and a line end
  }
  return 0;
}

bool ReadBankData(Lines& lines, const Bank& bank, int index, BankData& d, ReadContext& ctx) {
  const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(bank.points),
                                                 MostValues(bank, lines.bytes_left()));
  ReserveLarge(d.values, room);
  if (bank.type != DataType::Std && bank.type != DataType::Esd) ReserveLarge(d.x, room);
  if (bank.type != DataType::Std && bank.type != DataType::Fxy) ReserveLarge(d.esd, room);
  std::string_view line;
  while (lines.Next(line)) {
    if (StartsBlock(line)) {
      lines.Unget(line);
      break;
    }
    if (line.find('\x1a') != std::string_view::npos) break;  // DOS end-of-file mark
    if (static_cast<int64_t>(d.values.size()) >= bank.points) {
      d.extra = d.extra || !Trim(line).empty();
      continue;
    }
    if (!ReadRecord(bank, line, d)) {
      std::string shown(Trim(line).substr(0, 40));
      ctx.diag.Fail(CFormat("bank %d, line %lld: \"%s\" is not a data record", index,
                            static_cast<long long>(lines.number()), shown.c_str()));
      return false;
    }
  }
  return true;
}

// "# Calibrated wavelength = 0.413259" and the like.
void NoteComment(std::string_view line, RawFileHeader& h) {
  std::string lower(line);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (h.alpha1_wavelength > 0 || lower.find("wavelength") == std::string::npos) return;
  std::size_t sep = lower.find_first_of("=:");
  if (sep == std::string::npos) return;
  std::vector<std::string_view> t = Tokens(line.substr(sep + 1));
  double v = 0;
  if (!t.empty() && ToNumber(t[0], v) && v > 0.01 && v < 100) {
    h.alpha1_wavelength = v;
    h.alpha_average = v;
  }
}

// A constant step in microseconds of time of flight is told from one in
// centidegrees by running past 180 degrees.
bool WithinHalfTurn(double last_degrees, int index, ReadContext& ctx) {
  if (last_degrees * kCentidegrees <= kHalfTurnCentidegrees) return true;
  ctx.diag.Fail(CFormat("bank %d runs to %g, beyond 180 degrees: its CONST binning is in microseconds of "
                        "time of flight, not a 2-theta scan; time-of-flight banks are not read",
                        index, last_degrees * kCentidegrees));
  return false;
}

// Times of flight of a bank whose data records list none, as the GSAS
// manual defines the binnings: RALF from BCOEF1 (in 1/32 us) by the ratio
// 1 + BCOEF4 per channel, SLOG from BCOEF1 (us) by 1 + BCOEF3, TIME_MAP
// from the map BCOEF1 names.
std::vector<double> BinnedTimes(const Bank& bank, std::size_t count, ReadContext& ctx) {
  std::vector<double> t;
  if (bank.binning == "TIME_MAP") return ctx.State<TimeMaps>().Find(bank.coef1)->Times(count);
  t.reserve(count);
  const bool ralf = bank.binning == "RALF";
  const double ratio = 1.0 + (ralf ? bank.coef4 : bank.coef3);
  double time = ralf ? bank.coef1 / kAltTofUnit : bank.coef1;
  for (std::size_t i = 0; i < count; ++i, time *= ratio) t.push_back(time);
  return t;
}

// A time-of-flight bank: positions listed (or binned) in microseconds.
void PlaceTimeOfFlight(const Bank& bank, BankData& d, RawRangeHeader& r, std::vector<double>& listed,
                       ReadContext& ctx) {
  std::vector<double> x = ListsPositions(bank) ? std::move(d.x) : BinnedTimes(bank, d.values.size(), ctx);
  double start = 0;
  ListedGrid(std::move(x), start, r.step_size, listed);
  if (listed.empty()) {
    // Evenly binned: keep the times listed all the same, since the record
    // has no field for a time-of-flight start.
    listed.resize(d.values.size());
    for (std::size_t i = 0; i < listed.size(); ++i) listed[i] = start + static_cast<double>(i) * r.step_size;
  }
}

// A 2-theta bank: start and step in centidegrees, or positions listed.
bool PlaceTwoTheta(const Bank& bank, int index, BankData& d, RawRangeHeader& r, std::vector<double>& listed,
                   ReadContext& ctx) {
  if (!ListsPositions(bank)) {
    r.two_theta_start = bank.coef1 / kCentidegrees;
    r.step_size = bank.coef2 / kCentidegrees;
    const std::size_t n = d.values.size();
    return WithinHalfTurn(r.two_theta_start + r.step_size * static_cast<double>(n > 0 ? n - 1 : 0), index, ctx);
  }
  if (!WithinHalfTurn(d.x.empty() ? 0.0 : *std::max_element(d.x.begin(), d.x.end()), index, ctx)) return false;
  ListedGrid(std::move(d.x), r.two_theta_start, r.step_size, listed);
  return true;
}

bool AddBank(const Bank& bank, int index, BankData& d, Measurement& m, ReadContext& ctx) {
  RawRangeHeader r;
  InitRangeHeader(r);
  r.scan_type = 0;
  std::vector<double> listed;
  const bool tof = IsTimeOfFlight(bank);
  if (tof) PlaceTimeOfFlight(bank, d, r, listed, ctx);
  else if (!PlaceTwoTheta(bank, index, d, r, listed, ctx)) return false;
  if (d.extra)
    ctx.diag.Warn(CFormat("bank %d holds more points than its BANK line's %lld; the others are not read", index,
                          static_cast<long long>(bank.points)));
  const int64_t held = static_cast<int64_t>(d.values.size());
  MeasuredRange& range = m.AddRange(r, std::move(d.values));
  if (tof) range.axis = AxisKind::kTimeOfFlight;
  range.positions = std::move(listed);
  range.esd = std::move(d.esd);
  range.precise_values = std::move(d.precise);
  range.KeepExtrasInStep();
  if (held < bank.points) {
    range.declared_points = bank.points;
    ctx.diag.Warn(CFormat("bank %d: file ends after %s of %s points", index, GroupDigits(held).c_str(),
                          GroupDigits(bank.points).c_str()));
  }
  return true;
}

void SetTitle(std::string_view title, RawFileHeader& h) { SetFieldText(h.sample_name, Trim(title)); }

}  // namespace

ReadStatus ProbeGsasRaw(SourceFile& file, ReadContext&) {
  std::string head(kProbeWindow, '\0');
  std::size_t got = 0;
  int err = file.Read(head.data(), head.size(), got);
  if (err) return err;
  head.resize(got);
  Lines lines(head);
  std::string_view line;
  if (!lines.Next(line)) return kNotThisFormat;  // the title may say anything
  while (lines.Next(line)) {
    if (line.substr(0, 1) == "#" || line.substr(0, 7) == "Monitor") continue;
    if (lines.number() == 2 && line.substr(0, 4) == "Inst" && line.find(':') != std::string_view::npos) continue;
    if (!IsBankLine(line)) return kNotThisFormat;
    std::vector<std::string_view> t = Tokens(line);
    double n = 0;
    if (t.size() < 5 || t[0] != "BANK" || !ToNumber(t[1], n) || !ToNumber(t[2], n) || !ToNumber(t[3], n))
      return kNotThisFormat;
    static const char* const kBinnings[] = {"CONST", "CONS", "RALF", "SLOG", "TIME_MAP", "EDS"};
    for (const char* b : kBinnings)
      if (t[4] == b) return file.Seek(0);
    return kNotThisFormat;
  }
  return kNotThisFormat;
}

ReadStatus ReadGsasRaw(SourceFile& file, Measurement& m, ReadContext& ctx) {
  WholeText text;
  if (ReadStatus status = text.Load(file, kLargestFile, ctx); status != kOk) return status;
  // Time maps may follow the banks that use them: read them all first.
  Lines maps(text.view());
  std::string_view line;
  while (maps.Next(line))
    if (line.substr(0, 8) == "TIME_MAP" && !ReadTimeMap(line, maps, ctx)) return kStop;
  Lines lines(text.view());
  if (lines.Next(line)) {
    SetTitle(line, m.file_header);
    m.source_header.push_back({"Title", std::string(Trim(line)), ""});
  }
  int banks = 0;
  while (lines.Next(line)) {
    if (line.substr(0, 1) == "#") {
      NoteComment(line, m.file_header);
      continue;
    }

    if (!IsBankLine(line)) continue;  // instrument file name, monitor counts
    Bank bank;
    BankData data;
    ++banks;
    if (!ParseBank(line, lines.number(), bank, ctx) || !AcceptsBank(bank, banks, ctx)) return kStop;
    if (!ReadBankData(lines, bank, banks, data, ctx) || !AddBank(bank, banks, data, m, ctx)) return kStop;
    m.ranges.back().source_header.push_back({"BANK", std::string(Trim(line.substr(4))), ""});
  }
  if (banks == 0) {
    ctx.diag.Fail("the file holds no BANK line");
    return kStop;
  }
  return kOk;
}

const FormatCodec& GsasRawCodec() {
  static const FormatCodec codec = {.code = SourceFormat{45},
                                    .name = "GSAS raw data.",
                                    .description = "GSAS raw powder data",
                                    .probe = ProbeGsasRaw,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadGsasRaw,
                                    .layout = "the GSAS manual; real files"};
  return codec;
}

}  // namespace talvor
