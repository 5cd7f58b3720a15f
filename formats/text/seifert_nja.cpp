// Seifert (RayFlex) NJA pole-figure text files. Sections open with a line
// "#Name" (#MeasParameter, #TextureParameter, #Values); their items are
// "&Key=value" pairs, several to a line separated by tabs:
//
//   #TextureParameter
//   &H=1  &K=1  &L=1
//   &AlphaStart=0.000  &AlphaEnd=70.000  &AlphaStep=3.500
//   &BetaStart=0.000   &BetaEnd=360.000  &BetaStep=3.600
//   &2Theta=57.000 ... &Time=10.0
//   #Values
//   &NoValues=2121
//   alpha  beta  intensity  background      (one row per point)
//
// The rows run through beta at each tilt alpha in turn: each alpha is one
// range, a phi (beta) scan whose positions are listed, with its alpha as
// the chi position. The background column is the same for every row of a
// tilt in the files seen; it is kept as an item of the range's header.
//
// Scan files keep one or more scans instead, each a "#Values" section
// whose "&NoValues=" rows are "position intensity", the scanned axis named
// by "&ScanAxis=" (T 2-theta, O omega) and the others' positions by
// "&Axis=O &Task=Drive &Pos=..." items before it: each scan is a range.
//
// Based on the public layout descriptions in MTEX (loadPoleFigure_nja.m)
// and xrayutilities (io/seifert.py), and the pole-figure file itself.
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

bool IsSection(std::string_view line) { return StartsWith(Trim(line), "#") && Trim(line).size() > 1; }
bool IsItemLine(std::string_view line) { return StartsWith(Trim(line), "&"); }

// The "&Key=value" pairs of a line into items.
void AddItems(std::string_view line, SourceHeader& items) {
  line = Trim(line);
  while (!line.empty()) {
    std::size_t next = line.find('&', 1);
    std::string_view pair = line.substr(0, next);
    line = next == std::string_view::npos ? std::string_view() : line.substr(next);
    pair = Trim(pair.substr(1));
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos)
      AddItem(items, std::string(pair), "");
    else
      AddItem(items, std::string(Trim(pair.substr(0, equals))), pair.substr(equals + 1));
  }
}

bool NumberOf(const SourceHeader& items, std::string_view key, double& value) {
  for (const SourceHeaderItem& item : items)
    if (item.key == key) return Number(item.value, value);
  return false;
}

std::string TextOf(const SourceHeader& items, std::string_view key) {
  for (const SourceHeaderItem& item : items)
    if (item.key == key) return item.value;
  return std::string();
}

void FillFileHeader(const SourceHeader& items, RawFileHeader& h) {
  h.measurement_status = 1;
  SetFieldText(h.sample_name, TextOf(items, "Sample"));
  SetFieldText(h.user, TextOf(items, "Operator"));
  const std::string hkl = TextOf(items, "H") + " " + TextOf(items, "K") + " " + TextOf(items, "L");
  if (hkl != "  ") SetFieldText(h.comment, "pole figure " + hkl);
  if (const AnodeLines* anode = FindAnode(TextOf(items, "Anode"))) {
    SetFieldText(h.anode_material, anode->symbol);
    h.alpha1_wavelength = anode->alpha1;
    h.alpha2_wavelength = anode->alpha2;
    h.beta_wavelength = anode->beta;
    h.alpha_average = anode->alpha_average > 0 ? anode->alpha_average : anode->alpha1;
  }
}

struct Tilt {
  double alpha = 0;
  std::vector<double> beta, intensity, background;
};

// What every tilt's range header shares, looked up once in the items.
RawRangeHeader TiltHeader(const SourceHeader& items, const RawFileHeader& h) {
  RawRangeHeader r;
  InitRangeHeader(r);
  r.scan_type = ScanTypeOfWord(DriveWords::kUxd, "PHI");
  r.scan_mode = 0;
  r.selected_wavelength = h.alpha1_wavelength;
  double value = 0;
  if (NumberOf(items, "2Theta", value)) r.two_theta_start = value;
  if (NumberOf(items, "Time", value) && value > 0) r.step_time = ToFloat(value);
  if (NumberOf(items, "kV", value)) r.generator_voltage = ToInt32(value);
  if (NumberOf(items, "mA", value)) r.generator_current = ToInt32(value);
  return r;
}

