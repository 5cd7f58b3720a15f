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

// A keyword line as the file writes it (the value with its quotes).
struct UxdKey {
  std::string name;
  std::string value;
};

// One data block (one range): its kind, its own keyword lines (a span of
// the pass's key log: the keys since the last block they follow) and the
// values it holds.
struct UxdBlock {
  int32_t number = 0;
  DataKind kind = DataKind::None;
  std::size_t keys_begin = 0;
  std::size_t keys_end = 0;
  // Its own keyword lines, those after the block before: what it lists. A
  // comment line between blocks lets the keys above it still apply.
  std::size_t own_keys_begin = 0;
  std::vector<float> values;
  std::vector<double> precise;  // the values as written, once float32 loses digits
  std::vector<double> angles;   // first and later angles of a paired block
  bool odd_pair = false;
  std::string failure;  // why its data cannot be read
  bool taken = false;   // its values went to a range
};

// What one pass over the file gathers: every keyword line that applies to
// a block read (those before the first block belong to every range), the
// blocks read (the one asked for, or every one) and how many there are.
struct UxdPass {
  std::vector<UxdKey> log;
  std::size_t file_keys_end = 0;
  std::vector<UxdBlock> blocks;
  int32_t ranges = 0;
  bool done = false;

  // The block of range k when this pass read it and it is still to be taken.
  UxdBlock* Find(int32_t k) {
    if (blocks.empty() || k < blocks.front().number) return nullptr;
    const auto index = static_cast<std::size_t>(k - blocks.front().number);
    return index < blocks.size() && !blocks[index].taken ? &blocks[index] : nullptr;
  }
};

// Asks the pass for every block rather than one.
constexpr int32_t kEveryBlock = 0;

class UxdParser {
 public:
  UxdParser(int32_t wanted, UxdPass& pass, ReadContext& ctx) : wanted_(wanted), pass_(pass), ctx_(ctx) {}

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

  bool failed() const { return !ctx_.diag.failure.empty(); }

 private:
  // Whether blocks still to come may be read: the one asked for is yet to
  // come, or every block is read and none has failed.
  bool Reading() const { return wanted_ == kEveryBlock ? !block_failed_ : pass_.ranges < wanted_; }

  void Keyword(const std::string& name, std::string_view value) {
    DataKind kind = DataKindOf(name);
    if (kind != DataKind::None) {
      StartBlock(kind);
      return;
    }
    if (after_block_) {
      after_block_ = false;
      own_keys_begin_ = pass_.log.size();
    }
    if (in_data_) {
      // A keyword after a data block starts the next range's keys.
      in_data_ = false;
      capturing_ = false;
      range_keys_begin_ = pass_.log.size();
    }
    if (Reading()) pass_.log.push_back({name, std::string(value)});
    if (pass_.ranges == 0) pass_.file_keys_end = pass_.log.size();
  }

  void StartBlock(DataKind kind) {
    const bool wanted = Reading() && (wanted_ == kEveryBlock || pass_.ranges + 1 == wanted_);
    ++pass_.ranges;
    if (pass_.ranges == 1) range_keys_begin_ = own_keys_begin_ = pass_.log.size();
    in_data_ = true;
    after_block_ = true;
    capturing_ = wanted;
    pending_angle_ = false;
    if (!wanted) return;
    UxdBlock& block = pass_.blocks.emplace_back();
    block.number = pass_.ranges;
    block.kind = kind;
    block.keys_begin = range_keys_begin_;
    block.keys_end = pass_.log.size();
    block.own_keys_begin = std::max(own_keys_begin_, range_keys_begin_);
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
        BadNumber(token, number);
        return;
      }
      Value(v);
    }
  }

  // The first range's failure is the pass's; a later range's is kept for
  // its own read, and no block after it is read.
  void BadNumber(std::string_view token, int64_t number) {
    std::string text = CFormat("line %lld: \"%.*s\" is not a number", static_cast<long long>(number),
                               static_cast<int>(std::min<std::size_t>(token.size(), 40)), token.data());
    UxdBlock& block = pass_.blocks.back();
    if (block.number == 1 || wanted_ != kEveryBlock) ctx_.diag.Fail(std::move(text));
    else block.failure = std::move(text);
    block_failed_ = true;
    capturing_ = false;
  }

  void Value(double v) {
    UxdBlock& block = pass_.blocks.back();
    if (!IsPaired(block.kind)) {
      AddTextValue(block.values, block.precise, v);
      return;
    }
    if (!pending_angle_) {
      block.angles.push_back(v);
      pending_angle_ = true;
    } else {
      AddTextValue(block.values, block.precise, v);
      pending_angle_ = false;
    }
    block.odd_pair = pending_angle_;
  }

  int32_t wanted_;
  UxdPass& pass_;
  ReadContext& ctx_;
  std::size_t range_keys_begin_ = 0;
  std::size_t own_keys_begin_ = 0;
  bool after_block_ = false;  // no keyword yet since the last block began
  bool in_data_ = false;
  bool capturing_ = false;
  bool pending_angle_ = false;
  bool stray_reported_ = false;
  bool block_failed_ = false;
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
void ApplyAngles(const Keys& keys, std::vector<double>& x, RawRangeHeader& r, ReadContext& ctx) {
  if (x.empty()) return;
  double RawRangeHeader::*start = StartFieldOf(r.scan_type);
  double given = 0;
  if (!Number(keys, "START", given) && !Number(keys, "2THETA", given)) r.*start = x.front();
  if (x.size() < 2) return;
  const double step = (x.back() - x.front()) / static_cast<double>(x.size() - 1);
  if (!Number(keys, "STEPSIZE", given)) r.step_size = step;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::fabs(x[i] - (x.front() + step * static_cast<double>(i))) > 0.5 * std::fabs(step)) {
      if (ctx.range) ctx.range->positions = std::move(x);
      return;
    }
  }
}

