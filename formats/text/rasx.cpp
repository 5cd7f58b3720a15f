// Rigaku RASX (SmartLab Studio II): a zip container holding, for each scan
// N, "DataN/ProfileN.txt" (UTF-8 with a byte order mark, rows of
// "position<TAB>intensity<TAB>attenuation") and
// "DataN/MesurementConditionsN.xml" (spelled so by the writer) with the
// scan's conditions, plus "root.xml" with a hash per member. Every scan is
// one range of the record.
//
// Based on the public descriptions of the layout in GSAS-II's Rigaku
// importer and the FAIRmat XRD readers. The conditions document holds the
// keys of the RAS text format twice: as <RASHeader> pairs ("*KEY", value),
// and, for the values read here, in named elements (<GeneralInformation>,
// <ScanInformation>, <HWConfigurations>/<XrayGenerator>, <Axes>/<Axis>).
// Both are gathered under their RAS key names, the named elements winning,
// and the scan is turned into a range exactly as a RAS scan is.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/text/ras.h"
#include "formats/common/xml_member.h"
#include "formats/common/xml_items.h"
#include "formats/common/zip_container.h"

#ifdef TALVOR_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace talvor {
namespace {

constexpr std::size_t kProbeWindow = 64 * 1024;
// Largest members read: a profile row takes at least a dozen bytes, so
// this is some twenty million points; the conditions are some 100 kB.
constexpr int64_t kLargestProfile = 256LL * 1024 * 1024;
constexpr int64_t kLargestConditions = 32LL * 1024 * 1024;

// The scan number of "DataN/ProfileN.txt" (or of the conditions member),
// or -1 for any other name.
int64_t ScanMemberNumber(std::string_view name, std::string_view member, std::string_view extension) {
  if (name.substr(0, 4) != "Data") return -1;
  std::size_t slash = name.find('/');
  if (slash == std::string_view::npos || slash == 4) return -1;
  int64_t number = -1;
  auto [end, ec] = std::from_chars(name.data() + 4, name.data() + slash, number);
  if (ec != std::errc() || end != name.data() + slash || number < 0) return -1;
  std::string expected = std::string(member) + std::to_string(number) + std::string(extension);
  return name.substr(slash + 1) == expected ? number : -1;
}

// The writer spells the conditions member "MesurementConditions"; the
// correct spelling is accepted as well.
constexpr const char* kConditionsNames[] = {"MesurementConditions", "MeasurementConditions"};

bool IsRasxMember(std::string_view name) {
  if (name == "root.xml" || ScanMemberNumber(name, "Profile", ".txt") >= 0) return true;
  return std::any_of(std::begin(kConditionsNames), std::end(kConditionsNames),
                     [&](const char* member) { return ScanMemberNumber(name, member, ".xml") >= 0; });
}

#if defined(TALVOR_HAVE_PUGIXML) && defined(TALVOR_HAVE_LIBZIP)

using pugi::xml_node;

std::string Text(xml_node node) {
  std::string_view text = node.child_value();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return std::string(text);
}

struct KeyOfElement {
  const char* element;
  const char* key;
};

constexpr KeyOfElement kGeneral[] = {
    {"SampleName", "FILE_SAMPLE"}, {"Operator", "FILE_OPERATOR"}, {"Comment", "FILE_COMMENT"}, {"Memo", "FILE_MEMO"}};
constexpr KeyOfElement kScan[] = {
    {"AxisName", "MEAS_SCAN_AXIS_X_INTERNAL"}, {"Mode", "MEAS_SCAN_MODE"},
    {"Start", "MEAS_SCAN_START"},              {"Stop", "MEAS_SCAN_STOP"},
    {"Step", "MEAS_SCAN_STEP"},                {"Speed", "MEAS_SCAN_SPEED"},
    {"SpeedUnit", "MEAS_SCAN_SPEED_UNIT"},     {"IntensityUnit", "MEAS_SCAN_UNIT_Y"},
    {"StartTime", "MEAS_SCAN_START_TIME"},     {"DataCount", "MEAS_DATA_COUNT"}};
constexpr KeyOfElement kGenerator[] = {
    {"TargetName", "HW_XG_TARGET_NAME"},
    {"Voltage", "MEAS_COND_XG_VOLTAGE"},
    {"Current", "MEAS_COND_XG_CURRENT"},
    {"WaveType", "MEAS_COND_XG_WAVE_TYPE"},
    {"WavelengthKalpha1", "HW_XG_WAVE_LENGTH_ALPHA1"},
    {"WavelengthKalpha2", "HW_XG_WAVE_LENGTH_ALPHA2"},
    {"WavelengthKbeta", "HW_XG_WAVE_LENGTH_BETA"}};

template <std::size_t N>
void Gather(xml_node parent, const KeyOfElement (&table)[N], RigakuKeys& keys) {
  for (const KeyOfElement& e : table) {
    xml_node node = parent.child(e.element);
    if (node) keys[e.key] = Text(node);
  }
}

void GatherConditions(xml_node root, RigakuKeys& keys) {
  for (xml_node pair : root.child("RASHeader").children("Pair")) {
    xml_node name = pair.child("string");
    std::string key = Text(name);
    if (!key.empty() && key.front() == '*') key.erase(0, 1);
    if (!key.empty()) keys[key] = Text(name.next_sibling("string"));
  }
  Gather(root.child("GeneralInformation"), kGeneral, keys);
  Gather(root.child("ScanInformation"), kScan, keys);
  Gather(root.child("HWConfigurations").child("XrayGenerator"), kGenerator, keys);
  int index = 0;
  for (xml_node axis : root.child("Axes").children("Axis")) {
    const std::string n = std::to_string(index++);
    keys["MEAS_COND_AXIS_NAME-" + n] = axis.attribute("Name").value();
    keys["MEAS_COND_AXIS_POSITION-" + n] = axis.attribute("Position").value();
  }
}

bool ReadConditions(ZipContainer& zip, const std::string& name, RigakuScan& scan, ReadContext& ctx) {
  XmlMember member;
  if (!ReadXmlMember(zip, name, kLargestConditions, member, ctx)) return false;
  GatherConditions(member.doc.document_element(), scan.keys);
  // Every item of the conditions, as the member holds them: the RAS header
  // pairs as key and value, the rest by element path.
  xml_node root = member.doc.document_element();
  for (xml_node pair : root.child("RASHeader").children("Pair")) {
    xml_node key = pair.child("string");
    scan.items.push_back({Text(key), Text(key.next_sibling("string")), ""});
  }
  AppendXmlItems(root, "", {"RASHeader"}, scan.items);
  return true;
}

// The scan numbers that have a profile member, in order.
std::vector<std::pair<int64_t, std::string>> Profiles(const ZipContainer& zip) {
  std::vector<std::pair<int64_t, std::string>> profiles;
  for (const std::string& name : zip.names()) {
    int64_t number = ScanMemberNumber(name, "Profile", ".txt");
    if (number >= 0) profiles.emplace_back(number, name);
  }
  std::sort(profiles.begin(), profiles.end());
  return profiles;
}

// The rows of a profile member parsed as it inflates, whole lines at a
// time, so the member is never held whole. What the rows say is kept
// aside until the member has proved sound: a damaged member is refused for
// its damage, whatever its rows held.
class ProfileRows {
 public:
  ProfileRows(std::string_view profile, RigakuScan& scan) : profile_(profile), scan_(scan) {}

