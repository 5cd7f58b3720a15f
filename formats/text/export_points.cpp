/*
 * Shared helpers for the text exporters. Points are read through PointPosition and PointIntensity:
 * positions come from the listed array or from start plus i steps, and intensities from the
 * precise doubles or the float values. StepScanWritable checks a range in order (finite numbers,
 * then a 2-theta axis, then an even start/step frame) and leaves its reason in ctx.refusal on the
 * first failure. StartStepEndLine and WriteIntensityLines then write into the output's room. The
 * Note helpers append lines to ctx.console about header fields, source headers and uncertainties a
 * format drops, and the last helpers turn raw header fields into cleaned text and ISO dates.
 */
#include "formats/text/export_points.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/cformat.h"
#include "core/scanned_axis.h"
#include "formats/common/export_helpers.h"
#include "formats/common/range_positions.h"

namespace talvor {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The formats that can hold a range along this axis, for refusals.
const char* FormatsHolding(AxisKind axis) {
  switch (axis) {
    case AxisKind::kOmega: case AxisKind::kChi: case AxisKind::kPhi:
    case AxisKind::kX: case AxisKind::kY: case AxisKind::kZ:
      return "XRDML holds it";
    case AxisKind::kTimeOfFlight: case AxisKind::kDSpacing: case AxisKind::kQ:
      return "powder CIF holds it";
    // The auxiliary axes and any axis not named above get the column-format hint.
    default:
      return "a column format (XY, XYE) holds it";
  }
}

}  // namespace

AxisKind RangeAxis(const ExportRange& range) {
  if (range.axis != AxisKind::kFromScanType) return range.axis;
  // With no axis given, the axis is found by comparing the member pointer of the scanned axis's
  // start field; any start field not matched below counts as 2-theta.
  const double RawRangeHeader::*start = ScannedAxisOf(range.header).start;
  if (start == &RawRangeHeader::theta_start) return AxisKind::kOmega;
  if (start == &RawRangeHeader::chi_start) return AxisKind::kChi;
  if (start == &RawRangeHeader::phi_start) return AxisKind::kPhi;
  if (start == &RawRangeHeader::x_start) return AxisKind::kX;
  if (start == &RawRangeHeader::y_start) return AxisKind::kY;
  if (start == &RawRangeHeader::z_start) return AxisKind::kZ;
  return AxisKind::kTwoTheta;
}

// Any kind not listed, kFromScanType included, is named "2-theta".
const char* AxisWords(AxisKind axis) {
  switch (axis) {
    case AxisKind::kOmega: return "omega";
    case AxisKind::kChi: return "chi";
    case AxisKind::kPhi: return "phi";
    case AxisKind::kX: return "x";
    case AxisKind::kY: return "y";
    case AxisKind::kZ: return "z";
    case AxisKind::kAux1: return "auxiliary axis 1";
    case AxisKind::kAux2: return "auxiliary axis 2";
    case AxisKind::kAux3: return "auxiliary axis 3";
    case AxisKind::kTimeOfFlight: return "time of flight";
    case AxisKind::kDSpacing: return "d-spacing";
    case AxisKind::kQ: return "Q";
    default: return "2-theta";
  }
}

// No values array, or a negative point_count, gives 0 points, and every loop in this file is
// bounded by this count.
int32_t PointCount(const ExportRange& range) { return range.values ? std::max(range.point_count, 0) : 0; }

// Start 10, step 0.02 and i = 5 give 10.1; i is not checked against the count.
double PointPosition(const ExportRange& range, int32_t i) {
  if (range.positions) return range.positions[i];
  return ScannedStart(range.header) + static_cast<double>(i) * range.header.step_size;
}

double PointIntensity(const ExportRange& range, int32_t i) {
  return range.precise_values ? range.precise_values[i] : static_cast<double>(range.values[i]);
}

void Note(ExportContext& ctx, const char* format, const std::string& text) {
  ctx.console += std::string(format) + ": " + text + "\n";
}

bool FiniteValues(const ExportRange& range, const char* format, ExportContext& ctx) {
  const int32_t n = PointCount(range);
  for (int32_t i = 0; i < n; ++i) {
    // Listed positions are checked here; computed ones are not, since FrameEvenly checks their
    // start.
    if (std::isfinite(PointIntensity(range, i)) && (!range.positions || std::isfinite(range.positions[i])))
      continue;
    // The message counts points from 1, so index 0 is reported as point 1.
    ctx.refusal = CFormat("cannot write %s: point %d holds no finite number", format, i + 1);
    return false;
  }
  return true;
}

bool RequireTwoTheta(const ExportRange& range, const char* format, ExportContext& ctx) {
  const AxisKind axis = RangeAxis(range);
  if (axis == AxisKind::kTwoTheta) return true;
  ctx.refusal = CFormat("cannot write %s: the range runs along %s and the format holds 2-theta patterns only; %s",
                        format, AxisWords(axis), FormatsHolding(axis));
  return false;
}