// Adds the tilt's range; background_noted: a varying background was named
// for an earlier tilt (it is named once).
void AddTilt(Tilt&& tilt, const RawRangeHeader& shared, Measurement& m, ReadContext& ctx, int64_t beta_points,
             bool& background_noted) {
  Scan scan;
  scan.header = shared;
  scan.header.chi_start = tilt.alpha;
  const int number = static_cast<int>(m.ranges.size()) + 1;
  AddItem(scan.items, "Alpha", CFormat("%.10g", tilt.alpha), "deg");
  if (!tilt.background.empty()) {
    bool same = true;
    for (double b : tilt.background) same = same && b == tilt.background.front();
    if (same)
      AddItem(scan.items, "Background", CFormat("%.10g", tilt.background.front()));
    else if (!background_noted)
      ctx.diag.Warn(CFormat("tilt %d: the background column varies from point to point and is not kept", number));
    background_noted = background_noted || !same;
  }
  scan.x = std::move(tilt.beta);
  scan.y = std::move(tilt.intensity);
  scan.declared = beta_points;
  AddScan(std::move(scan), m, ctx, CFormat("tilt %d (alpha %g)", number, tilt.alpha));
}

// The header sections up to "#Values" and its "&NoValues=" line. False at a
// line that is neither a section nor items.
bool ReadHeader(Lines& lines, SourceHeader& items) {
  std::string_view line;
  bool in_values = false;
  while (lines.Peek(line)) {
    if (Trim(line).empty()) {
      lines.Next(line);
      continue;
    }
    if (IsSection(line)) {
      in_values = StartsWith(Trim(line), "#Values");
    } else if (IsItemLine(line)) {
      AddItems(line, items);
    } else {
      return in_values;
    }
    lines.Next(line);
  }
  return in_values;
}

// ---- scan files ------------------------------------------------------------

// Scan type of a Seifert axis letter (T the detector's 2-theta, O omega);
// -1 for others.
int32_t ScanTypeOfLetter(std::string_view letter) {
  if (letter == "T") return 0;
  if (letter == "O") return 3;
  return -1;
}

// One scan: rows of position and intensity after its "&NoValues=" items.
void AddScanBlock(std::vector<double>&& x, std::vector<double>&& y, const SourceHeader& items, Measurement& m,
                  ReadContext& ctx) {
  Scan scan;
  const int number = static_cast<int>(m.ranges.size()) + 1;
  std::string axis, drive;
  for (const SourceHeaderItem& item : items) {
    if (item.key == "ScanAxis") axis = item.value;
    if (item.key == "Axis") drive = item.value;
    double value = 0;
    if (item.key == "Pos" && drive == "O" && Number(item.value, value)) scan.header.theta_start = value;
    if (item.key == "NoValues" && Number(item.value, value) && value >= 0 && value < 1e12)
      scan.declared = static_cast<int64_t>(value);
  }
  scan.header.scan_type = ScanTypeOfLetter(axis);
  if (scan.header.scan_type < 0) {
    ctx.diag.Warn(CFormat("scan %d: scan axis \"%s\" is not known; read as a 2-theta scan", number, axis.c_str()));
    scan.header.scan_type = 0;
  }
  scan.header.selected_wavelength = m.file_header.alpha1_wavelength;
  scan.x = std::move(x);
  scan.y = std::move(y);
  scan.items = items;
  AddScan(std::move(scan), m, ctx, CFormat("scan %d", number));
}

// Scan files: each "#Values" section a scan of "position intensity" rows;
// the items since the last scan are the next one's.
bool ReadScans(Lines& lines, const SourceHeader& file_items, Measurement& m, ReadContext& ctx, int64_t& rows) {
  SourceHeader items = file_items;
  for (;;) {
    std::vector<double> x, y, v;
    std::string_view line;
    while (lines.Peek(line)) {
      v.clear();
      std::string_view rest;
      const bool last = lines.rest().size() == line.size();
      if (!Trim(line).empty() && (LeadingNumbers(line, v, &rest) != 2 || !rest.empty())) {
        if (!(last && rest.empty() && v.size() < 2)) break;  // else a last row cut short
        v.clear();
      }
      lines.Next(line);
      if (v.size() == 2) {
        x.push_back(v[0]);
        y.push_back(v[1]);
      }
    }
    rows += static_cast<int64_t>(x.size());
    if (!x.empty()) AddScanBlock(std::move(x), std::move(y), items, m, ctx);
    if (lines.at_end()) return true;
    items.clear();
    if (!ReadHeader(lines, items)) {
      ctx.diag.Fail(
          CFormat("line %lld (\"%s\") is neither a #section, &key=value items nor a row of position and "
                  "intensity",
                  static_cast<long long>(lines.number() + 1), Shown(lines.rest().substr(0, 40)).c_str()));
      return false;
    }
  }
}

