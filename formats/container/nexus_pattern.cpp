// Finding the powder pattern of a NeXus file and reading its datasets.
#ifdef TALVOR_HAVE_HDF5

#include "formats/container/nexus_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/cformat.h"

namespace talvor::nexus {

using namespace hdf5;

// Opens the root group "/" of an open HDF5 file; the returned Id carries H5Gclose as the call that
// closes the handle, and callers check ok() before use.
Id OpenRoot(hid_t file) { return Id(H5Gopen2(file, "/", H5P_DEFAULT), H5Gclose); }

namespace {

// ---- the axis ---------------------------------------------------------------

bool Contains(const std::string& text, std::initializer_list<const char*> words) {
  // Matches substrings anywhere in text, so "two_theta (degrees)" matches "two_theta" and
  // "runtime" would match "time"; an empty word list gives false.
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.find(w) != std::string::npos; });
}


// kOther marks names that plainly describe a different quantity, so such an axis is rejected even
// when its units read as degrees (e.g. "chi_deg").
enum class Quantity { kUnknown, kTwoTheta, kQ, kD, kOther };

// What the axis's name or long_name says it is ("2th_deg", "two_theta
// (degrees)", "q_nm^-1", "d_A", "chi_deg").
Quantity QuantityOfName(const std::string& lower) {
  // The order of tests matters: 2-theta words win first, then the kOther words, and only then Q
  // and d. Those two use exact or prefix tests because single letters would match almost any name
  // as substrings.
  if (Contains(lower, {"2th", "two_theta", "twotheta", "2theta", "2-theta", "tth", "two theta"})) return Quantity::kTwoTheta;
  if (Contains(lower, {"chi", "azimut", "phi", "omega", "radius", "r_mm", "energy", "time"})) return Quantity::kOther;
  if (lower == "q" || lower.rfind("q_", 0) == 0 || lower.rfind("q (", 0) == 0 || Contains(lower, {"momentum", "scattering vector"}))
    return Quantity::kQ;
  if (lower == "d" || lower.rfind("d_", 0) == 0 || lower.rfind("d (", 0) == 0 || Contains(lower, {"d-spacing", "dspacing", "d spacing"}))
    return Quantity::kD;
  return Quantity::kUnknown;
}

// A unit word: its quantity and the factor to degrees, 1/angstrom or angstrom.
Quantity QuantityOfUnit(std::string unit, double& scale) {
  // Spaces are removed so that "1 / angstrom" compares equal to "1/angstrom"; callers pass
  // lower-case text.
  unit.erase(std::remove(unit.begin(), unit.end(), ' '), unit.end());
  // The angstrom sign in its spellings (capital and small A-ring, U+212B) as "a".
  for (const char* ring : {"\xC3\x85", "\xC3\xA5", "\xE2\x84\xAB"})
    for (std::size_t at; (at = unit.find(ring)) != std::string::npos;) unit.replace(at, std::strlen(ring), "a");
  // Reset first so an unrecognised unit leaves the factor at 1; AxisUnitOf calls this twice on the
  // same out.scale and relies on the second call setting it afresh.
  scale = 1.0;
  if (unit == "deg" || unit == "degree" || unit == "degrees" || unit == "\xC2\xB0") return Quantity::kTwoTheta;
  if (unit == "rad" || unit == "radian" || unit == "radians") {
    // Radians to degrees: 0.5 rad becomes 0.5 * 57.2958 = 28.65 degrees.
    scale = 180.0 / 3.14159265358979323846;
    return Quantity::kTwoTheta;
  }
  for (const char* a : {"1/angstrom", "angstrom^-1", "angstrom-1", "1/a", "a^-1", "a-1", "1/ang"})
    if (unit == a) return Quantity::kQ;
  for (const char* nm : {"1/nm", "nm^-1", "nm-1"})
    if (unit == nm) {
      // Q in 1/nm to 1/angstrom: 10 nm^-1 * 0.1 = 1 angstrom^-1.
      scale = 0.1;
      return Quantity::kQ;
    }
  for (const char* a : {"angstrom", "a", "ang"})
    if (unit == a) return Quantity::kD;
  if (unit == "nm") {
    // d in nm to angstrom: 0.3 nm * 10 = 3 angstrom.
    scale = 10.0;
    return Quantity::kD;
  }
  return Quantity::kUnknown;
}

