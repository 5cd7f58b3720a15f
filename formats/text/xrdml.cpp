// PANalytical XRDML: an XML document whose root is <xrdMeasurements>. Each
// <xrdMeasurement> holds the wavelengths (<usedWavelength>), the tube
// (<incidentBeamPath>/<xRayTube>) and one or more <scan> elements; a scan's
// <dataPoints> give each axis as <startPosition>/<endPosition>,
// <listPositions> or <commonPosition>, the counting time and the
// <intensities> (or <counts>). Every scan is one range of the record.
//
// The document is parsed by pugixml in place, in the one buffer the file is
// read into: its tree is small (the data are a few long texts), so memory
// is the text once and the values. pugixml expands only the five predefined
// entities and character references; a document that declares entities of
// its own is refused outright, and the size loaded is bounded. Intensities
// are kept as written where the text holds more digits than float32.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/common/whole_number.h"
#include "formats/common/held_values.h"
#include "formats/common/scan_grid.h"
#include "formats/common/text_buffer.h"
#include "core/scanned_axis.h"
#include "formats/common/xml_items.h"

#ifdef TALVOR_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace talvor {
namespace {

constexpr char kRoot[] = "xrdMeasurements";
// How far into the file the probe looks for the root element.
constexpr std::size_t kProbeWindow = 64 * 1024;
// Largest document loaded; a one-dimensional scan is far smaller.
constexpr int64_t kLargestDocument = 32LL * 1024 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Finds the name of the first element in text, skipping the XML
// declaration, processing instructions, comments and a document type
// declaration. Empty when anything else comes first or the window ends.
std::string_view FirstElementName(std::string_view text) {
  std::size_t i = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // UTF-8 byte order mark
  while (i < text.size()) {
    if (IsSpace(text[i])) {
      ++i;
      continue;
    }
    if (text[i] != '<' || i + 1 >= text.size()) return {};
    std::string_view rest = text.substr(i);
    std::size_t end = std::string_view::npos;
    if (rest.substr(0, 2) == "<?") {
      end = rest.find("?>");
      if (end != std::string_view::npos) end += 2;
    } else if (rest.substr(0, 4) == "<!--") {
      end = rest.find("-->");
      if (end != std::string_view::npos) end += 3;
    } else if (rest.substr(0, 2) == "<!") {
      // A declaration, perhaps with an internal subset in brackets.
      int depth = 0;
      char quote = 0;
      for (std::size_t k = 2; k < rest.size(); ++k) {
        char c = rest[k];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          ++depth;
        } else if (c == ']') {
          --depth;
        } else if (c == '>' && depth <= 0) {
          end = k + 1;
          break;
        }
      }
    } else {
      std::size_t n = 1;
      while (n < rest.size() && !IsSpace(rest[n]) && rest[n] != '>' && rest[n] != '/') ++n;
      return rest.substr(1, n - 1);
    }
    if (end == std::string_view::npos) return {};
    i += end;
  }
  return {};
}

std::string_view LocalName(std::string_view name) {
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

#ifdef TALVOR_HAVE_PUGIXML

using pugi::xml_node;

// First child element with the local name (namespace prefixes ignored).
xml_node Child(xml_node node, const char* name) {
  for (xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c.name()) == name) return c;
  return {};
}

std::vector<xml_node> Children(xml_node node, const char* name) {
  std::vector<xml_node> out;
  for (xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c.name()) == name) out.push_back(c);
  return out;
}

