// PANalytical XRDML export, schema 1.5: the root <xrdMeasurements> with the
// sample, then a <scan> per range inside <xrdMeasurement> elements that
// give the wavelengths and the tube (ranges alike in these, in axis and in
// length share one, as the scans of a map do). A scan's <dataPoints> give the scanned axis first (its
// <startPosition>/<endPosition>, or <listPositions> where the source listed
// them), the other axes the record knows at their positions, the counting
// time and the <intensities>. Schema 1.5 <intensities> are read by every
// XRDML reader tried (the newer <counts> is refused by some), and the first
// <positions> with a start or a list is the one they take as x.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cformat.h"
#include "core/export_source.h"
#include "formats/registry.h"
#include "formats/text/export_points.h"

namespace talvor {
namespace {

constexpr char kFormat[] = "XRDML";
constexpr char kNamespace[] = "http://www.xrdml.com/XRDMeasurement/1.5";
// A number (at most 400 characters) and its separator.
constexpr std::size_t kNumberRoom = 404;

// One position in the XRDML names.
struct XrdmlAxis {
  AxisKind kind;
  const char* name;  // <positions axis=...>
  const char* unit;
  double RawRangeHeader::*start;
};

constexpr XrdmlAxis kAxes[] = {
    {AxisKind::kTwoTheta, "2Theta", "deg", &RawRangeHeader::two_theta_start},
    {AxisKind::kOmega, "Omega", "deg", &RawRangeHeader::theta_start},
    {AxisKind::kChi, "Chi", "deg", &RawRangeHeader::chi_start},
    {AxisKind::kPhi, "Phi", "deg", &RawRangeHeader::phi_start},
    {AxisKind::kX, "X", "mm", &RawRangeHeader::x_start},
    {AxisKind::kY, "Y", "mm", &RawRangeHeader::y_start},
    {AxisKind::kZ, "Z", "mm", &RawRangeHeader::z_start},
};

const XrdmlAxis* AxisRow(AxisKind kind) {
  for (const XrdmlAxis& a : kAxes)
    if (a.kind == kind) return &a;
  return nullptr;
}

// Bytes that do not form UTF-8 are taken as Latin-1 (the 8-bit texts of
// older files) and re-encoded; counted in `recoded`.
void AppendUtf8(std::string& out, std::string_view text, int& recoded) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = n > 0 && i + n <= text.size() && !(n == 2 && c < 0xC2);
    for (std::size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
    if (valid) {
      out.append(text.substr(i, n));
      i += n - 1;
      continue;
    }
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
    ++recoded;
  }
}

// Text content: markup characters escaped, the rest as UTF-8.
std::string Escaped(std::string_view text, int& recoded) {
  std::string plain;
  AppendUtf8(plain, text, recoded);
  std::string out;
  for (char c : plain) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool Known(double value) { return std::isfinite(value) && value != kUnknownValue; }
bool Positive(double value) { return Known(value) && value > 0; }

std::string Number(double value) { return CoordinateText(value); }
// A float32 field in the shortest form that reads back as it.
std::string Number(float value) {
  char buf[64];
  return std::string(buf, ShortestChars(buf, value));
}

const char* IntendedWavelength(const RawFileHeader& h, const RawRangeHeader& r) {
  const double selected = r.selected_wavelength;
  if (Positive(selected) && selected == h.beta_wavelength) return "K-Beta";
  if (Positive(selected) && selected != h.alpha1_wavelength && selected == h.alpha_average) return "K-Alpha";
  return "K-Alpha 1";
}

std::string WavelengthElement(const char* name, double value) {
  return CFormat("      <%s unit=\"Angstrom\">%s</%s>\r\n", name, Number(value).c_str(), name);
}

// Wavelengths in Angstrom: the record's nanometre unit converted.
std::string UsedWavelength(const RawFileHeader& h, const RawRangeHeader& r) {
  const double scale = FieldText(h.wave_unit) == "nm" ? 10.0 : 1.0;
  std::string text = CFormat("    <usedWavelength intended=\"%s\">\r\n", IntendedWavelength(h, r));
  double alpha1 = h.alpha1_wavelength;
  if (!Positive(alpha1)) alpha1 = r.selected_wavelength;
  if (Positive(alpha1)) text += WavelengthElement("kAlpha1", alpha1 * scale);
  if (Positive(h.alpha2_wavelength)) text += WavelengthElement("kAlpha2", h.alpha2_wavelength * scale);
  if (Positive(h.beta_wavelength)) text += WavelengthElement("kBeta", h.beta_wavelength * scale);
  if (Positive(h.alpha_ratio)) text += "      <ratioKAlpha2KAlpha1>" + Number(h.alpha_ratio) + "</ratioKAlpha2KAlpha1>\r\n";
  return text + "    </usedWavelength>\r\n";
}

std::string IncidentBeamPath(const RawFileHeader& h, const RawRangeHeader& r, int& recoded) {
  std::string text = "    <incidentBeamPath>\r\n";
  if (Positive(h.goniometer_radius) && h.goniometer_radius != 9999.0f)
    text += "      <radius unit=\"mm\">" + Number(h.goniometer_radius) + "</radius>\r\n";
  text += "      <xRayTube>\r\n";
  if (r.generator_voltage > 0 && r.generator_voltage != kUnknownCode)
    text += CFormat("        <tension unit=\"kV\">%d</tension>\r\n", r.generator_voltage);
  if (r.generator_current > 0 && r.generator_current != kUnknownCode)
    text += CFormat("        <current unit=\"mA\">%d</current>\r\n", r.generator_current);
  const std::string anode = FieldLine(h.anode_material);
  if (!anode.empty()) text += "        <anodeMaterial>" + Escaped(anode, recoded) + "</anodeMaterial>\r\n";
  return text + "      </xRayTube>\r\n    </incidentBeamPath>\r\n";
}

std::string DocumentHead(const RawFileHeader& h, int& recoded) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  text += CFormat("<xrdMeasurements xmlns=\"%s\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                  "xsi:schemaLocation=\"%s %s/XRDMeasurement.xsd\" status=\"Completed\">\r\n",
                  kNamespace, kNamespace, kNamespace);
  const std::string sample = Escaped(FieldLine(h.sample_name), recoded);
  text += "  <sample type=\"To be analyzed\">\r\n    <id>" + sample + "</id>\r\n    <name>" + sample +
          "</name>\r\n  </sample>\r\n";
  return text;
}

std::string MeasurementHead(const ExportSource& doc, const ExportRange& range, int& recoded) {
  const RawFileHeader& h = doc.file_header;
  std::string text = "  <xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\r\n";
  const std::string comment = FieldLine(h.comment);
  if (!comment.empty()) text += "    <comment>\r\n      <entry>" + Escaped(comment, recoded) + "</entry>\r\n    </comment>\r\n";
  text += UsedWavelength(h, range.header);
  return text + IncidentBeamPath(h, range.header, recoded);
}

const char* ScanAxisName(const RawRangeHeader& r, AxisKind axis) {
  if (axis != AxisKind::kTwoTheta) return AxisRow(axis)->name;
  if (r.scan_type == 0) return "Gonio";
  if (r.scan_type == 1) return "2Theta-Omega";
  return "2Theta";
}

const char* ScanStatus(int32_t measurement_status) {
  if (measurement_status == 3) return "Aborted";
  if (measurement_status == 4) return "Interrupted";
  return "Completed";
}

std::string ScanHead(const ExportSource& doc, const ExportRange& range, int number, int& recoded) {
  const RawRangeHeader& r = range.header;
  std::string text = CFormat("    <scan appendNumber=\"%d\" mode=\"%s\" scanAxis=\"%s\" status=\"%s\">\r\n", number,
                             ContinuousScan(r) ? "Continuous" : "Pre-set time", ScanAxisName(r, RangeAxis(range)),
                             ScanStatus(doc.file_header.measurement_status));
  text += "      <header>\r\n";
  const std::string stamp = IsoDateTime(doc.file_header);
  if (!stamp.empty()) text += "        <startTimeStamp>" + stamp + "</startTimeStamp>\r\n";
  const std::string user = KnownLine(doc.file_header.user);
  if (!user.empty()) text += "        <author>\r\n          <name>" + Escaped(user, recoded) + "</name>\r\n        </author>\r\n";
  text += "        <source>\r\n          <applicationSoftware>talvor</applicationSoftware>\r\n        </source>\r\n";
  return text + "      </header>\r\n      <dataPoints>\r\n";
}

}  // namespace