// The unit inside a name: "2th_deg" -> "deg", "q_nm^-1" -> "nm^-1",
// "two_theta (degrees)" -> "degrees".
std::string UnitInName(const std::string& lower) {
  // A parenthesised unit wins, taken from the last "(...)". Otherwise the text after the first '_'
  // is used, so "two_theta" without parentheses gives "theta", which QuantityOfUnit does not know.
  const std::size_t open = lower.rfind('('), close = lower.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open) return lower.substr(open + 1, close - open - 1);
  const std::size_t bar = lower.find('_');
  return bar == std::string::npos ? std::string() : lower.substr(bar + 1);
}

// The axis's kind, or false with the reason when it is not 2-theta, Q or d.
bool AxisUnitOf(hid_t axis, const std::string& name, AxisUnit& out, std::string& reason) {
  // The name is tried first; long_name is consulted only when the name says nothing.
  const std::string long_name = LowerCase(AttributeString(axis, "long_name")), lower_name = LowerCase(name);
  Quantity named = QuantityOfName(lower_name);
  if (named == Quantity::kUnknown) named = QuantityOfName(long_name);
  // Units come from the "units" attribute, else from the name. If still empty or unrecognised,
  // they come from long_name; an unrecognised "units" attribute therefore falls through to
  // long_name, not to the name.
  const std::string units = LowerCase(UnitsOf(axis));
  std::string unit_text = units;
  if (unit_text.empty()) unit_text = UnitInName(lower_name);
  if (unit_text.empty() || QuantityOfUnit(unit_text, out.scale) == Quantity::kUnknown) unit_text = UnitInName(long_name);
  Quantity measured = QuantityOfUnit(unit_text, out.scale);
  // Units decide the kind, the name only vetoes or fills in. "d" with units "1/nm" becomes Q with
  // scale 0.1; "chi_deg" is rejected; "tth" without any units is accepted.
  if (named == Quantity::kOther || (measured == Quantity::kUnknown && named != Quantity::kTwoTheta)) {
    reason = "its axis \"" + name + "\"" + (units.empty() ? "" : " (units \"" + units + "\")") +
             " is not 2-theta, Q or d";
    return false;
  }
  if (measured == Quantity::kUnknown) measured = Quantity::kTwoTheta, out.scale = 1.0;  // a 2-theta without units: degrees
  out.kind = measured == Quantity::kTwoTheta ? AxisKind::kTwoTheta
             : measured == Quantity::kQ      ? AxisKind::kQ
                                             : AxisKind::kDSpacing;
  return true;
}

// ---- the NXdata group ----------------------------------------------------------



std::vector<std::string> SplitNames(const std::vector<std::string>& texts) {
  // Splits each text on ':' and ',' and strips spaces, so {"frame, tth"} and {"frame:tth"} both
  // give {"frame", "tth"}. A trailing separator adds an empty name.
  std::vector<std::string> names;
  for (const std::string& text : texts) {
    std::size_t from = 0;
    for (std::size_t at; (at = text.find_first_of(":,", from)) != std::string::npos; from = at + 1)
      names.push_back(text.substr(from, at - from));
    names.push_back(text.substr(from));
  }
  for (std::string& n : names) n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
  return names;
}

// The group's "signal" attribute names the dataset. If it is absent, the first member (in
// MemberNames order, at most kMostMembers) whose own "signal" attribute equals 1 is used; the
// result is empty when neither is found.
std::string SignalName(hid_t group) {
  std::string name = AttributeString(group, "signal");
  if (!name.empty()) return name;
  // The older form: the signal dataset carries signal=1.
  for (const std::string& member : MemberNames(group, kMostMembers)) {
    Id dataset = OpenDataset(group, member);
    double flag = 0;
    if (dataset.ok() && AttributeNumber(dataset.get(), "signal", flag) && flag == 1) return member;
  }
  return {};
}