std::string Text(xml_node node) {
  std::string text = node.child_value();
  std::size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

bool ToDouble(std::string_view token, double& value) {
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// The element's text as one number; false when absent or not a number.
bool Number(xml_node node, double& value) { return node && ToDouble(Text(node), value); }

// A number token as C writes it (no leading '+').
bool ListNumber(std::string_view token, double& value) { return token.front() != '+' && ParseNumber(token, value); }

// The whitespace-separated numbers of an element, each handed to add.
// False, with the failure noted, at the first token that is not a number.
template <typename Add>
bool ForEachNumber(xml_node node, const char* what, Add add, ReadContext& ctx) {
  std::string_view text = node.child_value();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::size_t start = i;
    // Most lists are whole counts: up to 15 digits read as they are met.
    uint64_t whole = 0;
    while (i < text.size() && i - start < 15 && static_cast<unsigned char>(text[i] - '0') < 10)
      whole = whole * 10 + static_cast<uint64_t>(text[i++] - '0');
    if (i > start && (i == text.size() || IsSpace(text[i]))) {
      add(static_cast<double>(whole));
      continue;
    }
    i = start;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (start == i) break;
    double v = 0;
    std::string_view token = text.substr(start, i - start);
    if (!ListNumber(token, v)) {
      std::string shown(token.substr(0, 40));
      ctx.diag.Fail(std::string("the ") + what + " hold \"" + shown + "\", which is not a number");
      return false;
    }
    add(v);
  }
  return true;
}

bool NumberList(xml_node node, const char* what, std::vector<double>& values, ReadContext& ctx) {
  return ForEachNumber(node, what, [&values](double v) { values.push_back(v); }, ctx);
}

// The scan's axis: its scan type and the <positions axis> word of the
// drive whose positions step.
struct ScanAxis {
  int32_t scan_type;
  std::string positions;
};

std::string PositionsWordOf(int32_t scan_type) {
  for (const DriveWord* w = DriveWordsBegin(); w != DriveWordsEnd(); ++w)
    if (w->words == DriveWords::kXrdmlPosition && StartFieldOf(w->scan_type) == StartFieldOf(scan_type)) return w->word;
  return "2Theta";
}

double RawRangeHeader::*AxisField(std::string_view axis) {
  const int32_t type = ScanTypeOfWord(DriveWords::kXrdmlPosition, axis);
  return type < 0 ? nullptr : StartFieldOf(type);
}

// Wavelengths in Angstrom, whatever unit the element names.
bool Wavelength(xml_node node, double& value) {
  if (!Number(node, value)) return false;
  if (std::string_view(node.attribute("unit").value()) == "nm") value *= 10.0;
  return true;
}

void ReadWavelengths(xml_node measurement, RawFileHeader& h, RawRangeHeader& r) {
  xml_node used = Child(measurement, "usedWavelength");
  if (!used) return;
  Wavelength(Child(used, "kAlpha1"), h.alpha1_wavelength);
  Wavelength(Child(used, "kAlpha2"), h.alpha2_wavelength);
  Wavelength(Child(used, "kBeta"), h.beta_wavelength);
  Number(Child(used, "ratioKAlpha2KAlpha1"), h.alpha_ratio);
  const double a1 = h.alpha1_wavelength, a2 = h.alpha2_wavelength, ratio = h.alpha_ratio;
  h.alpha_average = (a1 > 0 && a2 > 0 && ratio > 0) ? (a1 + ratio * a2) / (1.0 + ratio) : a1;
  std::string_view intended = used.attribute("intended").value();
  if (intended == "K-Alpha") r.selected_wavelength = h.alpha_average;
  else if (intended == "K-Beta") r.selected_wavelength = h.beta_wavelength;
  else r.selected_wavelength = a1;
}

int32_t WholeNumber(xml_node node) {
  double v = 0;
  if (!Number(node, v)) return kUnknownCode;
  return static_cast<int32_t>(WholeNumber(v, 1, kMostGeneratorSetting, Fraction::kRounded).value_or(kUnknownCode));
}

void ReadTube(xml_node measurement, RawFileHeader& h, RawRangeHeader& r) {
  xml_node beam = Child(measurement, "incidentBeamPath");
  double radius = 0;
  if (Number(Child(beam, "radius"), radius) && radius > 0) h.goniometer_radius = static_cast<float>(radius);
  xml_node tube = Child(beam, "xRayTube");
  if (!tube) return;
  SetFieldText(h.anode_material, Text(Child(tube, "anodeMaterial")));
  r.generator_voltage = WholeNumber(Child(tube, "tension"));
  r.generator_current = WholeNumber(Child(tube, "current"));
}

// "2016-11-03T11:08:45+01:00" -> "11/03/16" and "11:08:45".
void ReadTimeStamp(xml_node header, RawFileHeader& h) {
  std::string stamp = Text(Child(header, "startTimeStamp"));
  if (stamp.size() >= 19 && stamp[4] == '-' && stamp[7] == '-' && stamp[10] == 'T') {
    SetFieldText(h.measure_date, stamp.substr(5, 2) + "/" + stamp.substr(8, 2) + "/" + stamp.substr(2, 2));
    SetFieldText(h.measure_time, stamp.substr(11, 8));
  }
  std::string author = Text(Child(Child(header, "author"), "name"));
  if (!author.empty()) SetFieldText(h.user, author);
}

void ReadSampleAndComment(xml_node root, xml_node measurement, RawFileHeader& h) {
  xml_node sample = Child(root, "sample");
  std::string id = Text(Child(sample, "id"));
  SetFieldText(h.sample_name, id.empty() ? Text(Child(sample, "name")) : id);
  std::string comment;
  for (xml_node entry : Children(Child(measurement, "comment"), "entry")) {
    std::string text = Text(entry);
    if (text.empty()) continue;
    if (!comment.empty()) comment += "; ";
    comment += text;
  }
  SetFieldText(h.comment, comment);
}

int32_t StatusCode(std::string_view status) {
  if (status == "Aborted") return 3;
  if (status == "Interrupted") return 4;
  return 1;
}

// Start and step of the scanned axis from its <positions>; false with the
// failure noted when they are missing.
bool ScannedPositions(xml_node positions, std::size_t count, double& start, double& step, ReadContext& ctx) {
  const std::string axis = positions.attribute("axis").value();
  double end = 0;
  if (Number(Child(positions, "startPosition"), start) && Number(Child(positions, "endPosition"), end)) {
    step = count > 1 ? (end - start) / static_cast<double>(count - 1) : 0.0;
    return true;
  }
  xml_node listed = Child(positions, "listPositions");
  if (!listed) {
    ctx.diag.Fail("the scan gives no start and end or list of positions for its " + axis + " axis");
    return false;
  }
  std::vector<double> list;
  if (!NumberList(listed, "listed positions", list, ctx)) return false;
  if (list.size() != count) {
    ctx.diag.Fail(CFormat("the scan lists %zu positions for %zu intensities", list.size(), count));
    return false;
  }
  // Kept as listed where they do not step evenly (mesh scans, scans whose
  // positions were measured rather than set).
  std::vector<double> kept;
  ListedGrid(std::move(list), start, step, kept);
  if (ctx.range) ctx.range->positions = std::move(kept);
  return true;
}

// Sets every axis the data points name: the scanned one with its start and
// step, the others at their fixed or first position.
bool ReadPositions(xml_node points, const ScanAxis& scan, std::size_t count, RawRangeHeader& r, ReadContext& ctx) {
  bool found = false;
  for (xml_node positions : Children(points, "positions")) {
    std::string_view axis = positions.attribute("axis").value();
    double RawRangeHeader::*field = AxisField(axis);
    double value = 0;
    if (axis == scan.positions) {
      double step = 0;
      if (!ScannedPositions(positions, count, value, step, ctx)) return false;
      r.step_size = step;
      found = true;
    } else if (!Number(Child(positions, "commonPosition"), value) &&
               !Number(Child(positions, "startPosition"), value)) {
      continue;
    }
    if (field) r.*field = value;
  }
  if (!found) ctx.diag.Fail("the scan gives no positions for its " + scan.positions + " axis");
  return found;
}

void ReadCountingTime(xml_node points, RawRangeHeader& r, ReadContext& ctx) {
  double time = 0;
  if (Number(Child(points, "commonCountingTime"), time) && time > 0) {
    r.step_time = static_cast<float>(time);
    return;
  }
  std::vector<double> times;
  ReadContext scratch;
  if (!NumberList(Child(points, "countingTimes"), "counting times", times, scratch) || times.empty()) return;
  r.step_time = static_cast<float>(times.front());
  if (std::any_of(times.begin(), times.end(), [&](double t) { return t != times.front(); }))
    ctx.diag.Warn(CFormat("the counting time varies from point to point; the first (%g s) is kept", times.front()));
}

// Raw <counts> (schema 2) of points measured with the beam attenuator in
// are the measured intensity divided by the point's attenuation factor;
// <beamAttenuationFactors> gives one factor per point, or one for all.
// <intensities> of the older schemas are corrected already.
bool ApplyAttenuationFactors(xml_node points, std::vector<float>& values, std::vector<double>& precise,
                             ReadContext& ctx) {
  xml_node node = Child(points, "beamAttenuationFactors");
  if (!node) return false;
  std::vector<double> factors;
  if (!NumberList(node, "beam attenuation factors", factors, ctx)) return false;
  if (factors.size() != 1 && factors.size() != values.size()) {
    ctx.diag.Fail(CFormat("the scan gives %zu beam attenuation factors for %zu counts", factors.size(),
                          values.size()));
    return false;
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<float>(values[i] * factors[factors.size() == 1 ? 0 : i]);
  for (std::size_t i = 0; i < precise.size(); ++i) precise[i] *= factors[factors.size() == 1 ? 0 : i];
  return true;
}

// The intensities as counts: from <intensities> or <counts>, per second
// turned into counts with the counting time, raw counts multiplied by the
// beam attenuation factors.
bool ReadIntensities(xml_node points, const RawRangeHeader& r, std::vector<float>& values,
                     std::vector<double>& precise, bool& attenuated, ReadContext& ctx) {
  xml_node data = Child(points, "intensities");
  if (!data) data = Child(points, "counts");
  if (!data) {
    ctx.diag.Fail("the scan holds neither intensities nor counts");
    return false;
  }
  if (!ForEachNumber(data, "intensities", [&](double v) { AddTextValue(values, precise, v); }, ctx)) return false;
  attenuated = LocalName(data.name()) == "counts" && ApplyAttenuationFactors(points, values, precise, ctx);
  if (!ctx.diag.failure.empty()) return false;
  std::string_view unit = data.attribute("unit").value();
  if (unit == "cps" || unit == "counts per second" || unit == "counts/s") {
    for (float& v : values) v *= r.step_time;
    for (double& v : precise) v *= static_cast<double>(r.step_time);
    ctx.diag.Warn(CFormat("intensities given in counts per second were multiplied by the counting time (%g s)",
                          static_cast<double>(r.step_time)));
  }
  return true;
}

ScanAxis ScanAxisOf(xml_node scan, ReadContext& ctx) {
  std::string_view name = scan.attribute("scanAxis").value();
  int32_t type = ScanTypeOfWord(DriveWords::kXrdmlScan, name);
  if (type < 0) {
    ctx.diag.Warn("scan axis \"" + std::string(name) + "\" is not known; read as a 2Theta scan");
    type = 0;
  }
  return {type, PositionsWordOf(type)};
}

bool ReadScan(xml_node scan, RawRangeHeader& r, bool& attenuated, ReadContext& ctx) {
  const ScanAxis axis = ScanAxisOf(scan, ctx);
  r.scan_type = axis.scan_type;
  std::string_view mode = scan.attribute("mode").value();
  if (mode == "Continuous") r.scan_mode = 1;
  else if (!mode.empty()) r.scan_mode = 0;
  xml_node points = Child(scan, "dataPoints");
  ReadCountingTime(points, r, ctx);
  std::vector<float>& values = ctx.State<HeldValues>().values;
  std::vector<double> precise;
  if (!ReadIntensities(points, r, values, precise, attenuated, ctx)) return false;
  if (ctx.range) ctx.range->precise_values = std::move(precise);
  if (!ReadPositions(points, axis, values.size(), r, ctx)) return false;
  r.step_count = static_cast<int32_t>(values.size());
  return true;
}

// Every header item of the document: the file's (sample, comment, the
// measurement's beam paths and wavelengths) and the scan's own, all but
// the lists of data.
void KeepHeaderItems(xml_node root, xml_node measurement, xml_node scan, ReadContext& ctx) {
  if (ctx.file_items) {
    AppendXmlItems(root, "xrdMeasurements", {"xrdMeasurement"}, *ctx.file_items);
    AppendXmlItems(measurement, "xrdMeasurement", {"scan"}, *ctx.file_items);
  }
  if (ctx.range)
    AppendXmlItems(scan, "scan", {"intensities", "counts", "listPositions", "beamAttenuationFactors", "countingTimes"},
                   ctx.range->source_header);
}

// Loads the whole file, bounded, into a buffer the document then owns, and
// parses it there.
ReadStatus LoadDocument(SourceFile& file, pugi::xml_document& doc, ReadContext& ctx) {
  if (file.size() > kLargestDocument) {
    ctx.diag.Fail("the XML document is " + GroupDigits(file.size()) + " bytes, more than the " +
                  GroupDigits(kLargestDocument) + " this reader loads");
    return kStop;
  }
  const std::size_t size = static_cast<std::size_t>(file.size());
  char* bytes = static_cast<char*>(pugi::get_memory_allocation_function()(size + 1));
  if (!bytes) return ENOMEM;
  std::size_t got = 0;
  file.Seek(0);
  if (int err = file.Read(bytes, size, got)) {
    pugi::get_memory_deallocation_function()(bytes);
    return err;
  }
  pugi::xml_parse_result parsed = doc.load_buffer_inplace_own(bytes, got, pugi::parse_default | pugi::parse_doctype);
  if (!parsed) {
    ctx.diag.Fail(CFormat("malformed XML: %s at offset %lld", parsed.description(),
                          static_cast<long long>(parsed.offset)));
    return kStop;
  }
  for (xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype && std::strstr(n.value(), "ENTITY")) {
      ctx.diag.Fail("the XML document declares entities of its own, which are not accepted");
      return kStop;
    }
  }
  return kOk;
}

// The parsed document and its scans (every scan of every measurement, in
// document order: each is a range). Parsed once per open: when every range
// is read, the pipeline carries it from one range to the next.
struct XrdmlScans {
  pugi::xml_document doc;
  std::vector<std::pair<xml_node, xml_node>> scans;
  bool parsed = false;
};

ReadStatus ParseScans(SourceFile& file, XrdmlScans& found, ReadContext& ctx) {
  if (ReadStatus status = LoadDocument(file, found.doc, ctx); status != kOk) return status;
  xml_node root = found.doc.document_element();
  if (LocalName(root.name()) != kRoot) {
    ctx.diag.Fail(std::string("the XML root element is <") + root.name() + ">, not <xrdMeasurements>");
    return kStop;
  }
  for (xml_node m : Children(root, "xrdMeasurement"))
    for (xml_node s : Children(m, "scan")) found.scans.emplace_back(m, s);
  found.parsed = true;
  return kOk;
}

ReadStatus ReadScanHeaders(xml_node root, xml_node measurement, xml_node scan, RawFileHeader& h, RawRangeHeader& r,
                           ReadContext& ctx) {
  h.measurement_status = StatusCode(scan.attribute("status").value());
  ReadSampleAndComment(root, measurement, h);
  ReadWavelengths(measurement, h, r);
  ReadTube(measurement, h, r);
  ReadTimeStamp(Child(scan, "header"), h);
  bool attenuated = false;
  if (!ReadScan(scan, r, attenuated, ctx)) return kStop;
  KeepHeaderItems(root, measurement, scan, ctx);
  // Said first in the comment, where the listing finds it.
  if (attenuated) {
    std::string comment(FieldText(h.comment));
    SetFieldText(h.comment, std::string(kAttenuationAppliedNote) + (comment.empty() ? "" : ". " + comment));
  }
  return kOk;
}

#endif  // TALVOR_HAVE_PUGIXML

}  // namespace