// The rows: alpha, beta, intensity and optionally the background.
bool ReadRows(Lines& lines, const SourceHeader& items, Measurement& m, ReadContext& ctx, int64_t& rows) {
  double start = 0, step = 0, end = 0;
  const bool grid =
      NumberOf(items, "BetaStart", start) && NumberOf(items, "BetaStep", step) && NumberOf(items, "BetaEnd", end);
  const int64_t beta_points = grid ? PointsOf(start, step, end, 1) : -1;
  const RawRangeHeader shared = TiltHeader(items, m.file_header);
  bool background_noted = false;
  Tilt tilt;
  std::string_view line;
  std::vector<double> v;
  while (lines.Next(line)) {
    if (Trim(line).empty()) continue;
    v.clear();
    std::string_view rest;
    const std::size_t n = LeadingNumbers(line, v, &rest);
    if (!rest.empty() || n < 3 || n > 4) {
      if (lines.at_end() && rest.empty() && n < 3) break;  // a last row cut short
      ctx.diag.Fail(CFormat("line %lld (\"%s\") is not a row of alpha, beta, intensity and background",
                            static_cast<long long>(lines.number()), Shown(line).c_str()));
      return false;
    }
    if (!tilt.beta.empty() && v[0] != tilt.alpha) {
      AddTilt(std::move(tilt), shared, m, ctx, beta_points, background_noted);
      tilt = Tilt();
    }
    tilt.alpha = v[0];
    tilt.beta.push_back(v[1]);
    tilt.intensity.push_back(v[2]);
    if (n == 4) tilt.background.push_back(v[3]);
    ++rows;
  }
  if (!tilt.beta.empty()) AddTilt(std::move(tilt), shared, m, ctx, beta_points, background_noted);
  return true;
}

ReadStatus ProbeNja(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head, 4096)) return err;
  if (LooksBinary(head)) return kNotThisFormat;
  Lines lines(head);
  std::string_view line;
  while (lines.Next(line) && Trim(line).empty()) {
  }
  const std::string_view first = Trim(line);
  if (first != "#MeasParameter" && first != "#TextureParameter") return kNotThisFormat;
  while (lines.Next(line) && Trim(line).empty()) {
  }
  return IsItemLine(line) ? kOk : kNotThisFormat;
}

ReadStatus ReadNja(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string text;
  if (ReadStatus status = LoadText(file, text, ctx); status != kOk) return status;
  Lines lines(text);
  if (!ReadHeader(lines, m.source_header)) {
    ctx.diag.Fail(lines.at_end() ? "the file ends before its #Values section"
                                 : CFormat("line %lld is neither a #section nor &key=value items",
                                           static_cast<long long>(lines.number() + 1)));
    return kStop;
  }
  FillFileHeader(m.source_header, m.file_header);
  int64_t rows = 0;
  std::string_view first;
  std::vector<double> v;
  const bool scans = lines.Peek(first) && LeadingNumbers(first, v) == 2;
  if (!(scans ? ReadScans(lines, m.source_header, m, ctx, rows) : ReadRows(lines, m.source_header, m, ctx, rows)))
    return kStop;
  if (m.ranges.empty()) {
    ctx.diag.Fail("the #Values section holds no rows");
    return kStop;
  }
  double declared = 0;
  if (!scans && NumberOf(m.source_header, "NoValues", declared) && declared > static_cast<double>(rows))
    ctx.diag.Warn(
        CFormat("the file holds %lld of the %g rows &NoValues gives", static_cast<long long>(rows), declared));
  return kOk;
}

}  // namespace

const FormatCodec& SeifertNjaCodec() {
  static const FormatCodec codec = {.code = SourceFormat{53},
                                    .name = "Seifert NJA.",
                                    .description = "Seifert NJA text",
                                    .probe = ProbeNja,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadNja,
                                    .layout = "MTEX and xrayutilities; real files"};
  return codec;
}

}  // namespace talvor