namespace {

// Needs listed positions and at least one point, as FrameEvenly ensures. The step comes from the
// end points, so 50 positions from 10 to 10.98 give 0.98 / 49 = 0.02; a single point falls back to
// the header's step.
bool FrameListed(const ExportRange& range, const char* format, EvenFrame& frame, ExportContext& ctx) {
  const int32_t n = PointCount(range);
  frame.start = range.positions[0];
  frame.step = n > 1 ? (range.positions[n - 1] - frame.start) / static_cast<double>(n - 1) : range.header.step_size;
  if (!UsableStep(frame.step)) {
    ctx.refusal = UnusableStepText(format, frame.step);
    return false;
  }
  double largest = 0.0;
  // EvenWithinStep reports the largest distance of a listed position from start plus i steps; a
  // nonzero one is only noted, not refused.
  if (!EvenWithinStep(range, frame.start, frame.step, format, largest, ctx)) return false;
  if (largest > 0.0)
    Note(ctx, format, "listed positions written as start " + CoordinateText(frame.start) + " and step " +
                          CoordinateText(frame.step) + "; they differ from it by at most " + CoordinateText(largest));
  return true;
}

}  // namespace

bool FrameEvenly(const ExportRange& range, const char* format, EvenFrame& frame, ExportContext& ctx) {
  const int32_t n = PointCount(range);
  if (range.positions && n > 0) {
    if (!FrameListed(range, format, frame, ctx)) return false;
  } else {
    frame.start = ScannedStart(range.header);
    frame.step = range.header.step_size;
    if (!UsableStep(frame.step)) {
      ctx.refusal = UnusableStepText(format, frame.step);
      return false;
    }
  }
  // Checked after either branch, so a listed or a header start that is NaN or infinite is refused
  // alike.
  if (!std::isfinite(frame.start)) {
    ctx.refusal = UnusableStartText(format);
    return false;
  }
  // With no points, end equals start rather than lying a step before it.
  frame.end = frame.start + static_cast<double>(std::max(n - 1, 0)) * frame.step;
  return true;
}

bool StepScanWritable(const ExportRange& range, const char* format, EvenFrame& frame, ExportContext& ctx) {
  // Short-circuit order decides which refusal the user sees: only the first failing check writes
  // ctx.refusal.
  return FiniteValues(range, format, ctx) && RequireTwoTheta(range, format, ctx) &&
         FrameEvenly(range, format, frame, ctx);
}

namespace {

// Appends text right-aligned in width characters, at least one space before it.
char* RightAligned(char* dst, const char* text, std::size_t n, int width) {
  // Width 10 and "5.12" (n = 4) give 6 spaces; a 9-character text gets 1 space, and a longer one
  // still 1, so the field then grows past width.
  std::size_t pad = n + 1 < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - n : 1;
  std::memset(dst, ' ', pad);
  std::memcpy(dst + pad, text, n);
  return dst + pad + n;
}

}  // namespace

std::string StartStepEndLine(const EvenFrame& frame, const std::string& after) {
  // Each number's text is given up to 400 characters, plus up to 10 of padding, for each of the
  // three fields.
  char line[3 * 420];
  char* end = line;
  for (double v : {frame.start, frame.step, frame.end}) {
    char number[400];
    const char* number_end = CoordinateChars(number, v);
    end = RightAligned(end, number, static_cast<std::size_t>(number_end - number), 10);
  }
  std::string text(line, end);
  if (!after.empty()) text += "  " + after;
  return text + "\r\n";
}

void WriteIntensityLines(OutputFile& out, const ExportRange& range, int per_line, int width) {
  const int32_t n = PointCount(range);
  // Room per line: each number's text and its padding, plus CR LF.
  const std::size_t room = static_cast<std::size_t>(per_line) * (400 + static_cast<std::size_t>(width)) + 2;
  for (int32_t first = 0; first < n; first += per_line) {
    char* chars = out.Room(room);
    // When the output gives no room, the remaining lines are left unwritten.
    if (!chars) return;
    char* end = chars;
    for (int32_t i = first; i < std::min(n, first + per_line); ++i) {
      char number[400];
      const char* number_end = IntensityChars(number, range, i);
      end = RightAligned(end, number, static_cast<std::size_t>(number_end - number), width);
    }
    *end++ = '\r';
    *end++ = '\n';
    out.Advance(end);
  }
}

