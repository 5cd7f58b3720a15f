// Bruker BRML (DIFFRAC.SUITE): a zip container of XML documents. Each
// "ExperimentN/RawDataM.xml" holds <RawData> with <DataRoutes>; every
// <DataRoute> with <Datum> rows is one range of the record. A Datum row is
// comma-separated numbers whose columns the route's <DataViews> describe:
// the FixedRawDataView "MeasuredTime" and "AbsorptionFactor", a
// VaryingRawDataView "ScanAxes" (one column per <FieldDefinitions>), and a
// RecordedRawDataView with the counts. <ScanInformation> names the scan
// (ScanName, ScanMode), its axes (<ScanAxes>/<ScanAxisInfo> with Start,
// Stop, Increment), MeasurementPoints and TimePerStep(Effective); <FixedInformation>
// holds the sample (<InfoItem Name="SampleName">), the fixed drives and the
// tube (<Tube> with WaveLength* values, <TubeMaterial>, <Generator>).
//
// Based on the public descriptions of the layout in GSAS-II's BRML importer,
// solarchemist/xrdtools and the FAIRmat XRD readers. The counts are kept as
// stored: the absorption factor of a row is reported, not applied.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/registry.h"
#include "core/scanned_axis.h"
#include "formats/common/scan_grid.h"
#include "formats/common/text_buffer.h"
#include "formats/common/whole_number.h"
#include "formats/common/number_columns.h"
#include "formats/common/xml_items.h"
#include "formats/common/xml_stream.h"
#include "formats/common/zip_container.h"