// Counts per second back to counts where the step time is known.
void ConvertRates(const Keys& keys, RawFileHeader& h, std::vector<float>& values, ReadContext& ctx) {
  double time = 0;
  if (!Number(keys, "STEPTIME", time) || !(time > 0)) {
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

namespace {

// The keys that apply to a block: the file's, then its own.
Keys KeysOf(const UxdPass& pass, const UxdBlock& block) {
  Keys keys;
  for (std::size_t i = 0; i < pass.file_keys_end; ++i) keys[pass.log[i].name] = pass.log[i].value;
  for (std::size_t i = block.keys_begin; i < block.keys_end; ++i) keys[pass.log[i].name] = pass.log[i].value;
  return keys;
}

// Keyword lines [begin, end) of the log as the file writes them.
SourceHeader ItemsOf(const UxdPass& pass, std::size_t begin, std::size_t end) {
  SourceHeader items;
  items.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i)
    items.push_back({pass.log[i].name, std::string(Unquoted(pass.log[i].value)), ""});
  return items;
}

// Reads the file from its start: the block of range `wanted`, or with
// kEveryBlock every block.
ReadStatus ReadPass(SourceFile& file, int32_t wanted, UxdPass& pass, ReadContext& ctx) {
  file.Seek(0);
  UxdParser parser(wanted, pass, ctx);
  std::string line;
  for (int64_t number = 1; NextLine(file, line) && !parser.failed(); ++number) parser.Line(line, number);
  if (file.error()) return file.error();
  if (parser.failed()) return kStop;
  pass.done = true;
  return kOk;
}

// The range of one block, its values handed to the data step.
ReadStatus ReadBlock(const UxdPass& pass, UxdBlock& block, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  block.taken = true;
  if (!block.failure.empty()) {
    ctx.diag.Fail(block.failure);
    return kStop;
  }
  const Keys keys = KeysOf(pass, block);
  FillFileHeader(keys, h);
  FillRangeHeader(keys, r, ctx);
  if (block.odd_pair) ctx.diag.Warn("the last angle of the data has no intensity; it is ignored");
  ApplyAngles(keys, block.angles, r, ctx);
  if (ctx.file_items) *ctx.file_items = ItemsOf(pass, 0, pass.file_keys_end);
  if (ctx.range) ctx.range->source_header = ItemsOf(pass, block.own_keys_begin, block.keys_end);
  std::vector<float>& values = ctx.State<HeldValues>().values;
  values.swap(block.values);
  // Counts made from rates and the step time are no digits of the text:
  // they stay float32, as the values of the binary formats.
  if (IsPerSecond(block.kind)) ConvertRates(keys, h, values, ctx);
  else if (ctx.range) ctx.range->precise_values = std::move(block.precise);
  r.step_count = static_cast<int32_t>(std::min<std::size_t>(values.size(), INT32_MAX));
  block = UxdBlock{.number = block.number, .taken = true};
  return kOk;
}

}  // namespace

// One pass over the file reads every block when every range is read (the
// pipeline carries the pass from range to range); otherwise the pass reads
// just the range asked for.
ReadStatus ReadUxdHeaders(SourceFile& file, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  InitFileHeader(h);
  InitRangeHeader(r);
  ctx.State<HeldValues>().values.clear();
  UxdPass own;
  UxdPass* pass = ctx.carry ? &ctx.carry->Get<UxdPass>() : &own;
  if (!pass->done)
    if (ReadStatus status = ReadPass(file, ctx.carry ? kEveryBlock : ctx.requested_range, *pass, ctx)) return status;
  UxdBlock* block = pass->Find(ctx.requested_range);
  if (!block && pass != &own && ctx.requested_range <= pass->ranges) {
    // Not read by the carried pass (a block after a damaged one): read alone.
    pass = &own;
    if (ReadStatus status = ReadPass(file, ctx.requested_range, own, ctx)) return status;
    block = own.Find(ctx.requested_range);
  }
  h.range_count = pass->ranges;
  if (pass->ranges == 0) {
    ctx.diag.Fail("the file holds no data block (_COUNTS, _CPS, _2THETACOUNTS or _2THETACPS)");
    return kStop;
  }
  if (ctx.requested_range > pass->ranges) return kOk;  // the pipeline names the missing range
  if (!block) {
    ctx.diag.Fail(CFormat("the data block of range %d was not read", ctx.requested_range));
    return kStop;
  }
  return ReadBlock(*pass, *block, h, r, ctx);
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
