// Sietronics Sieray CPI export: the line "SIETRONICS XRD SCAN", then one
// value a line: start, end and step (2-theta in degrees), the target, the
// wavelength, the date (d-m-yyyy), the counting time per step and the
// sample, then "SCANDATA" and the intensities, one a line. Readers take the
// line before SCANDATA as the sample name and stop at an empty line, so
// every header line holds something: an unknown value is written as
// "unknown" (texts) or 0 (numbers).
#include <cmath>
#include <string>

#include "core/cformat.h"
#include "core/export_source.h"
#include "formats/registry.h"
#include "formats/text/export_points.h"

namespace talvor {
namespace {

constexpr char kFormat[] = "Sietronics CPI";
constexpr std::size_t kValueRoom = 404;

bool Positive(double v) { return std::isfinite(v) && v > 0 && v != kUnknownValue; }

std::string OrUnknown(const std::string& text) { return text.empty() ? std::string("unknown") : text; }

// "12-5-2004": day, month and year without leading zeros.
std::string CpiDate(const RawFileHeader& h) {
  const std::string iso = IsoDateTime(h);  // yyyy-mm-ddThh:mm:ss
  if (iso.empty()) return "unknown";
  return std::to_string(std::stoi(iso.substr(8, 2))) + "-" + std::to_string(std::stoi(iso.substr(5, 2))) + "-" +
         iso.substr(0, 4);
}

std::string Header(const ExportSource& doc, const EvenFrame& frame) {
  const RawFileHeader& h = doc.file_header;
  const RawRangeHeader& r = doc.range_header();
  const double scale = FieldText(h.wave_unit) == "nm" ? 10.0 : 1.0;
  const double lambda = Positive(r.selected_wavelength) ? r.selected_wavelength : h.alpha1_wavelength;
  char time[64];
  const bool timed = std::isfinite(r.step_time) && r.step_time > 0;
  std::string text = "SIETRONICS XRD SCAN\r\n";
  for (double v : {frame.start, frame.end, frame.step}) text += CoordinateText(v) + "\r\n";
  text += OrUnknown(FieldLine(h.anode_material)) + "\r\n";
  text += (Positive(lambda) ? CoordinateText(lambda * scale) : std::string("0")) + "\r\n";
  text += CpiDate(h) + "\r\n";
  text += (timed ? std::string(time, ShortestChars(time, r.step_time)) : std::string("0")) + "\r\n";
  return text + OrUnknown(FieldLine(h.sample_name)) + "\r\nSCANDATA\r\n";
}

void WriteValues(OutputFile& out, const ExportRange& range) {
  for (int32_t i = 0; i < PointCount(range); ++i) {
    char* chars = out.Room(kValueRoom);
    if (!chars) return;
    char* end = IntensityChars(chars, range, i);
    *end++ = '\r';
    *end++ = '\n';
    out.Advance(end);
  }
}

}  // namespace

int ExportCpi(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  const ExportRange& range = doc.ranges.front();
  EvenFrame frame;
  if (!StepScanWritable(range, kFormat, frame, ctx)) return kRefused;
  out.Write(Header(doc, frame));
  WriteValues(out, range);
  NoteUnkeptHeader(doc, kComment, kFormat, ctx);
  NoteSourceHeader(doc, kFormat, ctx);
  NoteDroppedUncertainties(range, kFormat, ctx);
  return out.error();
}

}  // namespace talvor