namespace {

// The scanned axis: start and end, or every listed position.
void WriteScannedPositions(OutputFile& out, const ExportRange& range, const XrdmlAxis& axis) {
  const int32_t n = PointCount(range);
  out.Write(CFormat("        <positions axis=\"%s\" unit=\"%s\">\r\n", axis.name, axis.unit));
  if (range.positions) {
    out.Write("          <listPositions>");
    for (int32_t i = 0; i < n; ++i) {
      char* chars = out.Room(kNumberRoom);
      if (!chars) return;
      char* end = CoordinateChars(chars, range.positions[i]);
      if (i + 1 < n) *end++ = ' ';
      out.Advance(end);
    }
    out.Write("</listPositions>\r\n");
  } else {
    const double start = PointPosition(range, 0);
    const double end = PointPosition(range, n > 0 ? n - 1 : 0);
    out.Write("          <startPosition>" + Number(start) + "</startPosition>\r\n          <endPosition>" +
              Number(end) + "</endPosition>\r\n");
  }
  out.Write("        </positions>\r\n");
}

// Omega of a coupled scan moves by half the 2-theta step.
std::string CoupledOmega(const ExportRange& range) {
  const int32_t n = PointCount(range);
  const double omega = range.header.theta_start;
  const double first = PointPosition(range, 0);
  const double last = PointPosition(range, n > 0 ? n - 1 : 0);
  return "        <positions axis=\"Omega\" unit=\"deg\">\r\n          <startPosition>" + Number(omega) +
         "</startPosition>\r\n          <endPosition>" + Number(omega + (last - first) / 2.0) +
         "</endPosition>\r\n        </positions>\r\n";
}

// The axes that stand still during the scan, at the positions the record holds.
std::string FixedAxes(const ExportRange& range, AxisKind scanned) {
  const RawRangeHeader& r = range.header;
  const bool coupled = scanned == AxisKind::kTwoTheta && (r.scan_type == 0 || r.scan_type == 1);
  std::string text;
  for (const XrdmlAxis& a : kAxes) {
    if (a.kind == scanned || !Known(r.*a.start)) continue;
    if (coupled && a.kind == AxisKind::kOmega) {
      text += CoupledOmega(range);
      continue;
    }
    text += CFormat("        <positions axis=\"%s\" unit=\"%s\">\r\n          <commonPosition>%s</commonPosition>\r\n"
                    "        </positions>\r\n",
                    a.name, a.unit, Number(r.*a.start).c_str());
  }
  return text;
}

void WriteIntensities(OutputFile& out, const ExportRange& range) {
  out.Write("        <intensities unit=\"counts\">");
  const int32_t n = PointCount(range);
  for (int32_t i = 0; i < n; ++i) {
    char* chars = out.Room(kNumberRoom);
    if (!chars) return;
    char* end = IntensityChars(chars, range, i);
    if (i + 1 < n) *end++ = ' ';
    out.Advance(end);
  }
  out.Write("</intensities>\r\n");
}

void WriteScan(OutputFile& out, const ExportSource& doc, const ExportRange& range, int number, int& recoded) {
  const AxisKind axis = RangeAxis(range);
  out.Write(ScanHead(doc, range, number, recoded));
  WriteScannedPositions(out, range, *AxisRow(axis));
  out.Write(FixedAxes(range, axis));
  const float time = range.header.step_time;
  if (std::isfinite(time) && time > 0)
    out.Write("        <commonCountingTime unit=\"seconds\">" + Number(time) + "</commonCountingTime>\r\n");
  WriteIntensities(out, range);
  out.Write("      </dataPoints>\r\n    </scan>\r\n");
}

// Scans of one <xrdMeasurement> share the wavelength and the tube, and
// readers take them for one map (pole figures, area scans): a range that
// differs from the one before in these, its axis or its length starts a
// measurement of its own.
bool SameMeasurement(const ExportRange& a, const ExportRange& b) {
  const RawRangeHeader &r = a.header, &s = b.header;
  return RangeAxis(a) == RangeAxis(b) && PointCount(a) == PointCount(b) &&
         r.selected_wavelength == s.selected_wavelength && r.generator_voltage == s.generator_voltage &&
         r.generator_current == s.generator_current;
}

bool Writable(const ExportRange& range, ExportContext& ctx) {
  if (!FiniteValues(range, kFormat, ctx)) return false;
  const AxisKind axis = RangeAxis(range);
  if (AxisRow(axis)) return true;
  ctx.refusal = CFormat("cannot write XRDML: the range runs along %s, which XRDML does not name; "
                        "powder CIF holds d-spacing, Q and time-of-flight patterns",
                        AxisWords(axis));
  return false;
}

}  // namespace

// The sample and the measurement's header, then a <scan> per range.
int ExportXrdml(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  for (const ExportRange& range : doc.ranges)
    if (!Writable(range, ctx)) return kRefused;
  int recoded = 0;
  out.Write(DocumentHead(doc.file_header, recoded));
  int number = 0, repeated = 0;  // the comment of later heads is counted once
  for (std::size_t k = 0; k < doc.ranges.size(); ++k) {
    const ExportRange& range = doc.ranges[k];
    if (k > 0 && !SameMeasurement(doc.ranges[k - 1], range)) {
      out.Write("  </xrdMeasurement>\r\n");
      number = 0;
    }
    if (number == 0) out.Write(MeasurementHead(doc, range, k == 0 ? recoded : repeated));
    WriteScan(out, doc, range, number++, recoded);
    NoteDroppedUncertainties(range, kFormat, ctx);
  }
  out.Write("  </xrdMeasurement>\r\n</xrdMeasurements>\r\n");
  NoteSourceHeader(doc, kFormat, ctx);
  if (recoded > 0)
    Note(ctx, kFormat, CFormat("%d bytes of header text that were not UTF-8 were read as Latin-1", recoded));
  return out.error();
}

}  // namespace talvor
