// XY and XYE exports: one "#" comment line naming the sample and the
// wavelength, then one line per point with the position in degrees, the
// intensity and (XYE) its standard uncertainty, separated by a space. The
// numbers are written in the shortest form that reads back as the stored
// value, whatever the locale. CR LF line ends, like every text export here.
#include "formats/text/xy.h"

#include <cmath>

#include "core/cformat.h"
#include "core/document.h"
#include "core/export_table.h"
#include "formats/registry.h"
#include "core/scanned_axis.h"

namespace talvor {
namespace {

// Positions are written to a billionth of a degree: far below any step.
constexpr int kAngleDecimals = 9;
// A position (at most 330 characters) and two counts (64 each).
constexpr std::size_t kLineCapacity = 330 + 2 * 64 + 8;

std::string WavelengthText(const RawFileHeader& h, const RawRangeHeader& r) {
  const double lambda = r.selected_wavelength > 0 ? r.selected_wavelength : h.alpha1_wavelength;
  if (!(lambda > 0)) return "wavelength unknown";
  std::string text = "wavelength ";
  AppendRounded(text, lambda, 6);
  std::string unit(FieldText(h.wave_unit));
  return text + " " + (unit.empty() ? "A" : OneLine(unit));
}

int ExportColumns(const ExportSource& doc, OutputFile& out, bool with_uncertainty) {
  std::string sample = OneLine(std::string(FieldText(doc.file_header.sample_name)));
  std::string text = "# " + (sample.empty() ? std::string("sample unnamed") : "sample " + sample) + ", " +
                     WavelengthText(doc.file_header, doc.range_header()) + "\r\n";
  out.Write(text);
  const float* values = doc.data();
  for (int32_t i = 0; values && i < doc.point_count(); ++i) {
    char* line = out.Room(kLineCapacity);
    if (!line) break;
    char* end = RoundedChars(line, ProfilePosition(doc.range_header(), i), kAngleDecimals);
    *end++ = ' ';
    end = ShortestChars(end, values[i]);
    if (with_uncertainty) {
      *end++ = ' ';
      end = ShortestChars(end, static_cast<float>(CountUncertainty(values[i])));
    }
    *end++ = '\r';
    *end++ = '\n';
    out.Advance(end);
  }
  return out.error();
}

}  // namespace

double ProfileStart(const RawRangeHeader& r) { return ScannedStart(r); }

const char* ProfileAxisName(const RawRangeHeader& r) {
  switch (r.scan_type) {
    case 3: return "omega";
    case 4: return "chi";
    case 5: return "phi";
    default: return "2theta";
  }
}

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

int ExportXy(const ExportSource& doc, OutputFile& out, ExportContext&) { return ExportColumns(doc, out, false); }

int ExportXye(const ExportSource& doc, OutputFile& out, ExportContext&) { return ExportColumns(doc, out, true); }

}  // namespace talvor