// The axis of the signal's last dimension (index rank - 1), "" when none is named.
std::string AxisName(hid_t group, hid_t signal, std::size_t rank) {
  // Four sources are tried in turn. First the group's "axes" list, when it has one entry per
  // dimension and its last entry is not the "." placeholder. Next a group attribute
  // "<member>_indices" equal to rank - 1. Then the signal's own "axes" list. Last, a dataset whose
  // "axis" attribute equals rank, since that form counts dimensions from 1 (axis=2 for the points
  // of a 2-D stack).
  std::vector<std::string> axes = SplitNames(AttributeStrings(group, "axes"));
  if (axes.size() == rank && axes.back() != ".") return axes.back();
  for (const std::string& member : MemberNames(group, kMostMembers)) {
    double index = -1;
    if (AttributeNumber(group, (member + "_indices").c_str(), index) && index == static_cast<double>(rank - 1))
      return member;
  }
  axes = SplitNames(AttributeStrings(signal, "axes"));
  if (axes.size() == rank && axes.back() != ".") return axes.back();
  for (const std::string& member : MemberNames(group, kMostMembers)) {
    Id dataset = OpenDataset(group, member);
    double axis = 0;
    if (dataset.ok() && AttributeNumber(dataset.get(), "axis", axis) && axis == static_cast<double>(rank)) return member;
  }
  return {};
}

// The axis of the rows of a stack of patterns: a 1-D dataset of one value per row.
std::string RowAxisName(hid_t group, hsize_t rows) {
  // Only a group "axes" list of exactly two names, with a numeric 1-D first dataset of length
  // rows, qualifies. Any mismatch gives "" rather than a failure, since the row axis is optional.
  std::vector<std::string> axes = SplitNames(AttributeStrings(group, "axes"));
  if (axes.size() != 2 || axes.front() == ".") return {};
  Id dataset = OpenDataset(group, axes.front());
  if (!dataset.ok() || !IsNumeric(dataset.get()) || Dimensions(dataset.get()) != std::vector<hsize_t>{rows}) return {};
  return axes.front();
}

// "errors" is tried before "<signal>_errors"; either must match the signal's shape exactly, else
// the pattern has no uncertainties.
std::string ErrorsName(hid_t group, const PatternPlace& p) {
  for (const std::string& name : {std::string("errors"), p.signal + "_errors"}) {
    Id dataset = OpenDataset(group, name);
    if (dataset.ok() && IsNumeric(dataset.get()) && Dimensions(dataset.get()) == p.dims) return name;
  }
  return {};
}

// Fills p.signal, p.dims and p.axis in that order, each step needing the previous. The first
// failed test writes reason and stops.
bool CheckSignal(hid_t group, PatternPlace& p, std::string& reason) {
  p.signal = SignalName(group);
  Id signal = OpenDataset(group, p.signal);
  if (p.signal.empty() || !signal.ok()) {
    reason = p.signal.empty() ? "it names no signal" : "its signal \"" + p.signal + "\" is not a dataset of the file";
    return false;
  }
  p.dims = Dimensions(signal.get());
  // Rank 1 is one pattern, rank 2 a stack of rows; anything else is refused.
  if (!IsNumeric(signal.get()) || p.dims.empty() || p.dims.size() > 2) {
    reason = "its signal \"" + p.signal + "\" is " +
             (IsNumeric(signal.get()) ? CFormat("%zu-dimensional", p.dims.size()) : std::string("not numbers")) +
             ", not a 1-D pattern or a stack of them";
    return false;
  }
  // Either a zero row count or a zero point count leaves nothing to read.
  if (p.dims.back() == 0 || p.dims.front() == 0) {
    reason = "its signal \"" + p.signal + "\" holds no points";
    return false;
  }
  p.axis = AxisName(group, signal.get(), p.dims.size());
  if (p.axis.empty()) {
    reason = "it names no axis for its signal \"" + p.signal + "\"";
    return false;
  }
  return true;
}

