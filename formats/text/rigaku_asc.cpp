// Rigaku ASC text files (RINT2000 and SmartLab "ASCII CLASS" and "Polefig"
// exports). A header of "*KEY = value" lines (the key, blanks or tabs, '='
// and the value), then one block per scan:
//
//   *BEGIN
//   *START = 4   *STOP = 80   *STEP = 0.01   *SPEED = 0.6   *KV  *MA ...
//   *PF_AANGLE = 80  *PF_BANGLE = 0   (pole figures: where the scan runs)
//   *COUNT = 7601
//   767, 794, 798, 809      (the counts, a few to a line)
//   *END
//
// and "*EOF" at the end. *SCAN_AXIS names the scanned axis ("2theta/theta",
// "beta" for the in-plane turn of a pole figure, whose tilt alpha stands
// in *PF_AANGLE of each block). *SPEED is the counting time per step when
// *SPEED_DIM says "sec./step", else degrees per minute. *TARGET is the
// anode's atomic number. *SEC_COUNT counts the blocks.
//
// Based on the public layout descriptions in MTEX (loadPoleFigure_rigaku*)
// and thomasgredig/rigakuXRD (xrd.import.R), and the files themselves.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/anodes.h"
#include "core/cformat.h"
#include "core/scanned_axis.h"
#include "formats/registry.h"
#include "formats/text/plain_text.h"

