// XY and XYE exports: one "#" comment line naming the sample and the
// wavelength, then one line per point with the position in degrees, the
// intensity and (XYE) its standard uncertainty, separated by a space. The
// numbers are written in the shortest form that reads back as the stored
// value, whatever the locale. CR LF line ends, like every text export here.
#include "formats/text/xy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/cformat.h"
#include "core/rounded_sequence.h"
#include "core/export_source.h"
#include "core/output_file.h"
#include "formats/registry.h"
#include "core/scanned_axis.h"
#include "formats/common/range_positions.h"

namespace talvor {
namespace {

// Positions are written to a billionth of a degree: far below any step.
constexpr int kAngleDecimals = 9;
// A position and two counts, at most 330 characters each.
constexpr std::size_t kLineCapacity = 3 * 330 + 8;
// Lines are made in blocks of the output's room this large.
constexpr std::size_t kBlockSize = OutputFile::kMaxRoom;

std::string WavelengthText(const RawFileHeader& h, const RawRangeHeader& r) {
  const double lambda = r.selected_wavelength > 0 ? r.selected_wavelength : h.alpha1_wavelength;
  if (!(lambda > 0)) return "wavelength unknown";
  std::string text = "wavelength ";
  AppendRounded(text, lambda, 6);
  std::string unit(FieldText(h.wave_unit));
  return text + " " + (unit.empty() ? "A" : OneLine(unit));
}

// The header line says where the uncertainties come from when the file
// held none of its own.
std::string HeaderLine(const ExportSource& doc, bool counted_uncertainty) {
  std::string sample = OneLine(std::string(FieldText(doc.file_header.sample_name)));
  std::string text = "# " + (sample.empty() ? std::string("sample unnamed") : "sample " + sample) + ", " +
                     WavelengthText(doc.file_header, doc.range_header());
  if (counted_uncertainty) text += ", uncertainties sqrt(counts)";
  return text + "\r\n";
}

// What the lines are made from, copied out of the range: a character the
// loop stores could otherwise alias these, and they would be read again
// for every line.
struct Columns {
  explicit Columns(const ExportRange& range)
      : values(range.values), precise(range.precise_values), listed(range.positions), esd(range.esd),
        count(range.point_count), start(AxisStart(AxisOf(range), range.header)), step(range.header.step_size) {}
  const float* values;
  const double* precise;
  const double* listed;
  const double* esd;
  int32_t count;
  double start, step;
};

// A point's intensity as precise as the source holds it: the shortest text
// of the float32, or of the double a text source gave.
char* IntensityChars(char* out, const Columns& columns, int32_t i) {
  if (columns.precise) return ShortestDoubleChars(out, columns.precise[i]);
  return ShortestChars(out, columns.values[i]);
}

char* UncertaintyChars(char* out, const Columns& columns, int32_t i, CountUncertainties& counted) {
  if (columns.esd) return ShortestDoubleChars(out, columns.esd[i]);
  return counted.Chars(out, columns.values[i]);
}

// The lines of points first, first + 1, ... that fit in room, written
// from line; returns the end of the last one, and in first the next point.
// The loop works on a copy of the positions' digits, which a call it makes
// could otherwise change, and so keeps them in registers.
char* PointLines(char* line, std::size_t room, const Columns& columns, int32_t& first, RoundedSequence& sequence,
                 CountUncertainties& counted, bool with_uncertainty) {
  RoundedSequence positions = sequence;
  char* const last = line + room - kLineCapacity;
  int32_t i = first;
  for (; i < columns.count && line <= last; ++i) {
    char* end = columns.listed ? RoundedChars(line, columns.listed[i], kAngleDecimals)
                               : positions.Next(line, columns.start + static_cast<double>(i) * columns.step);
    *end++ = ' ';
    end = IntensityChars(end, columns, i);
    if (with_uncertainty) {
      *end++ = ' ';
      end = UncertaintyChars(end, columns, i, counted);
    }
    end[0] = '\r';
    end[1] = '\n';
    line = end + 2;
  }
  first = i;
  sequence = positions;
  return line;
}

int ExportColumns(const ExportSource& doc, OutputFile& out, ExportContext& ctx, bool with_uncertainty) {
  const ExportRange& range = doc.ranges.front();
  out.Write(HeaderLine(doc, with_uncertainty && !range.esd && range.values && range.point_count > 0));
  const Columns columns(range);
  RoundedSequence positions(kAngleDecimals);
  CountUncertainties counted;
  // Many lines to each block of the output's room: the loop then keeps its
  // place in a register rather than in the output's bookkeeping.
  for (int32_t i = 0; columns.values && i < columns.count;) {
    char* block = out.Room(kBlockSize);
    if (!block) break;
    out.Advance(PointLines(block, kBlockSize, columns, i, positions, counted, with_uncertainty));
  }
  (void)ctx;
  return out.error();
}

}  // namespace

double ProfileStart(const RawRangeHeader& r) { return ScannedStart(r); }

const char* ProfileAxisName(const RawRangeHeader& r) { return ScannedAxisOf(r).key; }

double ProfilePosition(const RawRangeHeader& r, int32_t i) {
  return ProfileStart(r) + static_cast<double>(i) * r.step_size;
}

double CountUncertainty(float value) {
  const double v = static_cast<double>(value);
  return v > 1.0 ? std::sqrt(v) : 1.0;
}

void AppendFloat(std::string& out, float value) {
  char buf[64];
  out.append(buf, ShortestChars(buf, value));
}

void AppendRounded(std::string& out, double value, int decimals) {
  char buf[400];
  out.append(buf, RoundedChars(buf, value, decimals));
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

int ExportXy(const ExportSource& doc, OutputFile& out, ExportContext& ctx) { return ExportColumns(doc, out, ctx, false); }

int ExportXye(const ExportSource& doc, OutputFile& out, ExportContext& ctx) { return ExportColumns(doc, out, ctx, true); }

}  // namespace talvor
