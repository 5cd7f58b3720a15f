// DBWS step-scan data files (the DBWS Rietveld program's input, as our own
// DBWS export writes them): a first line of start, step and end (then the
// title, and the start again), then the counts in 8-character slots, eight
// to a line, each line followed at column 65 by the 2-theta of its last
// point:
//
//     5.000   0.020   5.440 quartz                                5.000
//       101     102     103     104     105     106     107     108   5.140
//
// The angle column tells this layout from a RIET7 file of eight counts to a
// line; the reader checks each line's angle against start and step.
//
// Based on the DBWS data layout as the program's description gives it
// (intensities 8(F7.0,1X) with the angle after them).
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

constexpr std::size_t kSlot = 8;
constexpr std::size_t kSlots = 8;
constexpr std::size_t kAngleColumn = kSlot * kSlots;  // 0-based: column 65

struct DbwsLayout {
  double start = 0, step = 0, end = 0;
  int64_t points = 0;
  std::string_view title;
};

bool ReadFirstLine(std::string_view line, DbwsLayout& layout) {
  std::vector<double> v;
  std::string_view rest;
  if (LeadingNumbers(line, v, &rest) < 3 || !(v[1] > 0) || !(v[2] >= v[0])) return false;
  layout.points = PointsOf(v[0], v[1], v[2], 1);
  if (layout.points < 1) return false;
  layout.start = v[0];
  layout.step = v[1];
  layout.end = v[2];
  // The title, without the start printed again after it.
  const std::size_t last = rest.find_last_of(" \t");
  double again = 0;
  if (last != std::string_view::npos && Number(rest.substr(last + 1), again) && again == v[0])
    rest = rest.substr(0, last);
  else if (Number(rest, again) && again == v[0])
    rest = std::string_view();
  layout.title = Trim(rest);
  return true;
}

// The counts of a data line (its slots up to the first blank one) and the
// angle after them; false when a slot or the angle is not a number.
bool ReadDataLine(std::string_view line, std::vector<double>& counts, double& angle, bool& has_angle) {
  // A slot's number ends at its seventh character: a line cut short holds
  // whole slots only up to where it ends.
  for (std::size_t i = 0; i < kSlots && i * kSlot + kSlot - 1 <= line.size(); ++i) {
    std::string_view slot = Trim(line.substr(i * kSlot, kSlot));
    if (slot.empty()) break;
    double value = 0;
    if (!Number(slot, value)) return false;
    counts.push_back(value);
  }
  std::string_view tail = line.size() > kAngleColumn ? Trim(line.substr(kAngleColumn)) : std::string_view();
  has_angle = !tail.empty();
  return !has_angle || Number(tail, angle);
}

double AngleTolerance(double step) { return std::fabs(step) * 0.01 + 0.0006; }

ReadStatus ProbeDbws(SourceFile& file, ReadContext&) {
  std::string head;
  if (int err = ReadHead(file, head, 4096)) return err;
  if (LooksBinary(head)) return kNotThisFormat;
  Lines lines(head);
  std::string_view line;
  DbwsLayout layout;
  if (!lines.Next(line) || !ReadFirstLine(line, layout) || !lines.Next(line)) return kNotThisFormat;
  std::vector<double> counts;
  double angle = 0;
  bool has_angle = false;
  if (!ReadDataLine(line, counts, angle, has_angle) || !has_angle || counts.empty()) return kNotThisFormat;
  // The angle of the line's last point lies in the scan (the reader checks
  // it against start and step).
  const double slack = AngleTolerance(layout.step);
  return angle >= layout.start - slack && angle <= layout.end + slack ? kOk : kNotThisFormat;
}

ReadStatus ReadDbws(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::string text;
  if (ReadStatus status = LoadText(file, text, ctx); status != kOk) return status;
  Lines lines(text);
  std::string_view line;
  DbwsLayout layout;
  if (!lines.Next(line) || !ReadFirstLine(line, layout)) {
    ctx.diag.Fail("the first line does not give the start, step and end");
    return kStop;
  }
  m.file_header.measurement_status = 1;
  SetFieldText(m.file_header.sample_name, layout.title);
  AddItem(m.source_header, "title", layout.title);
  Scan scan;
  AddItem(scan.items, "start", CFormat("%.10g", layout.start), "deg");
  AddItem(scan.items, "step", CFormat("%.10g", layout.step), "deg");
  AddItem(scan.items, "end", CFormat("%.10g", layout.end), "deg");
  bool angle_differs = false;
  while (lines.Next(line) && static_cast<int64_t>(scan.y.size()) < layout.points) {
    if (Trim(line).empty()) continue;
    double angle = 0;
    bool has_angle = false;
    if (!ReadDataLine(line, scan.y, angle, has_angle)) {
      ctx.diag.Fail(CFormat("line %lld (\"%s\") is not a line of counts", static_cast<long long>(lines.number()),
                            Shown(line).c_str()));
      return kStop;
    }
    const double expected = layout.start + layout.step * static_cast<double>(scan.y.size() - 1);
    if (has_angle && std::fabs(angle - expected) > AngleTolerance(layout.step)) angle_differs = true;
  }
  if (angle_differs)
    ctx.diag.Warn("the angles after the counts do not all match start and step; start and step are kept");
  if (scan.y.empty()) {
    ctx.diag.Fail("the file holds no counts after its first line");
    return kStop;
  }
  if (static_cast<int64_t>(scan.y.size()) > layout.points) scan.y.resize(static_cast<std::size_t>(layout.points));
  scan.header.two_theta_start = layout.start;
  scan.header.step_size = layout.step;
  scan.declared = layout.points;
  AddScan(std::move(scan), m, ctx);
  return kOk;
}

}  // namespace

const FormatCodec& DbwsDataCodec() {
  static const FormatCodec codec = {.code = SourceFormat{57},
                                    .name = "DBWS.",
                                    .description = "DBWS data",
                                    .probe = ProbeDbws,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadDbws,
                                    .layout = "as our DBWS export writes it; no real file"};
  return codec;
}

}  // namespace talvor
