// Materials Data (MDI) Jade ".mdi" text scans:
//
//   <16 characters>DIF: comment        "DIF" in columns 17 to 19, the comment
//                                      from column 21 on
//   10.00 0.02 1.0 Cu 1.540562 10.08 5 [name]   the scan line
//   101 102 103 104 105 ...            the counts, eight to a line
//   (a scan line and its counts for every further range)
//
// The scan line holds, separated by blanks: start (degrees 2-theta), step,
// counting time per step (s), the anode (the wavelength's name), the
// wavelength (A), end, the number of points, and optionally a name of the
// range. The counts of a scan fill as many lines as its points need.
//
// Based on the public layout description in Profex's Jade MDI importer
// (libXrdIO/import/jademdiimport.cpp); no real file.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/anodes.h"
#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/text/plain_text.h"

namespace talvor {
namespace {

using namespace plain_text;

constexpr std::size_t kSignatureColumn = 16;  // 0-based: "DIF" in columns 17 to 19
constexpr std::size_t kCommentColumn = 20;
constexpr int kScanLineFields = 7;

bool HasSignature(std::string_view first_line) {
  return first_line.size() >= kSignatureColumn + 3 && first_line.substr(kSignatureColumn, 3) == "DIF";
}

// The blank-separated fields of a line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.size(), line.find_first_of(" \t\r", at));
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

struct MdiScanLine {
  double start = 0, step = 0, end = 0;
  int64_t points = 0;
  std::vector<std::string_view> fields;
};

// The scan line: numbers in fields 1, 2 and 6, a whole number of points in
// field 7, and a name (not a number) for the anode in field 4, which tells
// it from a line of counts.
bool ParseScanLine(std::string_view line, MdiScanLine& s) {
  s.fields = Fields(line);
  double points = 0, anode = 0;
  if (s.fields.size() < kScanLineFields || !Number(s.fields[0], s.start) || !Number(s.fields[1], s.step) ||
      !Number(s.fields[5], s.end) || !Number(s.fields[6], points) || Number(s.fields[3], anode))
    return false;
  if (!(points >= 0 && points < 1e12) || points != std::floor(points)) return false;
  s.points = static_cast<int64_t>(points);
  // The scan runs from start to end, whatever the step's sign.
  if ((s.end - s.start) * s.step < 0) s.step = -s.step;
  return true;
}

// The scan line's fields as the range's header items and record fields.
void FillScan(const MdiScanLine& s, Scan& scan, Measurement& m) {
  static constexpr const char* kNames[] = {"start", "step", "time per step", "anode", "wavelength", "end", "points"};
  static constexpr const char* kUnits[] = {"deg", "deg", "s", "", "A", "deg", ""};
  for (int i = 0; i < kScanLineFields; ++i) AddItem(scan.items, kNames[i], s.fields[i], kUnits[i]);
  for (std::size_t i = kScanLineFields; i < s.fields.size(); ++i)
    AddItem(scan.items, i == kScanLineFields ? "name" : CFormat("field %zu", i + 1), s.fields[i]);
  scan.header.two_theta_start = s.start;
  scan.header.step_size = s.step;
  scan.declared = s.points;
  double time = 0, wavelength = 0;
  if (Number(s.fields[2], time) && time > 0) scan.header.step_time = ToFloat(time);
  if (Number(s.fields[4], wavelength) && wavelength > 0) scan.header.selected_wavelength = wavelength;
  // The file header takes the first scan's source.
  RawFileHeader& h = m.file_header;
  if (!m.ranges.empty()) return;
  if (FindAnode(s.fields[3])) SetFieldText(h.anode_material, s.fields[3]);
  if (scan.header.selected_wavelength > 0) h.alpha1_wavelength = h.alpha_average = scan.header.selected_wavelength;
}

// Warnings where the scan line does not agree with itself or its counts.
void CheckCounts(const MdiScanLine& s, int64_t seen, const std::string& where, ReadContext& ctx) {
  const int64_t spanned = PointsOf(s.start, s.step, s.end, 1);
  if (spanned != s.points)
    ctx.diag.Warn(where + CFormat(": start, step and end do not span its %lld points; the positions follow start "
                                  "and step",
                                  static_cast<long long>(s.points)));
  if (seen > s.points)
    ctx.diag.Warn(where + CFormat(": %lld values after the %lld of its scan line are not read",
                                  static_cast<long long>(seen - s.points), static_cast<long long>(s.points)));
}

// The first line: "DIF" and the comment.
bool ReadFirstLine(Lines& lines, Measurement& m, ReadContext& ctx) {
  std::string_view first;
  if (!lines.Next(first) || !HasSignature(first)) {
    ctx.diag.Fail("the first line has no \"DIF\" in columns 17 to 19");
    return false;
  }
  m.file_header.measurement_status = 1;
  const std::string_view comment = first.size() > kCommentColumn ? Trim(first.substr(kCommentColumn)) : "";
  AddItem(m.source_header, "line 1, columns 1 to 16", first.substr(0, kSignatureColumn));
  AddItem(m.source_header, "comment", comment);
  SetFieldText(m.file_header.comment, comment);
  return true;
}

// The next scan line, blank lines passed over: false at the end of the
// text, or with the failure noted at a line that is none. A last line that
// is none, after a scan, is most likely a file cut short: a warning names it.
bool NextScanLine(Lines& lines, MdiScanLine& s, int scans, bool& failed, ReadContext& ctx) {
  std::string_view line;
  while (lines.Next(line)) {
    if (Trim(line).empty()) continue;
    if (ParseScanLine(line, s)) return true;
    const std::string shown = CFormat("line %lld (\"%s\")", static_cast<long long>(lines.number()), Shown(line).c_str());
    if (scans > 0 && lines.at_end()) {
      ctx.diag.Warn(shown + ", the last, is neither counts nor a whole scan line: it is not read");
      return false;
    }
    ctx.diag.Fail(shown + " is no scan line (start, step, time, anode, wavelength, end and point count) nor counts");
    failed = true;
    return false;
  }
  return false;
}

ReadStatus ProbeMdi(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head, 4096)) return err;
  if (LooksBinary(head)) return kNotThisFormat;
  Lines lines(head);
  std::string_view line;
  if (!lines.Next(line) || !HasSignature(line)) return kNotThisFormat;
  while (lines.Next(line) && Trim(line).empty()) {
  }
  MdiScanLine s;
  return ParseScanLine(line, s) ? kOk : kNotThisFormat;
}