// The axis must be 1-D with one value per point, or one more for bin edges. 1000 points with a
// 1001-value axis sets p.edges. The ok() test comes first in the condition, so dims[0] is read
// only when dims came from an opened dataset.
bool CheckAxis(hid_t group, PatternPlace& p, std::string& reason) {
  Id axis = OpenDataset(group, p.axis);
  const std::vector<hsize_t> dims = axis.ok() ? Dimensions(axis.get()) : std::vector<hsize_t>{};
  const hsize_t points = p.dims.back();
  if (!axis.ok() || !IsNumeric(axis.get()) || dims.size() != 1 || (dims[0] != points && dims[0] != points + 1)) {
    reason = "its axis \"" + p.axis + "\" is not a list of " + GroupDigits(static_cast<int64_t>(points)) +
             " positions for the signal's points";
    return false;
  }
  p.edges = dims[0] == points + 1;
  // The shape is accepted here; AxisUnitOf fills p.unit and can still fail with its own reason.
  return AxisUnitOf(axis.get(), p.axis, p.unit, reason);
}

// Whether the NXdata group at path holds a pattern; reason says why not.
bool FindPattern(hid_t group, const std::vector<std::string>& path, const std::string& path_text, PatternPlace& p,
                 std::string& reason) {
  // The path is stored before the checks, so a later candidate overwrites a failed one's fields in
  // the shared p.
  p.path = path;
  p.group = path_text;
  if (!CheckSignal(group, p, reason) || !CheckAxis(group, p, reason)) return false;
  p.errors = ErrorsName(group, p);
  if (p.dims.size() == 2) p.row_axis = RowAxisName(group, p.dims.front());
  return true;
}

// ---- finding the pattern -----------------------------------------------------

constexpr std::size_t kMostCandidates = 64;

using GroupPath = std::vector<std::string>;

// {"entry", "data"} gives "/entry/data"; an empty path gives "/".
std::string PathText(const GroupPath& path) {
  std::string text;
  for (const std::string& part : path) text += "/" + part;
  return text.empty() ? "/" : text;
}


// Stops at the first part that does not open and returns that not-ok Id; an empty path returns the
// root itself.
Id OpenPath(hid_t file, const GroupPath& path) {
  Id current = OpenRoot(file);
  for (const std::string& part : path) {
    if (!current.ok()) break;
    current = OpenGroup(current.get(), part);
  }
  return current;
}

std::string ClassOf(hid_t group) { return AttributeString(group, "NX_class"); }

// The NXdata group the "default" attributes lead to from the root, or none.
GroupPath DefaultPath(hid_t file) {
  GroupPath path;
  Id current = OpenRoot(file);
  // Follows "default" attributes from the root for at most kDeepest hops. Root default="entry" and
  // entry default="data" (NX_class NXdata) give {"entry", "data"}. A chain that leaves the file's
  // groups or never reaches an NXdata group gives none.
  for (int hop = 0; hop < kDeepest && current.ok(); ++hop) {
    const std::string next = AttributeString(current.get(), "default");
    Id group = OpenGroup(current.get(), next);
    if (!group.ok()) break;
    path.push_back(next);
    if (ClassOf(group.get()) == "NXdata") return path;
    current = std::move(group);
  }
  return {};
}

// Every NXdata group below group, in name order, depth first.
void CollectNxdata(hid_t group, GroupPath& path, std::vector<GroupPath>& found, int& visited) {
  for (const std::string& name : MemberNames(group, kMostMembers)) {
    if (++visited > kMostGroupsVisited || found.size() >= kMostCandidates) return;
    Id child = OpenGroup(group, name);
    if (!child.ok()) continue;
    path.push_back(name);
    if (ClassOf(child.get()) == "NXdata") found.push_back(path);
    else if (static_cast<int>(path.size()) < kDeepest) CollectNxdata(child.get(), path, found, visited);
    path.pop_back();
  }
}

