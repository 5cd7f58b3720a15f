// Seifert (FPM, Rayflex) ".val" value files: one value to a line.
//
//   FilePar        line 1, the signature
//   quartz         line 2, the measurement's name
//                  line 4 the mode, line 7 the wavelength's name, line 11
//                  the number of scans; the other lines are not described
//   BerPar1        a scan's parameter block, "BerPar" and its number; from
//                  there, line +2 start, +3 end, +4 step, +5 the preset's
//                  kind ("T": a counting time), +6 the preset (the time per
//                  step with "T"), +8 the number of points
//   8992           line +13 on: the counts, one to a line
//   BerPar2        the next scan
//
// Lines the layout does not describe are kept as they stand.
//
// Based on the public layout description in Profex's Seifert VAL importer
// (libXrdIO/import/seifertvalimport.cpp); no real file.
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

constexpr std::string_view kSignature = "FilePar";
constexpr std::string_view kBlockMark = "BerPar";
// Lines of a scan's parameter block after its BerPar line.
constexpr int kBlockLines = 12;
// The header describes eleven lines; beyond this many no BerPar is coming.
constexpr int kMostHeaderLines = 256;

// "BerPar" followed by digits, the whole line.
bool IsBlockMark(std::string_view line) {
  line = Trim(line);
  if (!StartsWith(line, kBlockMark) || line.size() == kBlockMark.size()) return false;
  for (char c : line.substr(kBlockMark.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

// The header lines 2 to the first BerPar line as items; false, with the
// failure noted, when there is no BerPar line.
bool ReadHeader(Lines& lines, Measurement& m, ReadContext& ctx) {
  std::string_view line;
  if (!lines.Next(line) || !StartsWith(line, kSignature)) {
    ctx.diag.Fail("the first line is not \"FilePar\"");
    return false;
  }
  while (lines.Peek(line) && !IsBlockMark(line)) {
    lines.Next(line);
    const int64_t n = lines.number();
    if (n > kMostHeaderLines) break;
    if (Trim(line).empty()) continue;
    AddItem(m.source_header,
            n == 2 ? "name" : n == 4 ? "mode" : n == 7 ? "wavelength" : n == 11 ? "scans" : CFormat("line %lld", static_cast<long long>(n)),
            line);
  }
  if (!lines.Peek(line)) {
    ctx.diag.Fail("the file ends before its first BerPar line (a scan's parameters)");
    return false;
  }
  if (!IsBlockMark(line)) {
    ctx.diag.Fail(CFormat("no BerPar line (a scan's parameters) within the first %d lines", kMostHeaderLines));
    return false;
  }
  RawFileHeader& h = m.file_header;
  h.measurement_status = 1;
  for (const SourceHeaderItem& item : m.source_header) {
    if (item.key == "name") SetFieldText(h.sample_name, item.value);
    if (item.key == "wavelength" && FindAnode(item.value)) SetFieldText(h.anode_material, item.value);
  }
  return true;
}

struct ValBlock {
  std::string mark;  // "BerPar1"
  int64_t mark_line = 0;
  std::vector<std::string_view> lines;  // the kBlockLines after the mark
  double start = 0, end = 0, step = 0;
  int64_t points = 0;
};

// The numbers of the block; false, with the failure noted, where one is
// not what the layout has there.
bool ParseBlock(ValBlock& b, ReadContext& ctx) {
  auto fail = [&](int offset, const char* what) {
    ctx.diag.Fail(CFormat("%s: line %lld (\"%s\") is not %s", b.mark.c_str(),
                          static_cast<long long>(b.mark_line + offset), Shown(b.lines[offset - 1]).c_str(), what));
    return false;
  };
  double points = 0;
  if (!Number(Trim(b.lines[1]), b.start)) return fail(2, "the start angle");
  if (!Number(Trim(b.lines[2]), b.end)) return fail(3, "the end angle");
  if (!Number(Trim(b.lines[3]), b.step) || b.step == 0) return fail(4, "a step other than zero");
  if (!Number(Trim(b.lines[7]), points) || !(points >= 0 && points < 1e12) || points != std::floor(points))
    return fail(8, "a number of points");
  b.points = static_cast<int64_t>(points);
  // The step is a size: the scan runs from start to end.
  if ((b.end - b.start) * b.step < 0) b.step = -b.step;
  return true;
}

void FillScan(const ValBlock& b, Scan& scan, ReadContext& ctx) {
  const bool timed = Trim(b.lines[4]) == "T";
  static constexpr const char* kNames[kBlockLines] = {"",      "start", "end", "step", "preset kind", "preset",
                                                       "",      "points", "",   "",     "",            ""};
  AddItem(scan.items, "block", b.mark);
  for (int i = 0; i < kBlockLines; ++i) {
    const std::string key = i == 5 && timed ? "time per step" : *kNames[i] ? kNames[i] : CFormat("line +%d", i + 1);
    AddItem(scan.items, key, b.lines[i], i >= 1 && i <= 3 ? "deg" : i == 5 && timed ? "s" : "");
  }
  scan.header.two_theta_start = b.start;
  scan.header.step_size = b.step;
  scan.declared = b.points;
  double time = 0;
  if (timed && Number(Trim(b.lines[5]), time) && time > 0) scan.header.step_time = ToFloat(time);
  if (PointsOf(b.start, b.step, b.end, 1) != b.points)
    ctx.diag.Warn(b.mark + CFormat(": start, end and step do not span its %lld points; the positions follow start "
                                   "and step",
                                   static_cast<long long>(b.points)));
}

// The counts after the block, one to a line, up to the next BerPar line;
// lines after the counts are named in a warning. False, with the failure
// noted, at a line among the counts that is none.
bool ReadCounts(Lines& lines, const ValBlock& b, Scan& scan, ReadContext& ctx) {
  std::string_view line;
  int64_t after = 0, first_after = 0;
  while (lines.Peek(line) && !IsBlockMark(line)) {
    lines.Next(line);
    double value = 0;
    if (static_cast<int64_t>(scan.y.size()) < b.points) {
      if (!Number(Trim(line), value)) {
        ctx.diag.Fail(CFormat("%s: line %lld (\"%s\") is not a count", b.mark.c_str(),
                              static_cast<long long>(lines.number()), Shown(line).c_str()));
        return false;
      }
      scan.y.push_back(value);
    } else if (!Trim(line).empty() && after++ == 0) {
      first_after = lines.number();
    }
  }
  scan.next_scan_follows = lines.Peek(line);
  if (after > 0)
    ctx.diag.Warn(b.mark + CFormat(": %lld lines after its %lld counts are not read (the first is line %lld)",
                                   static_cast<long long>(after), static_cast<long long>(b.points),
                                   static_cast<long long>(first_after)));
  return true;
}

// One scan from its BerPar line on. False when there is none left, or with
// the failure noted (failed) when the block is damaged.
bool ReadScan(Lines& lines, Measurement& m, bool& failed, ReadContext& ctx) {
  std::string_view line;
  if (!lines.Next(line)) return false;
  ValBlock b;
  b.mark = std::string(Trim(line));
  b.mark_line = lines.number();
  while (static_cast<int>(b.lines.size()) < kBlockLines && lines.Peek(line) && !IsBlockMark(line)) {
    lines.Next(line);
    b.lines.push_back(line);
  }
  if (static_cast<int>(b.lines.size()) < kBlockLines) {
    const std::string what = b.mark + CFormat(" (line %lld) holds %zu of its %d parameter lines",
                                             static_cast<long long>(b.mark_line), b.lines.size(), kBlockLines);
    failed = m.ranges.empty() || !lines.at_end();
    if (failed) ctx.diag.Fail(what);
    else ctx.diag.Warn("the file ends inside a scan's parameters: " + what + "; that scan is not read");
    return false;
  }
  Scan scan;
  if (!ParseBlock(b, ctx) || (FillScan(b, scan, ctx), !ReadCounts(lines, b, scan, ctx))) {
    failed = true;
    return false;
  }
  AddScan(std::move(scan), m, ctx, b.mark);
  return true;
}

ReadStatus ProbeVal(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head, 1024)) return err;
  return StartsWith(head, kSignature) && !LooksBinary(head) ? kOk : kNotThisFormat;
}

ReadStatus ReadVal(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string text;
  if (ReadStatus status = LoadText(file, text, ctx); status != kOk) return status;
  Lines lines(text);
  if (!ReadHeader(lines, m, ctx)) return kStop;
  bool failed = false;
  while (ReadScan(lines, m, failed, ctx)) {
  }
  if (failed) return kStop;
  double scans = 0;
  for (const SourceHeaderItem& item : m.source_header)
    if (item.key == "scans" && Number(item.value, scans) && scans > static_cast<double>(m.ranges.size()))
      ctx.diag.Warn(CFormat("the file holds %zu of the %g scans line 11 gives", m.ranges.size(), scans));
  for (const MeasuredRange& range : m.ranges)
    if (!range.values.empty()) return kOk;
  ctx.diag.Fail("the file holds no counts after its BerPar lines");
  return kStop;
}

}  // namespace

const FormatCodec& SeifertValCodec() {
  static const FormatCodec codec = {.code = SourceFormat{74},
                                    .name = "Seifert VAL.",
                                    .description = "Seifert VAL",
                                    .probe = ProbeVal,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadVal,
                                    .layout = "public description (Profex); no real file"};
  return codec;
}

}  // namespace talvor