ReadStatus ProbeXrdml(SourceFile& file, ReadContext&) {
  std::string head(kProbeWindow, '\0');
  std::size_t got = 0;
  int err = file.Read(head.data(), head.size(), got);
  if (err) return err;
  head.resize(got);
  if (LocalName(FirstElementName(head)) != kRoot) return kNotThisFormat;
  return file.Seek(0);
}

#ifdef TALVOR_HAVE_PUGIXML

ReadStatus ReadXrdmlHeaders(SourceFile& file, RawFileHeader& h, RawRangeHeader& r, ReadContext& ctx) {
  InitFileHeader(h);
  InitRangeHeader(r);
  ctx.State<HeldValues>().values.clear();
  XrdmlScans own;
  XrdmlScans& found = ctx.carry ? ctx.carry->Get<XrdmlScans>() : own;
  if (!found.parsed)
    if (ReadStatus status = ParseScans(file, found, ctx); status != kOk) return status;
  h.range_count = static_cast<int32_t>(found.scans.size());
  if (found.scans.empty()) {
    ctx.diag.Fail("the XRDML document holds no scan");
    return kStop;
  }
  if (ctx.requested_range > h.range_count) return kOk;  // the pipeline names the missing range
  auto [measurement, scan] = found.scans[static_cast<std::size_t>(ctx.requested_range - 1)];
  return ReadScanHeaders(found.doc.document_element(), measurement, scan, h, r, ctx);
}

#endif  // TALVOR_HAVE_PUGIXML

const FormatCodec& XrdmlCodec() {
#ifdef TALVOR_HAVE_PUGIXML
  static const FormatCodec codec = {.code = SourceFormat{34},
                                    .name = "PANalytical XRDML.",
                                    .description = "PANalytical XRDML",
                                    .probe = ProbeXrdml,
                                    .read_headers = ReadXrdmlHeaders,
                                    .read_data = ReadHeldValues,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .layout = "the XRDML schemas; real files"};
#else
  static const FormatCodec codec = {.code = SourceFormat{34},
                                    .name = "PANalytical XRDML.",
                                    .description = "PANalytical XRDML (needs pugixml)",
                                    .probe = ProbeXrdml,
                                    .min_bytes_per_value = 1,
                                    .available = false,
                                    .layout = "the XRDML schemas; real files"};
#endif
  return codec;
}

}  // namespace talvor