// The NXdata groups to try, the default first; false, with the failure
// noted, when the file holds no NeXus entry or no NXdata group.
bool NxdataGroups(hid_t file, std::vector<GroupPath>& groups, ReadContext& ctx) {
  Id root = OpenRoot(file);
  int visited = 0;
  bool entries = false;
  if (GroupPath chosen = DefaultPath(file); !chosen.empty()) groups.push_back(chosen);
  for (const std::string& name : MemberNames(root.get(), kMostMembers)) {
    Id entry = OpenGroup(root.get(), name);
    if (!entry.ok() || ClassOf(entry.get()) != "NXentry") continue;
    entries = true;
    GroupPath path{name};
    std::vector<GroupPath> found;
    CollectNxdata(entry.get(), path, found, visited);
    for (GroupPath& p : found)
      if (std::find(groups.begin(), groups.end(), p) == groups.end()) groups.push_back(std::move(p));
  }
  if (!entries) ctx.diag.Fail("the HDF5 file holds no NeXus entry (no group with NX_class NXentry), so no powder pattern");
  else if (groups.empty()) ctx.diag.Fail("the NeXus file holds no NXdata group, so no powder pattern");
  return entries && !groups.empty();
}

}  // namespace

// Tries the candidates in order and returns on the first that holds a pattern, leaving p
// describing it. Only the first failure's reason is reported, e.g. three failing groups end with
// "(nor do its 2 other NXdata groups)".
bool ChoosePattern(hid_t file, PatternPlace& p, ReadContext& ctx) {
  std::vector<GroupPath> groups;
  if (!NxdataGroups(file, groups, ctx)) return false;
  std::string first_reason;
  for (const GroupPath& path : groups) {
    Id group = OpenPath(file, path);
    std::string reason;
    if (group.ok() && FindPattern(group.get(), path, PathText(path), p, reason)) return true;
    if (first_reason.empty()) first_reason = "the NXdata group " + PathText(path) + " does not hold one: " + reason;
  }
  ctx.diag.Fail("the NeXus file holds no 1-D powder pattern with a 2-theta, Q or d axis; " + first_reason +
                (groups.size() > 1 ? CFormat(" (nor do its %zu other NXdata groups)", groups.size() - 1) : ""));
  return false;
}

// ---- the values -----------------------------------------------------------------


namespace {

// ReadNumbers gives a single failure for both causes, so the message names both; most caps the
// values read.
bool ReadDataset(hid_t group, const std::string& name, int64_t most, std::vector<double>& values, const PatternPlace& p,
                 ReadContext& ctx) {
  Id dataset = OpenDataset(group, name);
  if (dataset.ok() && ReadNumbers(dataset.get(), most, values)) return true;
  ctx.diag.Fail("the dataset " + p.group + "/" + name + " cannot be read" +
                CFormat(" (more than %s values, or stored with a filter this build does not have)",
                        GroupDigits(most).c_str()));
  return false;
}

}  // namespace

// Expects p from a successful ChoosePattern on the same file; the group is reopened by its path.
// Signal, axis, errors and row axis are read in that order, and the first failure stops, leaving
// earlier vectors filled.
bool ReadPattern(hid_t file, const PatternPlace& p, PatternValues& v, ReadContext& ctx) {
  Id group = OpenPath(file, p.path);
  if (!ReadDataset(group.get(), p.signal, kMostPoints, v.signal, p, ctx) ||
      !ReadDataset(group.get(), p.axis, kMostPoints, v.axis, p, ctx))
    return false;
  if (!p.errors.empty() && !ReadDataset(group.get(), p.errors, kMostPoints, v.errors, p, ctx)) return false;
  if (!p.row_axis.empty()) {
    Id rows = OpenDataset(group.get(), p.row_axis);
    // The row axis units are read before its values; if the dataset does not open, the units stay
    // empty and ReadDataset then reports the failure.
    if (rows.ok()) v.row_axis_units = UnitsOf(rows.get());
    if (!ReadDataset(group.get(), p.row_axis, kMostPoints, v.row_axis, p, ctx)) return false;
  }
  return true;
}

}  // namespace talvor::nexus

#endif  // TALVOR_HAVE_HDF5