#ifdef TALVOR_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace talvor {
namespace {

constexpr std::size_t kProbeWindow = 64 * 1024;
// Largest RawData document read: a Datum row takes some 20 bytes at least,
// so this is some ten million points (a million-point scan is some 50 MB).
constexpr int64_t kLargestRawData = 256LL * 1024 * 1024;
// Columns of a Datum row when the route has no DataViews: time, absorption
// factor, the scan axes, and the counts last.
constexpr int kDefaultAbsorptionColumn = 1;
constexpr int kDefaultAxesColumn = 2;
// A Datum row with more columns than this is not read as one.
constexpr int kMostColumns = 64;

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "ExperimentN/..." or "experimentCollection.xml": the names BRML starts with.
bool IsBrmlMember(std::string_view name) {
  if (name == "experimentCollection.xml") return true;
  std::size_t slash = name.find('/');
  return slash != std::string_view::npos && name.substr(0, 10) == "Experiment" && IsDigits(name.substr(10, slash - 10));
}

// "ExperimentN/RawDataM.xml" (any folder): true for the scan documents.
bool IsRawData(std::string_view name) {
  std::size_t slash = name.rfind('/');
  std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return file.substr(0, 7) == "RawData" && file.size() > 11 && file.substr(file.size() - 4) == ".xml" &&
         IsDigits(file.substr(7, file.size() - 11));
}

#if defined(TALVOR_HAVE_PUGIXML) && defined(TALVOR_HAVE_LIBZIP)

using pugi::xml_node;

// A number between blanks or tabs; ParseNumber reads a '+' before it as
// from_chars would after one '+' is taken off.
bool ToNumber(std::string_view token, double& value) {
  while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
  return ParseNumber(token, value);
}

std::string Text(xml_node node) {
  std::string_view text = node.child_value();
  while (!text.empty() && std::strchr(" \t\r\n", text.front())) text.remove_prefix(1);
  while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool Number(xml_node node, double& value) { return node && ToNumber(Text(node), value); }
bool ValueAttribute(xml_node node, double& value) { return node && ToNumber(node.attribute("Value").value(), value); }

xml_node Descendant(xml_node node, const char* name) {
  return node.find_node([name](xml_node n) { return std::strcmp(n.name(), name) == 0; });
}

// Where the values of a Datum row stand.
struct Columns {
  int absorption = kDefaultAbsorptionColumn;
  int counts = -1;  // -1: the last column
  int axes = kDefaultAxesColumn;
  std::vector<std::string> axis_names;  // the ScanAxes fields, in column order
};

Columns ColumnsOf(xml_node route) {
  Columns c;
  bool counts_found = false;
  for (xml_node view : route.child("DataViews").children("RawDataView")) {
    std::string_view type = view.attribute("xsi:type").value();
    const int start = view.attribute("Start").as_int(-1);
    if (start < 0 || start >= kMostColumns) continue;
    if (type == "FixedRawDataView" && std::string_view(view.attribute("LogicName").value()) == "AbsorptionFactor") {
      c.absorption = start;
    } else if (type == "VaryingRawDataView" &&
               std::string_view(view.child("Varying").attribute("LogicName").value()) == "ScanAxes") {
      c.axes = start;
      for (xml_node field : view.child("Varying").children("FieldDefinitions"))
        c.axis_names.emplace_back(field.attribute("FieldName").value());
    } else if (type == "RecordedRawDataView" && !counts_found) {
      // The first recording, or the one marked as measured data 0.
      c.counts = start;
      counts_found = view.attribute("MeasuredDataIndex").empty() || view.attribute("MeasuredDataIndex").as_int() == 0;
    }
  }
  return c;
}

// The scanned axes of the route, as <ScanAxes> lists them.
struct ScanAxis {
  std::string name;
  double start = 0, increment = 0;
};

std::vector<ScanAxis> ScanAxesOf(xml_node scan) {
  std::vector<ScanAxis> axes;
  for (xml_node info : scan.child("ScanAxes").children("ScanAxisInfo")) {
    ScanAxis a;
    a.name = info.attribute("AxisName").value();
    Number(info.child("Start"), a.start);
    Number(info.child("Increment"), a.increment);
    axes.push_back(a);
  }
  return axes;
}

bool Named(const std::vector<ScanAxis>& axes, std::string_view name) {
  return std::any_of(axes.begin(), axes.end(), [&](const ScanAxis& a) { return a.name == name; });
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Scan type: coupled when 2-theta and theta move together, else the one
// axis that moves.
int32_t ScanTypeOf(xml_node scan, const std::vector<ScanAxis>& axes, ReadContext& ctx) {
  std::string_view name = scan.attribute("ScanName").value();
  if (Named(axes, "TwoTheta") && Named(axes, "Theta")) return name == "UnlockedCoupled" ? 1 : 0;
  if (axes.empty()) return 0;
  const std::string& axis = axes.front().name;
  if (axis == "TwoTheta") return 2;
  const int32_t type = ScanTypeOfWord(DriveWords::kUxd, Upper(axis));
  if (type >= 0) return type;
  ctx.diag.Warn("scan axis \"" + axis + "\" is not known; read as a 2Theta scan");
  return 0;
}

// The row values: the position of the first scanned axis, the counts, the
// first theta of a coupled scan and what the absorption factors say.
struct Rows {
  std::vector<double> positions;
  double first_theta = 0;
  bool has_theta = false;
  std::vector<float> counts;
  int64_t absorbed = 0;  // rows with an absorption factor other than 1
  double largest_absorption = 1.0;
};

// Splits a Datum row at its commas into at most kMostColumns numbers.
int SplitRow(std::string_view text, double* values) {
  int n = 0;
  while (n < kMostColumns) {
    std::size_t comma = text.find(',');
    if (!ToNumber(text.substr(0, comma), values[n])) return -1;
    ++n;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return n;
}

// The Datum rows of the routes, taken from the document as it streams by:
// the numbers of each route's rows, held until its DataViews (which follow
// the rows) say what the columns are.
class DatumRows : public XmlStream::Bulk {
 public:
  // Datum children of a DataRoute in <RawData>/<DataRoutes>.
  bool Takes(xml_node parent, std::string_view name) override {
    if (name != "Datum") return false;
    if (parent == last_parent_) return true;  // the next row of the same route
    if (std::strcmp(parent.name(), "DataRoute") != 0) return false;
    xml_node routes = parent.parent();
    if (std::strcmp(routes.name(), "DataRoutes") != 0 || routes.parent() != routes.root().child("RawData"))
      return false;
    last_parent_ = parent;
    return true;
  }
  void Take(xml_node route, std::string_view text) override {
    if (route != last_route_) {
      last_route_ = route;
      // Only the first <DataRoutes> is read.
      last_index_ = route.parent() == route.parent().parent().child("DataRoutes") ? IndexOf(route) : kNone;
    }
    if (last_index_ == kNone) return;
    NumberColumns& rows = routes_[last_index_].second;
    // Reading stops at the first row that is not numbers: none after it is looked at.
    if (rows.rows() > 0 && rows.Width(rows.rows() - 1) < 0) return;
    double values[kMostColumns];
    rows.Add(values, SplitRow(text, values));
  }
  // The rows of a route; null when it has none.
  const NumberColumns* Find(xml_node route) const {
    for (const auto& [node, rows] : routes_)
      if (node == route) return &rows;
    return nullptr;
  }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;
  std::size_t IndexOf(xml_node route) {
    for (std::size_t i = 0; i < routes_.size(); ++i)
      if (routes_[i].first == route) return i;
    routes_.emplace_back(route, NumberColumns());
    return routes_.size() - 1;
  }
  std::vector<std::pair<xml_node, NumberColumns>> routes_;
  xml_node last_parent_, last_route_;
  std::size_t last_index_ = kNone;
};

bool ReadRows(const NumberColumns& table, const Columns& c, int axis_column, int theta_column, Rows& rows,
              ReadContext& ctx) {
  rows.positions.reserve(static_cast<std::size_t>(table.rows()));
  rows.counts.reserve(static_cast<std::size_t>(table.rows()));
  for (int64_t i = 0; i < table.rows(); ++i) {
    const int64_t row = i + 1;
    const int n = table.Width(i);
    const int counts = c.counts >= 0 ? c.counts : n - 1;
    if (n < 0 || counts < 0 || counts >= n || axis_column >= n) {
      ctx.diag.Fail(CFormat("Datum row %lld is not a row of numbers with counts in column %d and the scan axis "
                            "in column %d",
                            static_cast<long long>(row), counts + 1, axis_column + 1));
      return false;
    }
    rows.positions.push_back(table.At(i, axis_column));
    if (row == 1 && theta_column >= 0 && theta_column < n) {
      rows.first_theta = table.At(i, theta_column);
      rows.has_theta = true;
    }
    rows.counts.push_back(static_cast<float>(table.At(i, counts)));
    const double absorption = c.absorption < n ? table.At(i, c.absorption) : 1.0;
    if (absorption != 1.0) {
      ++rows.absorbed;
      rows.largest_absorption = std::max(rows.largest_absorption, absorption);
    }
  }
  return true;
}

int ColumnOfAxis(const Columns& c, std::string_view axis, int fallback) {
  for (std::size_t i = 0; i < c.axis_names.size(); ++i)
    if (c.axis_names[i] == axis) return c.axes + static_cast<int>(i);
  return fallback;
}

// "2015-06-04T11:30:38.81-05:00" -> "06/04/15" and "11:30:38".
void SetTimeStamp(std::string_view stamp, RawFileHeader& h) {
  if (stamp.size() < 19 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T') return;
  SetFieldText(h.measure_date, std::string(stamp.substr(5, 2)) + "/" + std::string(stamp.substr(8, 2)) + "/" +
                                   std::string(stamp.substr(2, 2)));
  SetFieldText(h.measure_time, stamp.substr(11, 8));
}

std::string InfoItem(xml_node fixed, std::string_view name) {
  for (xml_node data : fixed.child("MethodInformation").children("InfoData"))
    for (xml_node item : data.child("InfoList").children("InfoItem"))
      if (name == item.attribute("Name").value()) return item.attribute("Value").value();
  return {};
}

void ReadTube(xml_node fixed, RawFileHeader& h, RawRangeHeader& r) {
  xml_node tube = Descendant(fixed.child("Instrument"), "Tube");
  if (!tube) return;
  ValueAttribute(tube.child("WaveLengthAlpha1"), h.alpha1_wavelength);
  ValueAttribute(tube.child("WaveLengthAlpha2"), h.alpha2_wavelength);
  ValueAttribute(tube.child("WaveLengthBeta"), h.beta_wavelength);
  ValueAttribute(tube.child("WaveLengthRatio"), h.alpha_ratio);
  if (!ValueAttribute(tube.child("WaveLengthAverage"), h.alpha_average)) h.alpha_average = h.alpha1_wavelength;
  r.selected_wavelength = h.alpha_average;
  SetFieldText(h.anode_material, Text(tube.child("TubeMaterial")));
  double value = 0;
  xml_node generator = tube.child("Generator");
  if (ValueAttribute(generator.child("Voltage"), value))
    SetWholeNumber(value, r.generator_voltage, Fraction::kRounded, 1, kMostGeneratorSetting);
  if (ValueAttribute(generator.child("Current"), value))
    SetWholeNumber(value, r.generator_current, Fraction::kRounded, 1, kMostGeneratorSetting);
  double radius = 0;
  if (ValueAttribute(Descendant(fixed.child("Instrument"), "Radius"), radius) && radius > 0)
    h.goniometer_radius = static_cast<float>(radius);
}

void ReadFileHeader(xml_node raw, RawFileHeader& h, RawRangeHeader& r) {
  std::string status = Text(raw.child("MeasurementStatus"));
  h.measurement_status = status.find("Abort") != std::string::npos ? 3 : 1;
  SetTimeStamp(Text(raw.child("TimeStampStarted")), h);
  xml_node fixed = raw.child("FixedInformation");
  SetFieldText(h.sample_name, InfoItem(fixed, "SampleName"));
  std::string user = InfoItem(fixed, "User");
  if (user.empty()) user = raw.child("Identifier").attribute("UserName").value();
  SetFieldText(h.user, user);
  SetFieldText(h.comment, InfoItem(fixed, "Comment"));
  ReadTube(fixed, h, r);
}

// Positions of the drives that stand still (<Drives>/<InfoData>).
void ReadFixedDrives(xml_node raw, RawRangeHeader& r) {
  for (xml_node drive : raw.child("FixedInformation").child("Drives").children("InfoData")) {
    const int32_t type = ScanTypeOfWord(DriveWords::kUxd, Upper(drive.attribute("LogicName").value()));
    double position = 0;
    if (type >= 2 && ValueAttribute(drive.child("Position"), position)) r.*StartFieldOf(type) = position;
  }
}

void SetScanMode(xml_node scan, RawRangeHeader& r) {
  std::string mode = Text(scan.child("ScanMode"));
  if (mode == "StepScan") r.scan_mode = 0;
  else if (!mode.empty()) r.scan_mode = 1;  // continuous, PSD fast and the other moving scans
}

void NoteAbsorption(const Rows& rows, int32_t number, ReadContext& ctx) {
  if (rows.absorbed == 0) return;
  ctx.diag.Warn(CFormat("range %d: %lld points were measured with an absorber in the beam (factor up to %g); "
                        "their counts are kept as stored",
                        number, static_cast<long long>(rows.absorbed), rows.largest_absorption));
}

// The range header of a route, and the file header from the first route.
void FillRouteHeader(xml_node raw, xml_node scan, const std::vector<ScanAxis>& axes, Measurement& m,
                     RawRangeHeader& r, ReadContext& ctx) {
  InitRangeHeader(r);
  if (m.ranges.empty()) {
    ReadFileHeader(raw, m.file_header, r);
  } else {
    // Later ranges keep the file header of the first; their tube settings are their own.
    RawFileHeader scratch;
    InitFileHeader(scratch);
    ReadTube(raw.child("FixedInformation"), scratch, r);
  }
  r.scan_type = ScanTypeOf(scan, axes, ctx);
  ReadFixedDrives(raw, r);
  SetScanMode(scan, r);
  // A position-sensitive detector counts each step in every channel: the
  // effective time is what the counts were collected over.
  double time = 0;
  if ((Number(scan.child("TimePerStepEffective"), time) && time > 0) ||
      (Number(scan.child("TimePerStep"), time) && time > 0))
    r.step_time = static_cast<float>(time);
}

bool ReadRoute(xml_node raw, xml_node route, const NumberColumns& table, Measurement& m, ReadContext& ctx) {
  xml_node scan = route.child("ScanInformation");
  std::vector<ScanAxis> axes = ScanAxesOf(scan);
  const int32_t number = static_cast<int32_t>(m.ranges.size()) + 1;
  if (axes.empty() && scan.child("ScaleAxes").child("ScaleAxisInfo")) {
    ctx.diag.Fail(CFormat("range %d was measured with the detector standing still (one frame over its channels), "
                          "not as a scan; such data are not read",
                          number));
    return false;
  }
  RawRangeHeader r;
  FillRouteHeader(raw, scan, axes, m, r, ctx);

  const Columns c = ColumnsOf(route);
  const std::string axis_name = axes.empty() ? std::string("TwoTheta") : axes.front().name;
  const int axis_column = ColumnOfAxis(c, axis_name, c.axes);
  const int theta_column = r.scan_type <= 1 ? ColumnOfAxis(c, "Theta", -1) : -1;
  Rows rows;
  if (!ReadRows(table, c, axis_column, theta_column, rows, ctx)) return false;
  double start = axes.empty() ? 0.0 : axes.front().start, step = axes.empty() ? 0.0 : axes.front().increment;
  std::vector<double> listed;
  if (rows.positions.size() == 1) start = rows.positions.front();
  if (rows.positions.size() >= 2) ListedGrid(std::move(rows.positions), start, step, listed);
  r.*StartFieldOf(r.scan_type) = start;
  r.step_size = step;
  if (rows.has_theta) r.theta_start = rows.first_theta;
  NoteAbsorption(rows, number, ctx);

  double declared = 0;
  Number(scan.child("MeasurementPoints"), declared);
  const bool first = m.ranges.empty();
  MeasuredRange& range = m.AddRange(r, std::move(rows.counts));
  range.positions = std::move(listed);
  range.KeepExtrasInStep();
  // The document's header items: the file's once, each route its own.
  if (first) AppendXmlItems(raw, "RawData", {"DataRoutes"}, m.source_header);
  AppendXmlItems(route, "DataRoute", {"Datum"}, range.source_header);
  if (SetWholeNumber(declared, range.declared_points, Fraction::kTruncated, range.point_count() + 1, kMostDeclaredPoints)) {
    ctx.diag.Warn("range " + std::to_string(number) + ": file ends after " + GroupDigits(range.point_count()) +
                  " of " + GroupDigits(range.declared_points) + " points");
  }
  return true;
}

// The member is read as it inflates: a tree of all but its Datum rows,
// whose numbers go straight into each route's table.
bool ReadRawData(ZipContainer& zip, const std::string& name, Measurement& m, ReadContext& ctx) {
  DatumRows datums;
  XmlStream xml(datums);
  if (!zip.StreamMember(name, kLargestRawData, [&xml](std::string_view piece) { xml.Feed(piece); }, ctx))
    return false;
  if (!xml.Finish()) {
    ctx.diag.Fail(name + ": " + xml.problem());
    return false;
  }
  xml_node raw = xml.document().child("RawData");
  if (!raw) {
    ctx.diag.Fail(name + ": the root element is not <RawData>");
    return false;
  }
  for (xml_node route : raw.child("DataRoutes").children("DataRoute")) {
    const NumberColumns* table = datums.Find(route);
    if (!table) continue;
    if (!ReadRoute(raw, route, *table, m, ctx)) return false;
  }
  return true;
}

// The RawData members in the order of their experiment and scan numbers.
std::vector<std::string> RawDataMembers(const ZipContainer& zip) {
  std::vector<std::string> names;
  for (const std::string& name : zip.names())
    if (IsRawData(name)) names.push_back(name);
  auto numbers = [](const std::string& name) {
    std::vector<long long> out;
    for (std::size_t i = 0; i < name.size();) {
      if (name[i] < '0' || name[i] > '9') {
        ++i;
        continue;
      }
      long long v = 0;
      auto [end, ec] = std::from_chars(name.data() + i, name.data() + name.size(), v);
      out.push_back(v);
      i = static_cast<std::size_t>(end - name.data());
    }
    return out;
  };
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return numbers(a) < numbers(b); });
  return names;
}

#endif

}  // namespace

ReadStatus ProbeBrml(SourceFile& file, ReadContext&) {
  int err = 0;
  std::vector<std::string> names = LeadingZipNames(file, kProbeWindow, err);
  if (err) return err;
  if (!std::any_of(names.begin(), names.end(), IsBrmlMember)) return kNotThisFormat;
  return file.Seek(0);
}

#if defined(TALVOR_HAVE_PUGIXML) && defined(TALVOR_HAVE_LIBZIP)

ReadStatus ReadBrml(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::unique_ptr<ZipContainer> zip = ZipContainer::Open(file, ctx);
  if (!zip) return kStop;
  std::vector<std::string> members = RawDataMembers(*zip);
  if (members.empty()) {
    ctx.diag.Fail("the BRML container holds no scan (no RawData*.xml member)");
    return kStop;
  }
  for (const std::string& name : members)
    if (!ReadRawData(*zip, name, m, ctx)) return kStop;
  if (m.ranges.empty()) {
    ctx.diag.Fail("the BRML container holds no Datum rows");
    return kStop;
  }
  return kOk;
}

const FormatCodec& BrmlCodec() {
  static const FormatCodec codec = {.code = SourceFormat{42},
                                    .name = "Bruker BRML.",
                                    .description = "Bruker BRML",
                                    .probe = ProbeBrml,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadBrml,
                                    .layout = "XML in a zip, as DIFFRAC.SUITE writes it; real files"};
  return codec;
}

#else

const FormatCodec& BrmlCodec() {
  static const FormatCodec codec = {.code = SourceFormat{42},
                                    .name = "Bruker BRML.",
                                    .description = "Bruker BRML (needs minizip and pugixml)",
                                    .probe = ProbeBrml,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = false,
                                    .layout = "XML in a zip, as DIFFRAC.SUITE writes it; real files"};
  return codec;
}

#endif

}  // namespace talvor
