// FullProf ".dat" files in the free format (INSTRM = 0): comment lines
// (starting with '!', '#' or an apostrophe, or a "/* ... */" block), an
// optional "lambda" line, then the line "start step stop [comment]" and
// the counts in free format, point after point from start until stop is
// reached. A comment "Temp... = value" gives the temperature.
//
// Files of this layout open with a comment line here. One that opens with
// a "/* ... */" block is laid out as an XDD file and is read as one, one
// without any comment as a RIET7 file (the ILL D1A/D2B and PSI DMC layouts
// of the other INSTRM values are read by that reader too); the positions
// and counts are the same.
//
// Based on the public layout description in GSAS-II's FullProf importer
// (G2pwd_FP.py).
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/text/plain_text.h"

namespace talvor {
namespace {

using namespace plain_text;

// Comment lines may run long; the scan line comes after a few dozen at most.
constexpr int kMostLinesBeforeScanLine = 50;

bool IsComment(std::string_view line) {
  line = Trim(line);
  return StartsWith(line, "!") || StartsWith(line, "#") || StartsWith(line, "'");
}

// A comment line without its marks.
std::string_view CommentText(std::string_view line) {
  const std::size_t at = line.find_first_not_of("!#'/* ");
  return at == std::string_view::npos ? std::string_view() : Trim(line.substr(at));
}

struct FullProfLayout {
  std::vector<std::string_view> comments;
  double wavelength = 0;
  double start = 0, step = 0, stop = 0;
  int64_t points = 0;
  std::size_t numbers = 0;  // on the scan line
  std::string_view scan_text;
};

// "lambda 1.5406" (or "lambda = 1.5406"): the first number after the word.
bool LambdaLine(std::string_view line, double& wavelength) {
  const std::string upper = Upper(line);
  const std::size_t at = upper.find("LAMBDA");
  if (at == std::string::npos) return false;
  std::string rest(line.substr(at + 6));
  for (char& c : rest)
    if (c == '=' || c == ':') c = ' ';
  std::vector<double> v;
  return LeadingNumbers(rest, v) >= 1 && (wavelength = v[0]) > 0;
}

// Points from start to the first at or beyond stop.
int64_t PointsUpTo(double start, double step, double stop) {
  const double intervals = (stop - start) / step;
  if (!std::isfinite(intervals) || intervals > 1e12) return -1;
  return static_cast<int64_t>(std::ceil(intervals - 1e-6)) + 1;
}

bool ScanLine(std::string_view line, FullProfLayout& layout) {
  std::vector<double> v;
  layout.numbers = LeadingNumbers(line, v, &layout.scan_text);
  if (layout.numbers < 3 || !(v[1] > 0) || !(v[2] > v[0])) return false;
  layout.start = v[0];
  layout.step = v[1];
  layout.stop = v[2];
  layout.points = PointsUpTo(v[0], v[1], v[2]);
  return layout.points >= 4;
}

// Comments, then perhaps a lambda line, then the scan line; the line after
// it holds counts (a different number of them, which tells this layout
// from column text).
bool ReadLayout(Lines& lines, FullProfLayout& layout) {
  std::string_view line;
  bool in_block = false;
  for (int i = 0; i < kMostLinesBeforeScanLine && lines.Next(line); ++i) {
    if (Trim(line).empty()) continue;
    if (in_block || StartsWith(Trim(line), "/*")) {
      layout.comments.push_back(line);
      in_block = line.find("*/") == std::string_view::npos;
      continue;
    }
    if (IsComment(line)) {
      layout.comments.push_back(line);
      continue;
    }
    if (layout.comments.empty() || !IsComment(layout.comments.front())) return false;
    if (layout.wavelength == 0 && LambdaLine(line, layout.wavelength)) continue;
    if (!ScanLine(line, layout)) return false;
    std::string_view next;
    while (lines.Peek(next) && Trim(next).empty()) lines.Next(next);
    std::size_t count = 0;
    return lines.at_end() || (AllNumbers(next, &count) && count != layout.numbers);
  }
  return false;
}

ReadStatus ProbeFullProf(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head)) return err;
  if (LooksBinary(head)) return kNotThisFormat;
  Lines lines(head);
  FullProfLayout layout;
  return ReadLayout(lines, layout) ? kOk : kNotThisFormat;
}

void FillHeader(const FullProfLayout& layout, Measurement& m, Scan& scan) {
  m.file_header.measurement_status = 1;
  std::string comment;
  for (std::string_view line : layout.comments) {
    AddItem(m.source_header, "comment", line);
    std::string_view text = Trim(line);
    const std::size_t equals = text.find('=');
    double value = 0;
    if (equals != std::string_view::npos && Upper(text.substr(0, equals)).find("TEMP") != std::string::npos &&
        Number(Trim(text.substr(equals + 1)), value))
      scan.header.temperature = ToFloat(value);
    if (comment.empty()) comment = CommentText(text);
  }
  SetFieldText(m.file_header.comment, comment);
  if (layout.wavelength > 0) {
    m.file_header.alpha1_wavelength = layout.wavelength;
    AddItem(m.source_header, "lambda", CFormat("%.10g", layout.wavelength), "A");
  }
  AddItem(scan.items, "start", CFormat("%.10g", layout.start), "deg");
  AddItem(scan.items, "step", CFormat("%.10g", layout.step), "deg");
  AddItem(scan.items, "stop", CFormat("%.10g", layout.stop), "deg");
  if (!layout.scan_text.empty()) AddItem(scan.items, "text", layout.scan_text);
  scan.header.two_theta_start = layout.start;
  scan.header.step_size = layout.step;
  scan.header.selected_wavelength = layout.wavelength;
}

ReadStatus ReadFullProf(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string text;
  if (ReadStatus status = LoadText(file, text, ctx); status != kOk) return status;
  Lines lines(text);
  FullProfLayout layout;
  if (!ReadLayout(lines, layout)) {
    ctx.diag.Fail("no start, step and stop line follows the comments");
    return kStop;
  }
  Scan scan;
  FillHeader(layout, m, scan);
  std::string_view stop;
  const int64_t seen = NumberBlock(lines, scan.y, stop, layout.points);
  if (scan.y.empty()) {
    ctx.diag.Fail("the file holds no counts after its start, step and stop line");
    return kStop;
  }
  if (seen > layout.points || !stop.empty())
    ctx.diag.Warn(
        CFormat("what follows the %lld counts from start to stop is not read", static_cast<long long>(layout.points)));
  scan.declared = layout.points;
  AddScan(std::move(scan), m, ctx);
  return kOk;
}

}  // namespace

const FormatCodec& FullProfDatCodec() {
  static const FormatCodec codec = {.code = SourceFormat{56},
                                    .name = "FullProf.",
                                    .description = "FullProf .dat (free format)",
                                    .probe = ProbeFullProf,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadFullProf,
                                    .layout = "public description (GSAS-II); no real file"};
  return codec;
}

}  // namespace talvor