namespace talvor {
namespace {

using namespace plain_text;

// "*KEY = value" into key and value; false for any other line.
bool SplitKey(std::string_view line, std::string_view& key, std::string_view& value) {
  line = Trim(line);
  if (line.size() < 2 || line[0] != '*') return false;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = Trim(line.substr(1, equals - 1));
  value = Trim(line.substr(equals + 1));
  if (key.empty()) return false;
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool IsWord(std::string_view line, std::string_view word) { return Trim(line) == word; }

// The last value of a key ("*PF_AANGLE = 80"), or of an indexed key
// ("*PF_2THANGLE = 1, 37.9") the one of index `index`.
const SourceHeaderItem* Find(const SourceHeader& items, std::string_view key) {
  const SourceHeaderItem* found = nullptr;
  for (const SourceHeaderItem& item : items)
    if (item.key == key) found = &item;
  return found;
}

bool NumberOf(const SourceHeader& items, std::string_view key, double& value) {
  const SourceHeaderItem* item = Find(items, key);
  return item && Number(Trim(item->value), value);
}

bool IndexedNumber(const SourceHeader& items, std::string_view key, double index, double& value) {
  for (const SourceHeaderItem& item : items) {
    if (item.key != key) continue;
    std::vector<double> v;
    if (LeadingNumbers(item.value, v) == 2 && v[0] == index) {
      value = v[1];
      return true;
    }
  }
  return false;
}

std::string TextOf(const SourceHeader& items, std::string_view key) {
  const SourceHeaderItem* item = Find(items, key);
  return item ? item->value : std::string();
}

// ---- the file header -------------------------------------------------------

constexpr const char* kElements[][2] = {{"24", "Cr"}, {"26", "Fe"}, {"27", "Co"}, {"28", "Ni"},
                                        {"29", "Cu"}, {"42", "Mo"}, {"47", "Ag"}, {"74", "W"}};

// "12-Jul-17 17:31" into the record's "mm/dd/yy" and "hh:mm:ss".
void SetDate(std::string_view stamp, RawFileHeader& h) {
  static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  stamp = Trim(stamp);
  if (stamp.size() < 9 || stamp[2] != '-' || stamp[6] != '-') return;
  const std::string month = Upper(stamp.substr(3, 3));
  for (int i = 0; i < 12; ++i) {
    if (month != kMonths[i]) continue;
    SetFieldText(h.measure_date, CFormat("%02d/%.2s/%.2s", i + 1, stamp.data(), stamp.data() + 7));
    std::string_view time = Trim(stamp.substr(9));
    if (time.size() == 5 && time[2] == ':') SetFieldText(h.measure_time, std::string(time) + ":00");
  }
}

void FillFileHeader(const SourceHeader& items, RawFileHeader& h) {
  h.measurement_status = 1;
  SetFieldText(h.sample_name, TextOf(items, "SAMPLE"));
  std::string comment = TextOf(items, "COMMENT");
  const std::string memo = TextOf(items, "MEMO");
  if (!memo.empty()) comment += (comment.empty() ? "" : "; ") + memo;
  SetFieldText(h.comment, comment);
  SetDate(TextOf(items, "DATE"), h);
  const std::string target = TextOf(items, "TARGET");
  std::string symbol = target;
  for (const auto& element : kElements)
    if (target == element[0]) symbol = element[1];
  if (FindAnode(symbol)) SetFieldText(h.anode_material, symbol);
  NumberOf(items, "WAVE_LENGTH1", h.alpha1_wavelength);
  NumberOf(items, "WAVE_LENGTH2", h.alpha2_wavelength);
  h.alpha_average = h.alpha1_wavelength;
}

// ---- the blocks ------------------------------------------------------------

int32_t ScanTypeOf(std::string_view axis) {
  const std::string word = Upper(Trim(axis));
  if (word == "2THETA/THETA" || word == "2THETA/OMEGA" || word == "THETA/2THETA") return 0;
  if (word == "BETA") return ScanTypeOfWord(DriveWords::kUxd, "PHI");
  if (word == "ALPHA") return ScanTypeOfWord(DriveWords::kUxd, "CHI");
  const int32_t type = ScanTypeOfWord(DriveWords::kUxd, word);
  return type < 0 ? 0 : type;
}

// What the file header says of every block, looked up once.
struct AscSettings {
  int32_t scan_type = 0;
  int32_t scan_mode = 0;
  bool speed_per_step = false;
  bool has_pole_two_theta = false;
  double pole_two_theta = 0;  // of the reflection set whose block count is not zero
};

AscSettings SettingsOf(const SourceHeader& file_items) {
  AscSettings s;
  s.scan_type = ScanTypeOf(TextOf(file_items, "SCAN_AXIS"));
  s.scan_mode = Upper(TextOf(file_items, "MEAS_MODE")).find("CONTINUOUS") != std::string::npos ? 1 : 0;
  s.speed_per_step = Upper(TextOf(file_items, "SPEED_DIM")).find("STEP") != std::string::npos;
  for (const SourceHeaderItem& item : file_items) {
    std::vector<double> v;
    if (item.key != "PF_PCOUNT" || LeadingNumbers(item.value, v) != 2 || v[1] <= 0) continue;
    s.has_pole_two_theta = IndexedNumber(file_items, "PF_2THANGLE", v[0], s.pole_two_theta);
    break;
  }
  return s;
}

void FillRangeHeader(const AscSettings& s, const SourceHeader& block, RawRangeHeader& r, const RawFileHeader& h) {
  r.scan_type = s.scan_type;
  r.scan_mode = s.scan_mode;
  r.selected_wavelength = h.alpha1_wavelength;
  double value = 0;
  if (NumberOf(block, "START", value)) r.*StartFieldOf(r.scan_type) = value;
  NumberOf(block, "STEP", r.step_size);
  if (NumberOf(block, "KV", value)) r.generator_voltage = ToInt32(value);
  if (NumberOf(block, "MA", value)) r.generator_current = ToInt32(value);
  if (NumberOf(block, "SPEED", value) && value > 0) {
    if (s.speed_per_step)
      r.step_time = ToFloat(value);
    else if (r.step_size != 0)
      r.step_time = ToFloat(std::fabs(r.step_size) / value * 60.0);
  }
  // A pole figure's block stands at its tilt alpha, at its reflection's 2-theta.
  if (NumberOf(block, "PF_AANGLE", value) && r.scan_type != 4) r.chi_start = value;
  if (NumberOf(block, "PF_BANGLE", value) && r.scan_type != 5) r.phi_start = value;
  if (s.has_pole_two_theta && r.scan_type != 0 && r.scan_type != 2) r.two_theta_start = s.pole_two_theta;
}

struct AscBlock {
  SourceHeader items;
  std::vector<double> counts;
  int64_t declared = -1;
};

// Reads a block from the line after *BEGIN up to *END (or where the file
// ends). False, with the failure noted, at a line that belongs in no block.
bool ReadBlock(Lines& lines, AscBlock& block, int number, ReadContext& ctx) {
  std::string_view line, key, value;
  while (lines.Next(line)) {
    if (IsWord(line, "*END")) return true;
    if (Trim(line).empty()) continue;
    if (SplitKey(line, key, value)) {
      AddItem(block.items, std::string(key), value);
      double count = 0;
      if (key == "COUNT" && Number(value, count) && count >= 0 && count < 1e12) {
        block.declared = static_cast<int64_t>(count);
        std::string_view stop;
        NumberBlock(lines, block.counts, stop);
      }
      continue;
    }
    ctx.diag.Fail(CFormat("block %d, line %lld (\"%s\") is neither a *KEY = value line nor counts", number,
                          static_cast<long long>(lines.number()), Shown(line).c_str()));
    return false;
  }
  return true;
}

void AddBlock(AscBlock&& block, const AscSettings& settings, Measurement& m, ReadContext& ctx, int number) {
  Scan scan;
  FillRangeHeader(settings, block.items, scan.header, m.file_header);
  const std::string where = CFormat("block %d", number);
  if (block.declared >= 0 && static_cast<int64_t>(block.counts.size()) > block.declared) {
    ctx.diag.Warn(where + CFormat(": %zu counts after the %lld that *COUNT gives are not read",
                                  block.counts.size() - static_cast<std::size_t>(block.declared),
                                  static_cast<long long>(block.declared)));
    block.counts.resize(static_cast<std::size_t>(block.declared));
  }
  scan.y = std::move(block.counts);
  scan.declared = block.declared;
  scan.items = std::move(block.items);
  AddScan(std::move(scan), m, ctx, where);
}

// The header: "*KEY = value" lines up to the first *BEGIN.
bool ReadFileItems(Lines& lines, SourceHeader& items) {
  std::string_view line, key, value;
  while (lines.Next(line)) {
    if (IsWord(line, "*BEGIN")) return true;
    if (Trim(line).empty()) continue;
    if (!SplitKey(line, key, value)) return lines.at_end();  // a last line cut short is no key
    AddItem(items, std::string(key), value);
  }
  return true;
}

ReadStatus ProbeAsc(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head, 16 * 1024)) return err;
  if (LooksBinary(head)) return kNotThisFormat;
  Lines lines(head);
  std::string_view line, key, value;
  int keys = 0;
  while (lines.Next(line)) {
    if (IsWord(line, "*BEGIN")) return keys > 0 ? kOk : kNotThisFormat;
    if (Trim(line).empty()) continue;
    if (!SplitKey(line, key, value)) return lines.at_end() && keys > 1 ? kOk : kNotThisFormat;
    ++keys;
  }
  return keys > 1 ? kOk : kNotThisFormat;
}

ReadStatus ReadAsc(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string text;
  if (ReadStatus status = LoadText(file, text, ctx); status != kOk) return status;
  Lines lines(text);
  if (!ReadFileItems(lines, m.source_header)) {
    ctx.diag.Fail(
        CFormat("line %lld of the header is not a *KEY = value line", static_cast<long long>(lines.number())));
    return kStop;
  }
  FillFileHeader(m.source_header, m.file_header);
  const AscSettings settings = SettingsOf(m.source_header);
  int blocks = 0;
  for (bool begun = true; begun;) {
    AscBlock block;
    if (!ReadBlock(lines, block, ++blocks, ctx)) return kStop;
    AddBlock(std::move(block), settings, m, ctx, blocks);
    std::string_view line;
    begun = false;
    while (!begun && lines.Next(line)) begun = IsWord(line, "*BEGIN");
  }
  if (m.ranges.size() == 1 && m.ranges.front().values.empty() && m.ranges.front().declared_points < 0) {
    ctx.diag.Fail("the file holds no block of counts (*BEGIN ... *COUNT ... *END)");
    return kStop;
  }
  double sections = 0;
  if (NumberOf(m.source_header, "SEC_COUNT", sections) && sections > blocks)
    ctx.diag.Warn(CFormat("the file holds %d of the %g blocks *SEC_COUNT gives", blocks, sections));
  return kOk;
}

}  // namespace

const FormatCodec& RigakuAscCodec() {
  static const FormatCodec codec = {.code = SourceFormat{52},
                                    .name = "Rigaku ASC.",
                                    .description = "Rigaku ASC text",
                                    .probe = ProbeAsc,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadAsc,
                                    .layout = "MTEX and rigakuXRD; real files"};
  return codec;
}

}  // namespace talvor
