// Fit2D / Dioptas ".chi" files (the chiPLOT layout): four header lines, the
// title (Fit2D and Dioptas write the source image's name), the x-axis label,
// the y-axis label and "N [M]": N points of M curves (one when M is left
// out; a comma may separate them). Then N lines, each "x y1 ... yM",
// separated by blanks or commas. Each curve is a range along the listed x.
//
// The x label names the axis: 2-theta (degrees, or radians), Q (inverse
// angstrom or inverse nanometres) or d (angstrom or nanometres). Positions
// are kept in degrees, inverse angstrom and angstrom.
//
// Based on the public layout description in xylib (chiplot.cpp) and the
// chiPLOT format notes it quotes.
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

constexpr int64_t kMostCurves = 64;
constexpr double kDegreesPerRadian = 57.29577951308232;

struct ChiHeader {
  std::string_view title, x_label, y_label;
  int64_t points = 0;
  int64_t curves = 1;
};

// "N" or "N M" (or "N, M"): whole positive numbers.
bool ReadCounts(std::string_view line, ChiHeader& h) {
  std::vector<double> v;
  std::string_view rest;
  const std::size_t n = LeadingNumbers(line, v, &rest);
  if (!rest.empty() || n < 1 || n > 2) return false;
  for (double value : v)
    if (!(value >= 1 && value <= 1e12) || value != std::floor(value)) return false;
  h.points = static_cast<int64_t>(v[0]);
  h.curves = n == 2 ? static_cast<int64_t>(v[1]) : 1;
  return h.curves <= kMostCurves;
}

bool ReadHeaderLines(Lines& lines, ChiHeader& h) {
  std::string_view count_line;
  if (!lines.Next(h.title) || !lines.Next(h.x_label) || !lines.Next(h.y_label) || !lines.Next(count_line)) return false;
  return ReadCounts(count_line, h);
}

// What the x label says the positions are, and the factor that takes them
// to degrees, inverse angstrom or angstrom.
struct XAxis {
  AxisKind axis = AxisKind::kFromScanType;
  double factor = 1.0;
  const char* unit = "deg";
};

XAxis AxisOfLabel(std::string_view label) {
  const std::string upper = Upper(Trim(label));
  const bool nm = upper.find("NM") != std::string::npos;
  if (StartsWith(upper, "Q") || upper.find(" Q ") != std::string::npos || upper.find("(Q)") != std::string::npos)
    return {AxisKind::kQ, nm ? 0.1 : 1.0, "1/A"};
  if (StartsWith(upper, "D ") || StartsWith(upper, "D(") || StartsWith(upper, "D-SPACING") || upper == "D")
    return {AxisKind::kDSpacing, nm ? 10.0 : 1.0, "A"};
  const bool radians = upper.find("RAD") != std::string::npos;
  return {AxisKind::kFromScanType, radians ? kDegreesPerRadian : 1.0, "deg"};
}

ReadStatus ProbeChi(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head)) return err;
  if (LooksBinary(head)) return kNotThisFormat;
  Lines lines(head);
  ChiHeader h;
  if (!ReadHeaderLines(lines, h)) return kNotThisFormat;
  // The rows in the window hold x and a value per curve, one at least.
  std::string_view line;
  int rows = 0;
  while (rows < h.points && lines.Next(line)) {
    std::size_t n = 0;
    if (lines.at_end() && rows > 0) break;  // may be cut by the window
    if (!AllNumbers(line, &n) || static_cast<int64_t>(n) != h.curves + 1) return kNotThisFormat;
    ++rows;
  }
  return rows > 0 ? kOk : kNotThisFormat;
}

void AddHeaderItems(const ChiHeader& h, Measurement& m) {
  m.file_header.measurement_status = 1;
  SetFieldText(m.file_header.comment, Trim(h.title));
  AddItem(m.source_header, "title", h.title);
  AddItem(m.source_header, "x label", h.x_label);
  AddItem(m.source_header, "y label", h.y_label);
  AddItem(m.source_header, "points", std::to_string(h.points));
  AddItem(m.source_header, "curves", std::to_string(h.curves));
}

// The rows: x, then one value per curve. False, with the failure noted, at
// a row of another shape.
bool ReadRows(Lines& lines, const ChiHeader& h, std::vector<double>& x, std::vector<std::vector<double>>& y,
              ReadContext& ctx) {
  std::string_view line;
  std::vector<double> row;
  while (static_cast<int64_t>(x.size()) < h.points && lines.Next(line)) {
    if (Trim(line).empty()) continue;
    row.clear();
    std::string_view rest;
    LeadingNumbers(line, row, &rest);
    if (!rest.empty() || static_cast<int64_t>(row.size()) != h.curves + 1) {
      // A last row cut inside its numbers is no row.
      if (lines.at_end() && rest.empty() && static_cast<int64_t>(row.size()) < h.curves + 1) break;
      ctx.diag.Fail(CFormat("line %lld (\"%s\") is not %lld numbers", static_cast<long long>(lines.number()),
                            Shown(line).c_str(), static_cast<long long>(h.curves + 1)));
      return false;
    }
    x.push_back(row[0]);
    for (int64_t c = 0; c < h.curves; ++c)
      y[static_cast<std::size_t>(c)].push_back(row[static_cast<std::size_t>(c) + 1]);
  }
  return true;
}

ReadStatus ReadChi(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string text;
  if (ReadStatus status = LoadText(file, text, ctx); status != kOk) return status;
  Lines lines(text);
  ChiHeader h;
  if (!ReadHeaderLines(lines, h)) {
    ctx.diag.Fail("the fourth line does not give the number of points");
    return kStop;
  }
  AddHeaderItems(h, m);
  std::vector<double> x;
  std::vector<std::vector<double>> y(static_cast<std::size_t>(h.curves));
  if (!ReadRows(lines, h, x, y, ctx)) return kStop;
  if (x.empty()) {
    ctx.diag.Fail("the file holds no data rows after its four header lines");
    return kStop;
  }
  std::string_view after;
  while (lines.Next(after) && Trim(after).empty()) {
  }
  if (!Trim(after).empty())
    ctx.diag.Warn(
        CFormat("the lines after the %lld points the header gives are not read", static_cast<long long>(h.points)));
  const XAxis axis = AxisOfLabel(h.x_label);
  for (double& value : x) value *= axis.factor;
  for (int64_t c = 0; c < h.curves; ++c) {
    Scan scan;
    scan.axis = axis.axis;
    scan.x = x;
    scan.y = std::move(y[static_cast<std::size_t>(c)]);
    scan.declared = h.points;
    AddItem(scan.items, "x unit", axis.unit);
    AddScan(std::move(scan), m, ctx, h.curves > 1 ? CFormat("curve %lld", static_cast<long long>(c + 1)) : "");
  }
  return kOk;
}

}  // namespace

const FormatCodec& Fit2dChiCodec() {
  static const FormatCodec codec = {.code = SourceFormat{51},
                                    .name = "Fit2D chi.",
                                    .description = "Fit2D / Dioptas .chi",
                                    .probe = ProbeChi,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadChi,
                                    .layout = "xylib's chiPLOT description; a real file"};
  return codec;
}

}  // namespace talvor