// parts is a mask of the header parts the format cannot keep; an item is named only if its bit is
// set and the record actually holds a value for it.
void NoteUnkeptHeader(const ExportSource& doc, unsigned parts, const char* format, ExportContext& ctx) {
  const RawFileHeader& h = doc.file_header;
  const RawRangeHeader& r = doc.range_header();
  // The selected wavelength wins when positive, otherwise alpha1 stands for the wavelength.
  const double lambda = r.selected_wavelength > 0 ? r.selected_wavelength : h.alpha1_wavelength;
  const struct {
    HeaderPart part;
    bool held;
    const char* words;
  } items[] = {
      {kSampleName, !FieldLine(h.sample_name).empty(), "the sample name"},
      {kComment, !FieldLine(h.comment).empty(), "the comment"},
      {kWavelength, std::isfinite(lambda) && lambda > 0, "the wavelength"},
      {kCountingTime, std::isfinite(r.step_time) && r.step_time > 0, "the counting time"},
      {kMeasureDate, !IsoDateTime(h).empty(), "the date"},
  };
  std::vector<const char*> unkept;
  for (const auto& item : items)
    if ((parts & item.part) && item.held) unkept.push_back(item.words);
  if (unkept.empty()) return;
  std::string list = unkept.front();
  // Three items join as "the sample name, the comment and the date".
  for (std::size_t k = 1; k < unkept.size(); ++k) list += std::string(k + 1 < unkept.size() ? ", " : " and ") + unkept[k];
  Note(ctx, format, "the format has no place for " + list + "; not written");
}

void NoteSourceHeader(const ExportSource& doc, const char* format, ExportContext& ctx) {
  // Items are summed over the document's header and every range's header, and the note is written
  // only when the total is above zero.
  std::size_t items = doc.source_header ? doc.source_header->size() : 0;
  for (const ExportRange& range : doc.ranges) items += range.source_header ? range.source_header->size() : 0;
  if (items > 0)
    Note(ctx, format, CFormat("the source's own header (%s items) is written only as far as the record's fields hold it",
                              GroupDigits(static_cast<int64_t>(items)).c_str()));
}

void NoteDroppedUncertainties(const ExportRange& range, const char* format, ExportContext& ctx) {
  if (range.esd && PointCount(range) > 0)
    Note(ctx, format, CFormat("the format keeps no uncertainties; the %s given with the intensities are not written",
                              GroupDigits(PointCount(range)).c_str()));
}

char* CoordinateChars(char* dst, double value) {
  // Twelve fixed decimals, then trailing zeros and a bare point are cut: 10.500000000000 becomes
  // "10.5" and 2.000000000000 becomes "2"; a text without a point keeps its zeros.
  char* end = FixedChars(dst, value, 12);
  if (std::memchr(dst, '.', static_cast<std::size_t>(end - dst))) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  // A tiny negative that rounds to "-0.000000000000" trims to "-0" and is written as "0".
  if (end - dst == 2 && dst[0] == '-' && dst[1] == '0') {
    dst[0] = '0';
    end = dst + 1;
  }
  return end;
}

std::string CoordinateText(double value) {
  char buf[400];
  return std::string(buf, CoordinateChars(buf, value));
}

char* IntensityChars(char* dst, const ExportRange& range, int32_t i) {
  // Shortest text of the double when precise values exist, otherwise of the float.
  if (range.precise_values) return ShortestDoubleChars(dst, range.precise_values[i]);
  return ShortestChars(dst, range.values[i]);
}

std::string IsoDateTime(const RawFileHeader& h) {
  const char* d = h.measure_date;  // "mm/dd/yy"
  const char* t = h.measure_time;  // "hh:mm:ss"
  for (int k : {0, 1, 3, 4, 6, 7})
    if (!IsDigit(d[k])) return {};
  // Month or day "00" gives no date at all; other values pass unchecked.
  if (d[2] != '/' || d[5] != '/' || (d[0] == '0' && d[1] == '0') || (d[3] == '0' && d[4] == '0')) return {};
  // Two-digit years 00-59 become 20yy and 60-99 become 19yy, so "03/15/98" gives "1998-03-15".
  std::string text = std::string(d[6] < '6' ? "20" : "19") + d[6] + d[7] + "-" + d[0] + d[1] + "-" + d[3] + d[4];
  // "hh:mm:ss", or "hh:mm" (some formats keep no seconds).
  bool minutes = t[2] == ':' && IsDigit(t[0]) && IsDigit(t[1]) && IsDigit(t[3]) && IsDigit(t[4]);
  bool seconds = minutes && t[5] == ':' && IsDigit(t[6]) && IsDigit(t[7]);
  if (seconds) return text + "T" + std::string(t, 8);
  // A time without valid minutes becomes midnight.
  return text + "T" + (minutes ? std::string(t, 5) + ":00" : std::string("00:00:00"));
}

// Either scan_mode 1 or the UDF continuous code counts as a continuous scan.
bool ContinuousScan(const RawRangeHeader& r) { return r.scan_mode == 1 || r.scan_mode == kUdfContinuousMode; }

std::string KnownLine(const char* field, std::size_t width) {
  std::string text = FieldLine(field, width);
  // Only a field reading exactly "Unknown" after cleaning turns empty.
  return text == "Unknown" ? std::string() : text;
}

std::string FieldLine(const char* field, std::size_t width) {
  std::string text(FieldText(field, width));
  // Control bytes and DEL become spaces; bytes from 128 up are kept, since the test is on the
  // unsigned value. Leading spaces stay and only trailing ones are cut.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace talvor