ReadStatus ReadMdi(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string text;
  if (ReadStatus status = LoadText(file, text, ctx); status != kOk) return status;
  Lines lines(text);
  if (!ReadFirstLine(lines, m, ctx)) return kStop;
  MdiScanLine s;
  bool failed = false;
  int scans = 0;
  while (NextScanLine(lines, s, scans, failed, ctx)) {
    Scan scan;
    FillScan(s, scan, m);
    const std::string where = CFormat("scan %d", ++scans);
    std::string_view stop;
    const int64_t seen = NumberBlock(lines, scan.y, stop, s.points);
    CheckCounts(s, seen, where, ctx);
    MdiScanLine next;
    scan.next_scan_follows = !stop.empty() && ParseScanLine(stop, next);
    AddScan(std::move(scan), m, ctx, where);  // the line that ended the counts is left for the next scan
  }
  if (failed) return kStop;
  if (m.ranges.empty()) {
    ctx.diag.Fail("no scan line follows the first line");
    return kStop;
  }
  for (const MeasuredRange& range : m.ranges)
    if (!range.values.empty()) return kOk;
  ctx.diag.Fail("the file holds no counts after its scan lines");
  return kStop;
}

}  // namespace

const FormatCodec& JadeMdiCodec() {
  static const FormatCodec codec = {.code = SourceFormat{73},
                                    .name = "Jade MDI.",
                                    .description = "Jade MDI text",
                                    .probe = ProbeMdi,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadMdi,
                                    .layout = "public description (Profex); no real file"};
  return codec;
}

}  // namespace talvor
