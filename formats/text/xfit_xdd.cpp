// XFIT / Koalariet / FOURYA XDD files: a C-style comment ("/* ... */", over
// one or more lines), then the line "start step end", then the counts in
// free format, as many as start, step and end describe.
//
// A file without the comment is laid out as a plain RIET7 file and is read
// by that reader, with the same positions and counts.
//
// Based on the public layout description in xylib (xfit_xdd.cpp).
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/text/plain_text.h"

namespace talvor {
namespace {

using namespace plain_text;

struct XddLayout {
  std::string comment;
  double start = 0, step = 0, end = 0;
  int64_t points = 0;
  std::vector<double> extra;  // numbers after the end on its line
};

// The comments at the start of text (taken off it). False when text does
// not open with one, or one is not closed.
bool TakeComments(std::string_view& text, std::string& comments) {
  bool any = false;
  for (;;) {
    std::size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos || text.substr(at, 2) != "/*") return any;
    const std::size_t close = text.find("*/", at + 2);
    if (close == std::string_view::npos) return false;
    if (!comments.empty()) comments += ' ';
    comments += Trim(text.substr(at + 2, close - at - 2));
    text.remove_prefix(close + 2);
    any = true;
  }
}

// The comment and the start-step-end line after it.
bool ReadLayout(std::string_view& text, XddLayout& layout) {
  if (!TakeComments(text, layout.comment)) return false;
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line) && Trim(line).empty()) {
  }
  std::vector<double> v;
  std::string_view rest;
  if (LeadingNumbers(line, v, &rest) < 3 || !rest.empty()) return false;
  layout.points = PointsOf(v[0], v[1], v[2], 1);
  if (layout.points < 1) return false;
  layout.start = v[0];
  layout.step = v[1];
  layout.end = v[2];
  layout.extra.assign(v.begin() + 3, v.end());
  text = lines.rest();
  return true;
}

ReadStatus ProbeXdd(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head)) return err;
  if (LooksBinary(head)) return kNotThisFormat;
  std::string_view text = head;
  XddLayout layout;
  if (!ReadLayout(text, layout)) return kNotThisFormat;
  // What follows in the window is counts.
  Lines lines(text);
  std::vector<double> counts;
  std::string_view stop;
  NumberBlock(lines, counts, stop, 0);
  return stop.empty() ? kOk : kNotThisFormat;
}

ReadStatus ReadXdd(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string whole;
  if (ReadStatus status = LoadText(file, whole, ctx); status != kOk) return status;
  std::string_view text = whole;
  XddLayout layout;
  if (!ReadLayout(text, layout)) {
    ctx.diag.Fail("no start, step and end line follows the comment");
    return kStop;
  }
  m.file_header.measurement_status = 1;
  SetFieldText(m.file_header.comment, layout.comment);
  AddItem(m.source_header, "comment", layout.comment);
  Scan scan;
  AddItem(scan.items, "start", CFormat("%.10g", layout.start), "deg");
  AddItem(scan.items, "step", CFormat("%.10g", layout.step), "deg");
  AddItem(scan.items, "end", CFormat("%.10g", layout.end), "deg");
  for (std::size_t i = 0; i < layout.extra.size(); ++i)
    AddItem(scan.items, CFormat("value %zu", i + 4), CFormat("%.10g", layout.extra[i]));
  Lines lines(text);
  std::string_view stop;
  const int64_t seen = NumberBlock(lines, scan.y, stop, layout.points);
  if (!stop.empty()) {
    ctx.diag.Fail(CFormat("line %lld (\"%s\") is not counts", static_cast<long long>(LineNumberAt(whole, stop.data())),
                          Shown(stop).c_str()));
    return kStop;
  }
  if (scan.y.empty()) {
    ctx.diag.Fail("the file holds no counts after its start, step and end line");
    return kStop;
  }
  if (seen > layout.points)
    ctx.diag.Warn(CFormat("%lld values after the %lld that start, step and end describe are not read",
                          static_cast<long long>(seen - layout.points), static_cast<long long>(layout.points)));
  scan.header.two_theta_start = layout.start;
  scan.header.step_size = layout.step;
  scan.declared = layout.points;
  AddScan(std::move(scan), m, ctx);
  return kOk;
}

}  // namespace

const FormatCodec& XfitXddCodec() {
  static const FormatCodec codec = {.code = SourceFormat{55},
                                    .name = "XFIT XDD.",
                                    .description = "XFIT / Koalariet XDD",
                                    .probe = ProbeXdd,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadXdd,
                                    .layout = "public description (xylib); no real file"};
  return codec;
}

}  // namespace talvor