  void Feed(std::string_view piece) {
    if (!rows_ctx_.diag.failure.empty()) return;
    pending_.append(piece);
    if (!bom_checked_) {
      if (pending_.size() < 3) return;  // the mark counts only at the very start
      SkipByteOrderMark();
    }
    const std::size_t lines_end = pending_.rfind('\n');
    if (lines_end == std::string::npos) return;
    ParseRigakuRows(std::string_view(pending_).substr(0, lines_end + 1), profile_, scan_, rows_ctx_, false);
    pending_.erase(0, lines_end + 1);
  }

  // After the member was read whole: the rows of its last line, and what
  // the rows said handed to ctx.
  bool Finish(ReadContext& ctx) {
    if (!bom_checked_) SkipByteOrderMark();
    if (rows_ctx_.diag.failure.empty()) ParseRigakuRows(pending_, profile_, scan_, rows_ctx_, true);
    for (std::string& warning : rows_ctx_.diag.warnings) ctx.diag.Warn(std::move(warning));
    if (rows_ctx_.diag.failure.empty()) return true;
    ctx.diag.Fail(std::move(rows_ctx_.diag.failure));
    return false;
  }

 private:
  void SkipByteOrderMark() {
    if (std::string_view(pending_).substr(0, 3) == "\xEF\xBB\xBF") pending_.erase(0, 3);
    bom_checked_ = true;
  }

