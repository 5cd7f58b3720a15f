// Philips UDF export, laid out as the X'Pert software writes it: keyword
// lines "Keyword,value,/" starting with SampleIdent, the angle range and
// step, the "RawScan" line, then the counts eight to a line, each right-
// aligned in eight characters and separated by commas, the last followed by
// ",/" (readers take a line's last ",/" as its end, so texts keep their
// own commas and slashes). A UDF holds a 2-theta scan of whole counts:
// fractional counts are rounded, and the conversion notes say so.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/calendar.h"
#include "core/cformat.h"
#include "core/export_source.h"
#include "formats/registry.h"
#include "formats/text/export_points.h"

namespace talvor {
namespace {

constexpr char kFormat[] = "Philips UDF";
constexpr int kValuesPerLine = 8;
constexpr int kValueWidth = 8;
constexpr double kLargestCount = 2147483647.0;

std::string Line(const char* keyword, const std::string& value) { return std::string(keyword) + "," + value + ",/\r\n"; }

bool Positive(double v) { return std::isfinite(v) && v > 0 && v != kUnknownValue; }

std::string FloatText(float value) {
  char buf[64];
  return std::string(buf, ShortestChars(buf, value));
}

// "12-may-2004 13:07:09", as X'Pert dates its files; empty when unknown.
std::string FileDateTime(const RawFileHeader& h) {
  const std::string iso = IsoDateTime(h);  // yyyy-mm-ddThh:mm:ss
  if (iso.empty()) return {};
  const char* month = MonthAbbreviation(std::stoi(iso.substr(5, 2)));
  if (!month) return {};
  std::string name = month;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return iso.substr(8, 2) + "-" + name + "-" + iso.substr(0, 4) + " " + iso.substr(11);
}

std::string Wavelengths(const RawFileHeader& h, const RawRangeHeader& r) {
  const double scale = FieldText(h.wave_unit) == "nm" ? 10.0 : 1.0;
  const double alpha1 = Positive(h.alpha1_wavelength) ? h.alpha1_wavelength : r.selected_wavelength;
  std::string text;
  if (Positive(alpha1)) text += Line("LabdaAlpha1", CoordinateText(alpha1 * scale));
  if (Positive(h.alpha2_wavelength)) text += Line("LabdaAlpha2", CoordinateText(h.alpha2_wavelength * scale));
  if (Positive(h.alpha_ratio)) text += Line("RatioAlpha21", CoordinateText(h.alpha_ratio));
  return text;
}

std::string Keywords(const ExportSource& doc, const ExportRange& range, const EvenFrame& frame) {
  const RawFileHeader& h = doc.file_header;
  const RawRangeHeader& r = range.header;
  std::string text = Line("SampleIdent", FieldLine(h.sample_name));
  text += Line("Title1", KnownLine(h.site));
  text += Line("Title2", FieldLine(h.comment));
  const std::string anode = FieldLine(h.anode_material);
  if (!anode.empty()) text += Line("Anode", anode);
  text += Wavelengths(h, r);
  if (Positive(h.sample_slit_fixed) && h.sample_slit_fixed != 9999.0f)
    text += Line("ReceivingSlit", FloatText(h.sample_slit_fixed));
  if (r.generator_voltage > 0 && r.generator_voltage != kUnknownCode)
    text += Line("GeneratorVoltage", std::to_string(r.generator_voltage));
  if (r.generator_current > 0 && r.generator_current != kUnknownCode)
    text += Line("TubeCurrent", std::to_string(r.generator_current));
  const std::string stamp = FileDateTime(h);
  if (!stamp.empty()) text += Line("FileDateTime", stamp);
  text += Line("DataAngleRange", CoordinateText(frame.start) + "," + CoordinateText(frame.end));
  text += Line("ScanStepSize", CoordinateText(frame.step));
  // A ScanType line makes the readers take a coupled scan; without one, a
  // detector scan.
  if (r.scan_type == 0 || r.scan_type == 1)
    text += Line("ScanType", ContinuousScan(r) ? "CONTINUOUS" : r.scan_mode == 0 ? "STEP" : "UNKNOWN");
  if (std::isfinite(r.step_time) && r.step_time > 0) text += Line("ScanStepTime", FloatText(r.step_time));
  return text + "RawScan\r\n";
}

// Counts must be whole and in 0 .. 2^31 - 1; fractions are rounded.
bool CountsFit(const ExportRange& range, ExportContext& ctx) {
  int rounded = 0;
  double largest = 0.0;
  for (int32_t i = 0; i < PointCount(range); ++i) {
    const double v = PointIntensity(range, i);
    if (v < -0.5 || v >= kLargestCount + 0.5) {
      ctx.refusal = CFormat("cannot write Philips UDF: point %d holds %s, and the format holds whole counts from 0 to "
                            "2,147,483,647; XRDML, powder CIF, CPI, RIET7, XDD and FullProf hold it",
                            i + 1, CoordinateText(v).c_str());
      return false;
    }
    const double change = std::fabs(v - std::round(v));
    if (change > 0) ++rounded, largest = std::max(largest, change);
  }
  if (rounded > 0)
    Note(ctx, kFormat, CFormat("the format holds whole counts; %d intensities were rounded (by at most %s)", rounded,
                               CoordinateText(largest).c_str()));
  return true;
}

void WriteCounts(OutputFile& out, const ExportRange& range) {
  const int32_t n = PointCount(range);
  for (int32_t first = 0; first < n; first += kValuesPerLine) {
    char* chars = out.Room(kValuesPerLine * 16 + 8);
    if (!chars) return;
    char* end = chars;
    const int32_t last = std::min(n, first + kValuesPerLine);
    for (int32_t i = first; i < last; ++i) {
      const double v = std::round(PointIntensity(range, i));
      end += FormatIntRight(end, static_cast<int32_t>(v < 0 ? 0 : v), kValueWidth);
      if (i + 1 < last || last == n) *end++ = ',';
    }
    if (last == n) *end++ = '/';
    *end++ = '\r';
    *end++ = '\n';
    out.Advance(end);
  }
  if (n == 0) out.Write("/\r\n");
}

}  // namespace

int ExportUdf(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  const ExportRange& range = doc.ranges.front();
  EvenFrame frame;
  if (!FiniteValues(range, kFormat, ctx) || !RequireTwoTheta(range, kFormat, ctx) ||
      !FrameEvenly(range, kFormat, frame, ctx) || !CountsFit(range, ctx))
    return kRefused;
  out.Write(Keywords(doc, range, frame));
  WriteCounts(out, range);
  NoteSourceHeader(doc, kFormat, ctx);
  NoteDroppedUncertainties(range, kFormat, ctx);
  return out.error();
}

}  // namespace talvor