  std::string profile_;
  RigakuScan& scan_;
  ReadContext rows_ctx_;
  std::string pending_;  // the start of a line not yet ended
  bool bom_checked_ = false;
};

bool ReadProfile(ZipContainer& zip, const std::string& profile, RigakuScan& scan, ReadContext& ctx) {
  ProfileRows rows(profile, scan);
  if (!zip.StreamMember(profile, kLargestProfile, [&rows](std::string_view piece) { rows.Feed(piece); }, ctx))
    return false;
  return rows.Finish(ctx);
}

bool ReadScan(ZipContainer& zip, int64_t number, const std::string& profile, Measurement& m, ReadContext& ctx) {
  RigakuScan scan;
  const auto& names = zip.names();
  std::string conditions;
  for (const char* member : kConditionsNames) {
    std::string name = CFormat("Data%lld/%s%lld.xml", static_cast<long long>(number), member,
                               static_cast<long long>(number));
    if (std::find(names.begin(), names.end(), name) != names.end()) conditions = name;
  }
  if (!conditions.empty()) {
    if (!ReadConditions(zip, conditions, scan, ctx)) return false;
  } else {
    ctx.diag.Warn(profile + " has no conditions member; the scan is read without its header values");
  }
  if (!ReadProfile(zip, profile, scan, ctx)) return false;
  return AddRigakuScan(std::move(scan), m, ctx);
}

#endif

}  // namespace

ReadStatus ProbeRasx(SourceFile& file, ReadContext&) {
  int err = 0;
  std::vector<std::string> names = LeadingZipNames(file, kProbeWindow, err);
  if (err) return err;
  if (!std::any_of(names.begin(), names.end(), IsRasxMember)) return kNotThisFormat;
  return file.Seek(0);
}

#if defined(TALVOR_HAVE_PUGIXML) && defined(TALVOR_HAVE_LIBZIP)

ReadStatus ReadRasx(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::unique_ptr<ZipContainer> zip = ZipContainer::Open(file, ctx);
  if (!zip) return kStop;
  auto profiles = Profiles(*zip);
  if (profiles.empty()) {
    ctx.diag.Fail("the RASX container holds no scan (no DataN/ProfileN.txt member)");
    return kStop;
  }
  for (const auto& [number, name] : profiles)
    if (!ReadScan(*zip, number, name, m, ctx)) return kStop;
  return kOk;
}

const FormatCodec& RasxCodec() {
  static const FormatCodec codec = {.code = SourceFormat{41},
                                    .name = "Rigaku RASX.",
                                    .description = "Rigaku RASX",
                                    .probe = ProbeRasx,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadRasx,
                                    .layout = "XML and RAS text in a zip; real files"};
  return codec;
}

#else

const FormatCodec& RasxCodec() {
  static const FormatCodec codec = {.code = SourceFormat{41},
                                    .name = "Rigaku RASX.",
                                    .description = "Rigaku RASX (needs minizip and pugixml)",
                                    .probe = ProbeRasx,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = false,
                                    .layout = "XML and RAS text in a zip; real files"};
  return codec;
}

#endif

}  // namespace talvor
