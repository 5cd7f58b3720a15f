// NeXus powder patterns in HDF5 files, as azimuthal integration programs
// write them (Dioptas, pyFAI and the beamline pipelines built on them): an
// NXentry group holding an NXdata group whose signal dataset is the pattern
// and whose axis dataset gives its positions along 2-theta, Q or d. A 2-D
// signal is a stack of patterns on one axis: each row is a range. An
// uncertainty dataset ("errors" or "<signal>_errors") of the signal's shape
// gives the esd of each point.
//
// The pattern is found the way NeXus readers find the default plot: the
// file's "default" attribute names the entry and the entry's the NXdata
// group; without them, every NXdata group of the entries is tried in name
// order. The signal is named by the group's "signal" attribute (or, in the
// older form, carries signal=1); the axis of its last dimension by the
// group's "axes" attribute, an "<axis>_indices" attribute, the signal's own
// "axes" attribute or a dataset with axis=<rank>. The axis kind comes from
// the axis dataset's units ("units", or "unit" as Dioptas writes) and its
// name or long_name (pyFAI's "2th_deg", "q_nm^-1", "d_A" and the like).
//
// Every call into the HDF5 library is in this file, so that the library can
// be loaded only when a NeXus file is read. The file is read into memory
// and opened as an image (core driver), so a source need not be a path.
// The library's error stack is never printed; a failure is turned into a
// message here. The library runs in a child process (see "the reading
// process" below), so that a damaged file that crashes or hangs it cannot
// take the program down. HDF5 cannot open a file cut short, so a cut file
// is refused with the size its superblock gives.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/common/binary_header_items.h"
#include "formats/common/byte_fields.h"
#include "formats/registry.h"

#ifdef TALVOR_HAVE_HDF5
#include <hdf5.h>
#endif

namespace talvor {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
// HDF5 looks for its signature at 0 and at 512, 1024, 2048, ... (a user block).
constexpr int64_t kFirstUserBlock = 512;
constexpr int64_t kLastSignatureAt = 1 << 20;
// Largest file read into memory (the library holds a second copy), and
// most points of one signal: far beyond any integrated pattern, and a bound
// on what a compressed dataset may unpack to.
constexpr int64_t kLargestFile = 256LL * 1024 * 1024;
constexpr int64_t kMostPoints = 8LL * 1024 * 1024;

struct SignatureAt {
  int64_t offset = -1;
  unsigned char superblock[64] = {};
  std::size_t held = 0;  // bytes of superblock read
};

// Where the HDF5 signature is, with the superblock that follows it.
int FindSignature(SourceFile& file, SignatureAt& found) {
  for (int64_t at = 0; at <= kLastSignatureAt && at < file.size(); at = at == 0 ? kFirstUserBlock : at * 2) {
    if (int err = file.Seek(at)) return err;
    std::size_t got = 0;
    if (int err = file.Read(found.superblock, sizeof found.superblock, got)) return err;
    if (got >= sizeof kSignature && std::memcmp(found.superblock, kSignature, sizeof kSignature) == 0) {
      found.offset = at;
      found.held = got;
      return 0;
    }
  }
  return 0;
}

}  // namespace

ReadStatus ProbeNexus(SourceFile& file, ReadContext&) {
  SignatureAt found;
  if (int err = FindSignature(file, found)) return err;
  if (found.offset < 0) return kNotThisFormat;
  return file.Seek(0);
}

#ifdef TALVOR_HAVE_HDF5

namespace {

// ---- the HDF5 library ------------------------------------------------------

// One library identifier, closed with its own close function.
class Id {
 public:
  Id() = default;
  Id(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  Id(Id&& other) noexcept : id_(other.id_), close_(other.close_) { other.id_ = -1; }
  Id& operator=(Id&& other) noexcept {
    std::swap(id_, other.id_);
    std::swap(close_, other.close_);
    return *this;
  }
  Id(const Id&) = delete;
  Id& operator=(const Id&) = delete;
  ~Id() {
    if (id_ >= 0 && close_) close_(id_);
  }
  hid_t get() const { return id_; }
  bool ok() const { return id_ >= 0; }

 private:
  hid_t id_ = -1;
  herr_t (*close_)(hid_t) = nullptr;
};

// The library never prints its error stack: the stack is kept per thread,
// so it is silenced by each read.
void QuietLibrary() {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  // Filters from plugin folders are code from outside the program: a file
  // needing one is refused instead.
  H5PLset_loading_state(0);
}

// Names must be plain member names: no path, nothing that leaves the group.
bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// A member reached through a link inside the file (never an external link).
bool HasMember(hid_t group, const std::string& name) {
  if (!PlainName(name) || H5Lexists(group, name.c_str(), H5P_DEFAULT) <= 0) return false;
  H5L_info_t info;
  if (H5Lget_info(group, name.c_str(), &info, H5P_DEFAULT) < 0) return false;
  return info.type == H5L_TYPE_HARD || info.type == H5L_TYPE_SOFT;
}

Id OpenGroup(hid_t parent, const std::string& name) {
  if (!HasMember(parent, name)) return {};
  Id object(H5Oopen(parent, name.c_str(), H5P_DEFAULT), H5Oclose);
  if (!object.ok() || H5Iget_type(object.get()) != H5I_GROUP) return {};
  return Id(H5Gopen2(parent, name.c_str(), H5P_DEFAULT), H5Gclose);
}

Id OpenDataset(hid_t parent, const std::string& name) {
  if (!HasMember(parent, name)) return {};
  Id object(H5Oopen(parent, name.c_str(), H5P_DEFAULT), H5Oclose);
  if (!object.ok() || H5Iget_type(object.get()) != H5I_DATASET) return {};
  return Id(H5Dopen2(parent, name.c_str(), H5P_DEFAULT), H5Dclose);
}

// Names of a group's members in name order, at most `most`.
std::vector<std::string> MemberNames(hid_t group, std::size_t most) {
  std::vector<std::string> names;
  H5G_info_t info;
  if (H5Gget_info(group, &info) < 0) return names;
  for (hsize_t i = 0; i < info.nlinks && names.size() < most; ++i) {
    char name[256];
    const ssize_t length =
        H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, name, sizeof name, H5P_DEFAULT);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof name) names.emplace_back(name, static_cast<std::size_t>(length));
  }
  return names;
}

// ---- strings and numbers of attributes and datasets ------------------------

constexpr hssize_t kMostStrings = 64;
constexpr std::size_t kLongestString = 64 * 1024;

std::string TrimmedString(const char* text, std::size_t size) {
  std::string s(text, strnlen(text, size));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The strings of a string attribute or dataset (`read` reads it in a memory
// type), or none when it holds no strings.
template <class Read>
std::vector<std::string> ReadStrings(hid_t type, hid_t space, Read read) {
  std::vector<std::string> out;
  const hssize_t n = H5Sget_simple_extent_npoints(space);
  if (H5Tget_class(type) != H5T_STRING || n < 1 || n > kMostStrings) return out;
  Id memory(H5Tcopy(H5T_C_S1), H5Tclose);
  H5Tset_cset(memory.get(), H5Tget_cset(type));
  if (H5Tis_variable_str(type) > 0) {
    H5Tset_size(memory.get(), H5T_VARIABLE);
    std::vector<char*> texts(static_cast<std::size_t>(n), nullptr);
    const bool read_all = read(memory.get(), texts.data()) >= 0;
    if (read_all)
      for (char* t : texts) out.push_back(t ? TrimmedString(t, kLongestString) : std::string());
    // A read that failed part way may have made some of the strings.
    H5Dvlen_reclaim(memory.get(), space, H5P_DEFAULT, texts.data());
    return out;
  }
  const std::size_t size = H5Tget_size(type);
  if (size == 0 || size > kLongestString) return out;
  H5Tset_size(memory.get(), size);
  std::vector<char> bytes(size * static_cast<std::size_t>(n), '\0');
  if (read(memory.get(), bytes.data()) < 0) return out;
  for (hssize_t i = 0; i < n; ++i) out.push_back(TrimmedString(bytes.data() + static_cast<std::size_t>(i) * size, size));
  return out;
}

std::vector<std::string> AttributeStrings(hid_t object, const char* name) {
  if (H5Aexists(object, name) <= 0) return {};
  Id attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
  if (!attribute.ok()) return {};
  Id type(H5Aget_type(attribute.get()), H5Tclose), space(H5Aget_space(attribute.get()), H5Sclose);
  return ReadStrings(type.get(), space.get(), [&](hid_t memory, void* buffer) { return H5Aread(attribute.get(), memory, buffer); });
}

std::string AttributeString(hid_t object, const char* name) {
  std::vector<std::string> all = AttributeStrings(object, name);
  return all.empty() ? std::string() : all.front();
}

// A numeric attribute's single value (the first of an array).
bool AttributeNumber(hid_t object, const char* name, double& value) {
  if (H5Aexists(object, name) <= 0) return false;
  Id attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
  if (!attribute.ok()) return false;
  Id type(H5Aget_type(attribute.get()), H5Tclose), space(H5Aget_space(attribute.get()), H5Sclose);
  const H5T_class_t kind = H5Tget_class(type.get());
  const hssize_t n = H5Sget_simple_extent_npoints(space.get());
  if ((kind != H5T_INTEGER && kind != H5T_FLOAT) || n < 1 || n > kMostStrings) {
    std::string text = AttributeString(object, name);
    return !text.empty() && ParseDouble(text.c_str(), value);
  }
  std::vector<double> values(static_cast<std::size_t>(n));
  if (H5Aread(attribute.get(), H5T_NATIVE_DOUBLE, values.data()) < 0) return false;
  value = values.front();
  return true;
}

std::vector<std::string> DatasetStrings(hid_t dataset) {
  Id type(H5Dget_type(dataset), H5Tclose), space(H5Dget_space(dataset), H5Sclose);
  return ReadStrings(type.get(), space.get(), [&](hid_t memory, void* buffer) {
    return H5Dread(dataset, memory, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer);
  });
}

std::vector<hsize_t> Dimensions(hid_t dataset) {
  Id space(H5Dget_space(dataset), H5Sclose);
  const int rank = H5Sget_simple_extent_ndims(space.get());
  if (rank < 0 || rank > 32) return {hsize_t{0}, hsize_t{0}, hsize_t{0}};  // no shape a pattern has
  std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
  if (rank > 0) H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
  return dims;
}

bool IsNumeric(hid_t dataset) {
  Id type(H5Dget_type(dataset), H5Tclose);
  const H5T_class_t kind = H5Tget_class(type.get());
  return kind == H5T_INTEGER || kind == H5T_FLOAT;
}

// Every value of a numeric dataset of at most `most` values, as doubles.
bool ReadNumbers(hid_t dataset, int64_t most, std::vector<double>& values) {
  if (!IsNumeric(dataset)) return false;
  int64_t n = 1;
  for (hsize_t d : Dimensions(dataset)) {
    if (d > static_cast<hsize_t>(most)) return false;
    n *= static_cast<int64_t>(d);
    if (n > most) return false;
  }
  values.assign(static_cast<std::size_t>(n), 0.0);
  return n == 0 || H5Dread(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
}

std::string UnitsOf(hid_t object) {
  std::string units = AttributeString(object, "units");
  return units.empty() ? AttributeString(object, "unit") : units;
}

// ---- the axis ---------------------------------------------------------------

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Contains(const std::string& text, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.find(w) != std::string::npos; });
}

// How the axis's values become positions: the kind, a factor to the
// record's units (degrees, 1/angstrom, angstrom) and radians to degrees.
struct AxisUnit {
  AxisKind kind = AxisKind::kFromScanType;
  double scale = 1.0;
};

enum class Quantity { kUnknown, kTwoTheta, kQ, kD, kOther };

// What the axis's name or long_name says it is ("2th_deg", "two_theta
// (degrees)", "q_nm^-1", "d_A", "chi_deg").
Quantity QuantityOfName(const std::string& lower) {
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
  unit.erase(std::remove(unit.begin(), unit.end(), ' '), unit.end());
  // The angstrom sign in its spellings (capital and small A-ring, U+212B) as "a".
  for (const char* ring : {"\xC3\x85", "\xC3\xA5", "\xE2\x84\xAB"})
    for (std::size_t at; (at = unit.find(ring)) != std::string::npos;) unit.replace(at, std::strlen(ring), "a");
  scale = 1.0;
  if (unit == "deg" || unit == "degree" || unit == "degrees" || unit == "\xC2\xB0") return Quantity::kTwoTheta;
  if (unit == "rad" || unit == "radian" || unit == "radians") {
    scale = 180.0 / 3.14159265358979323846;
    return Quantity::kTwoTheta;
  }
  for (const char* a : {"1/angstrom", "angstrom^-1", "angstrom-1", "1/a", "a^-1", "a-1", "1/ang"})
    if (unit == a) return Quantity::kQ;
  for (const char* nm : {"1/nm", "nm^-1", "nm-1"})
    if (unit == nm) {
      scale = 0.1;
      return Quantity::kQ;
    }
  for (const char* a : {"angstrom", "a", "ang"})
    if (unit == a) return Quantity::kD;
  if (unit == "nm") {
    scale = 10.0;
    return Quantity::kD;
  }
  return Quantity::kUnknown;
}

// The unit inside a name: "2th_deg" -> "deg", "q_nm^-1" -> "nm^-1",
// "two_theta (degrees)" -> "degrees".
std::string UnitInName(const std::string& lower) {
  const std::size_t open = lower.rfind('('), close = lower.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open) return lower.substr(open + 1, close - open - 1);
  const std::size_t bar = lower.find('_');
  return bar == std::string::npos ? std::string() : lower.substr(bar + 1);
}

// The axis's kind, or false with the reason when it is not 2-theta, Q or d.
bool AxisUnitOf(hid_t axis, const std::string& name, AxisUnit& out, std::string& reason) {
  const std::string long_name = Lower(AttributeString(axis, "long_name")), lower_name = Lower(name);
  Quantity named = QuantityOfName(lower_name);
  if (named == Quantity::kUnknown) named = QuantityOfName(long_name);
  const std::string units = Lower(UnitsOf(axis));
  std::string unit_text = units;
  if (unit_text.empty()) unit_text = UnitInName(lower_name);
  if (unit_text.empty() || QuantityOfUnit(unit_text, out.scale) == Quantity::kUnknown) unit_text = UnitInName(long_name);
  Quantity measured = QuantityOfUnit(unit_text, out.scale);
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

constexpr std::size_t kMostMembers = 4096;

// A pattern found in an NXdata group: what its datasets are called and
// what shape the signal has ({points} or {rows, points}).
struct PatternPlace {
  std::vector<std::string> path;  // groups from the root: {"entry", "data"}
  std::string group;              // the same as text, "/entry/data"
  std::string signal, axis, errors, row_axis;
  std::vector<hsize_t> dims;
  AxisUnit unit;
  bool edges = false;  // the axis gives the edges of each point's bin
};

std::vector<std::string> SplitNames(const std::vector<std::string>& texts) {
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
  std::vector<std::string> axes = SplitNames(AttributeStrings(group, "axes"));
  if (axes.size() != 2 || axes.front() == ".") return {};
  Id dataset = OpenDataset(group, axes.front());
  if (!dataset.ok() || !IsNumeric(dataset.get()) || Dimensions(dataset.get()) != std::vector<hsize_t>{rows}) return {};
  return axes.front();
}

std::string ErrorsName(hid_t group, const PatternPlace& p) {
  for (const std::string& name : {std::string("errors"), p.signal + "_errors"}) {
    Id dataset = OpenDataset(group, name);
    if (dataset.ok() && IsNumeric(dataset.get()) && Dimensions(dataset.get()) == p.dims) return name;
  }
  return {};
}

bool CheckSignal(hid_t group, PatternPlace& p, std::string& reason) {
  p.signal = SignalName(group);
  Id signal = OpenDataset(group, p.signal);
  if (p.signal.empty() || !signal.ok()) {
    reason = p.signal.empty() ? "it names no signal" : "its signal \"" + p.signal + "\" is not a dataset of the file";
    return false;
  }
  p.dims = Dimensions(signal.get());
  if (!IsNumeric(signal.get()) || p.dims.empty() || p.dims.size() > 2) {
    reason = "its signal \"" + p.signal + "\" is " +
             (IsNumeric(signal.get()) ? CFormat("%zu-dimensional", p.dims.size()) : std::string("not numbers")) +
             ", not a 1-D pattern or a stack of them";
    return false;
  }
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
  return AxisUnitOf(axis.get(), p.axis, p.unit, reason);
}

// Whether the NXdata group at path holds a pattern; reason says why not.
bool FindPattern(hid_t group, const std::vector<std::string>& path, const std::string& path_text, PatternPlace& p,
                 std::string& reason) {
  p.path = path;
  p.group = path_text;
  if (!CheckSignal(group, p, reason) || !CheckAxis(group, p, reason)) return false;
  p.errors = ErrorsName(group, p);
  if (p.dims.size() == 2) p.row_axis = RowAxisName(group, p.dims.front());
  return true;
}

// ---- finding the pattern -----------------------------------------------------

constexpr int kDeepest = 4;
constexpr int kMostGroupsVisited = 2000;
constexpr std::size_t kMostCandidates = 64;

using GroupPath = std::vector<std::string>;

std::string PathText(const GroupPath& path) {
  std::string text;
  for (const std::string& part : path) text += "/" + part;
  return text.empty() ? "/" : text;
}

Id OpenRoot(hid_t file) { return Id(H5Gopen2(file, "/", H5P_DEFAULT), H5Gclose); }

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

struct PatternValues {
  std::vector<double> signal, axis, errors, row_axis;
  std::string row_axis_units;
};

bool ReadDataset(hid_t group, const std::string& name, int64_t most, std::vector<double>& values, const PatternPlace& p,
                 ReadContext& ctx) {
  Id dataset = OpenDataset(group, name);
  if (dataset.ok() && ReadNumbers(dataset.get(), most, values)) return true;
  ctx.diag.Fail("the dataset " + p.group + "/" + name + " cannot be read" +
                CFormat(" (more than %s values, or stored with a filter this build does not have)",
                        GroupDigits(most).c_str()));
  return false;
}

bool ReadPattern(hid_t file, const PatternPlace& p, PatternValues& v, ReadContext& ctx) {
  Id group = OpenPath(file, p.path);
  if (!ReadDataset(group.get(), p.signal, kMostPoints, v.signal, p, ctx) ||
      !ReadDataset(group.get(), p.axis, kMostPoints, v.axis, p, ctx))
    return false;
  if (!p.errors.empty() && !ReadDataset(group.get(), p.errors, kMostPoints, v.errors, p, ctx)) return false;
  if (!p.row_axis.empty()) {
    Id rows = OpenDataset(group.get(), p.row_axis);
    if (rows.ok()) v.row_axis_units = UnitsOf(rows.get());
    if (!ReadDataset(group.get(), p.row_axis, kMostPoints, v.row_axis, p, ctx)) return false;
  }
  return true;
}

// ---- the source header -----------------------------------------------------

constexpr std::size_t kMostItems = 1000;
constexpr hsize_t kMostItemValues = 16;

std::string JoinNumbers(const std::vector<double>& values) {
  std::string text;
  for (double v : values) text += (text.empty() ? "" : " ") + ShortestText(v);
  return text;
}

std::string JoinStrings(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& t : texts) text += (text.empty() ? "" : "; ") + t;
  return text;
}

struct ItemWalk {
  SourceHeader& items;
  std::string prefix;
};

herr_t AddAttributeItem(hid_t object, const char* name, const H5A_info_t*, void* data) {
  ItemWalk& walk = *static_cast<ItemWalk*>(data);
  if (walk.items.size() >= kMostItems) return 1;
  std::vector<std::string> texts = AttributeStrings(object, name);
  std::string value = JoinStrings(texts);
  if (texts.empty()) {
    Id attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    Id type(H5Aget_type(attribute.get()), H5Tclose), space(H5Aget_space(attribute.get()), H5Sclose);
    const H5T_class_t kind = H5Tget_class(type.get());
    const hssize_t n = H5Sget_simple_extent_npoints(space.get());
    if ((kind != H5T_INTEGER && kind != H5T_FLOAT) || n < 1 || n > static_cast<hssize_t>(kMostItemValues)) return 0;
    std::vector<double> numbers(static_cast<std::size_t>(n));
    if (H5Aread(attribute.get(), H5T_NATIVE_DOUBLE, numbers.data()) < 0) return 0;
    value = JoinNumbers(numbers);
  }
  AddHeaderText(walk.items, walk.prefix + "@" + name, value);
  return 0;
}

// A dataset of a few values (a title, a wavelength, a setting) as one item;
// larger datasets are data, not header.
void AddDatasetItem(hid_t dataset, const std::string& key, SourceHeader& items) {
  hsize_t n = 1;
  for (hsize_t d : Dimensions(dataset)) n *= d;
  if (n == 0 || n > kMostItemValues) return;
  std::vector<std::string> texts = DatasetStrings(dataset);
  std::vector<double> numbers;
  if (texts.empty() && !ReadNumbers(dataset, static_cast<int64_t>(kMostItemValues), numbers)) return;
  AddHeaderText(items, key, texts.empty() ? JoinNumbers(numbers) : JoinStrings(texts), UnitsOf(dataset));
}

// The attributes and small datasets of group and the groups below it, in
// name order, keyed by their path ("entry/instrument/monochromator/wavelength",
// "entry/data@signal").
void CollectItems(hid_t group, const std::string& path, int depth, SourceHeader& items, int& visited) {
  ItemWalk walk{items, path};
  H5Aiterate2(group, H5_INDEX_NAME, H5_ITER_INC, nullptr, AddAttributeItem, &walk);
  for (const std::string& name : MemberNames(group, kMostMembers)) {
    if (items.size() >= kMostItems || ++visited > kMostGroupsVisited) return;
    const std::string key = path.empty() ? name : path + "/" + name;
    if (Id dataset = OpenDataset(group, name); dataset.ok()) {
      AddDatasetItem(dataset.get(), key, items);
    } else if (Id child = OpenGroup(group, name); child.ok() && depth < kDeepest) {
      CollectItems(child.get(), key, depth + 1, items, visited);
    }
  }
}

// ---- the record ---------------------------------------------------------------

const SourceHeaderItem* ItemEndingIn(const SourceHeader& items, const std::string& entry, std::string_view tail) {
  for (const SourceHeaderItem& item : items) {
    const std::string_view key = item.key;
    if (key.rfind(entry + "/", 0) == 0 && key.size() >= tail.size() && key.substr(key.size() - tail.size()) == tail)
      return &item;
  }
  return nullptr;
}

// The beam's wavelength in angstrom from an NXmonochromator or NXbeam, or 0.
double WavelengthOf(const SourceHeader& items, const std::string& entry) {
  for (const char* tail : {"/wavelength", "/incident_wavelength"}) {
    const SourceHeaderItem* item = ItemEndingIn(items, entry, tail);
    double value = 0;
    if (!item || !ParseDouble(item->value.c_str(), value)) continue;
    const std::string unit = Lower(item->unit);
    const double scale = unit == "nm" ? 10.0 : unit == "m" ? 1e10 : 1.0;
    if (value * scale > 0.01 && value * scale < 100) return value * scale;
  }
  return 0;
}

void FillFileHeader(const SourceHeader& items, const std::string& entry, RawFileHeader& h) {
  h.measurement_status = 1;
  if (const SourceHeaderItem* title = ItemEndingIn(items, entry, "/title")) SetFieldText(h.comment, title->value);
  if (const SourceHeaderItem* sample = ItemEndingIn(items, entry, "/sample/name")) SetFieldText(h.sample_name, sample->value);
  const SourceHeaderItem* start = ItemEndingIn(items, entry, "/start_time");
  const std::string_view stamp = start ? std::string_view(start->value) : std::string_view();
  if (stamp.size() >= 19 && stamp[4] == '-' && stamp[7] == '-' && (stamp[10] == 'T' || stamp[10] == ' ')) {
    SetFieldText(h.measure_date, std::string(stamp.substr(5, 2)) + "/" + std::string(stamp.substr(8, 2)) + "/" +
                                     std::string(stamp.substr(2, 2)));
    SetFieldText(h.measure_time, stamp.substr(11, 8));
  }
  const double wavelength = WavelengthOf(items, entry);
  if (wavelength > 0) h.alpha_average = h.alpha1_wavelength = wavelength;
}

// The positions of each point in the record's units; false, with the
// failure noted, when the axis holds something that is not a number.
bool Positions(const PatternPlace& p, const std::vector<double>& axis, std::vector<double>& positions, ReadContext& ctx) {
  positions.clear();
  for (std::size_t i = 0; i + (p.edges ? 1 : 0) < axis.size(); ++i) {
    const double x = p.edges ? (axis[i] + axis[i + 1]) / 2 : axis[i];
    if (!std::isfinite(x)) {
      ctx.diag.Fail(CFormat("the axis %s/%s holds a value that is not a number at point %zu", p.group.c_str(),
                            p.axis.c_str(), i + 1));
      return false;
    }
    positions.push_back(x * p.unit.scale);
  }
  if (p.edges) ctx.diag.Warn("the axis \"" + p.axis + "\" gives the edges of each point's bin; the positions are the bin centres");
  return true;
}

RawRangeHeader RangeHeader(const std::vector<double>& positions, double wavelength) {
  RawRangeHeader h;
  InitRangeHeader(h);
  h.scan_type = 0;
  h.two_theta_start = positions.front();
  const std::size_t n = positions.size();
  h.step_size = n > 1 ? (positions.back() - positions.front()) / static_cast<double>(n - 1) : 0.0;
  if (wavelength > 0) h.selected_wavelength = wavelength;
  return h;
}

void AddRowItems(const PatternPlace& p, const PatternValues& v, std::size_t row, MeasuredRange& range) {
  AddHeaderText(range.source_header, "signal", p.group + "/" + p.signal);
  if (p.dims.size() == 2) AddHeaderInteger(range.source_header, "row", static_cast<int64_t>(row) + 1);
  if (row < v.row_axis.size()) AddHeaderNumber(range.source_header, p.row_axis, v.row_axis[row], v.row_axis_units);
}

// One range per row of the signal; returns how many intensities are not numbers.
int64_t AddRows(Measurement& m, const PatternPlace& p, const PatternValues& v, const std::vector<double>& positions) {
  const std::size_t n = positions.size(), rows = v.signal.size() / n;
  int64_t not_numbers = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    const auto first = v.signal.begin() + static_cast<std::ptrdiff_t>(row * n);
    std::vector<float> values(first, first + static_cast<std::ptrdiff_t>(n));
    bool precise = false;
    for (std::size_t i = 0; i < n; ++i) {
      not_numbers += !std::isfinite(first[static_cast<std::ptrdiff_t>(i)]);
      precise = precise || static_cast<double>(values[i]) != first[static_cast<std::ptrdiff_t>(i)];
    }
    MeasuredRange& range = m.AddRange(RangeHeader(positions, m.file_header.alpha_average), std::move(values));
    range.axis = p.unit.kind;
    range.positions = positions;
    if (precise) range.precise_values.assign(first, first + static_cast<std::ptrdiff_t>(n));
    if (!v.errors.empty())
      range.esd.assign(v.errors.begin() + static_cast<std::ptrdiff_t>(row * n),
                       v.errors.begin() + static_cast<std::ptrdiff_t>((row + 1) * n));
    AddRowItems(p, v, row, range);
  }
  return not_numbers;
}

// ---- the file --------------------------------------------------------------------

constexpr int64_t kUnknownSize = -1;
constexpr int64_t kInsideSuperblock = -2;

uint64_t LoadAddress(const unsigned char* bytes, std::size_t at, int size) {
  uint64_t value = 0;
  for (int i = size; i-- > 0;) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// The bytes the superblock says the file holds (base address plus end of
// file address); kUnknownSize when the superblock is of a version or form
// not known here, kInsideSuperblock when the file ends before that field.
int64_t DeclaredFileSize(const SignatureAt& s) {
  const unsigned version = s.superblock[8];
  int offsets = 0;
  std::size_t base_at = 0, eof_at = 0;
  if (version <= 1) {
    offsets = s.superblock[13];
    base_at = version == 0 ? 24 : 28;
    eof_at = base_at + 2 * static_cast<std::size_t>(offsets);
  } else if (version <= 3) {
    offsets = s.superblock[9];
    base_at = 12;
    eof_at = base_at + 2 * static_cast<std::size_t>(offsets);
  } else {
    return kUnknownSize;
  }
  if (offsets != 2 && offsets != 4 && offsets != 8) return kUnknownSize;
  if (eof_at + static_cast<std::size_t>(offsets) > s.held) return kInsideSuperblock;
  const uint64_t base = LoadAddress(s.superblock, base_at, offsets), eof = LoadAddress(s.superblock, eof_at, offsets);
  const uint64_t undefined = offsets == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * offsets)) - 1;
  if (eof == undefined || base == undefined || base > (uint64_t{1} << 62) || eof > (uint64_t{1} << 62)) return kUnknownSize;
  return static_cast<int64_t>(base + eof);
}


// The size of the superblock's length fields (2, 4 or 8), or 0 when unknown.
int LengthSize(const SignatureAt& s) {
  const unsigned version = s.superblock[8];
  const int size = version <= 1 ? s.superblock[14] : version <= 3 ? s.superblock[10] : 0;
  return size == 2 || size == 4 || size == 8 ? size : 0;
}

// Where a global heap collection ("GCOL", version 1) lies that the library
// of Debian 12 (HDF5 1.10) cannot walk safely, or -1: it loops forever on
// an object that takes no room, and reads past the collection when an
// object runs beyond it. Such a file is refused before the library sees it.
int64_t DamagedGlobalHeap(const std::vector<unsigned char>& bytes, int lengths) {
  const uint64_t header = 8 + static_cast<uint64_t>(lengths), object_header = 8 + static_cast<uint64_t>(lengths);
  const unsigned char* data = bytes.data();
  for (std::size_t at = 0; lengths > 0 && at + header <= bytes.size(); ++at) {
    if (std::memcmp(data + at, "GCOL", 4) != 0 || data[at + 4] != 1) continue;
    const uint64_t size = LoadAddress(data, at + 8, lengths);
    if (size < header || size > bytes.size() - at) return static_cast<int64_t>(at);
    for (uint64_t p = header; p < size;) {
      if (p + object_header > size) break;  // the tail too small for an object: free space
      const unsigned index = LoadLe<uint16_t>(data, at + p);
      const uint64_t object = LoadAddress(data, at + p + 8, lengths);
      if (object > size) return static_cast<int64_t>(at);
      const uint64_t need = index > 0 ? object_header + (object + 7) / 8 * 8 : object;
      if (need == 0 || need > size - p) return static_cast<int64_t>(at);
      p += need;
    }
  }
  return -1;
}

// The whole file in memory; false, with the failure noted, when it is too
// large or cut short (HDF5 cannot read a file in part).
ReadStatus LoadImage(SourceFile& file, std::vector<unsigned char>& bytes, ReadContext& ctx) {
  SignatureAt signature;
  if (int err = FindSignature(file, signature)) return err;
  if (file.size() > kLargestFile) {
    ctx.diag.Fail("the file is " + GroupDigits(file.size()) + " bytes, more than the " + GroupDigits(kLargestFile) +
                  " this reader reads");
    return kStop;
  }
  const int64_t declared = signature.offset < 0 ? kUnknownSize : DeclaredFileSize(signature);
  if (signature.offset < 0) ctx.diag.Fail("the file holds no HDF5 signature");
  else if (declared == kInsideSuperblock)
    ctx.diag.Fail("the file ends inside its HDF5 superblock (after " + GroupDigits(file.size()) + " bytes)");
  else if (declared > file.size())
    ctx.diag.Fail("the file is cut short: it holds " + GroupDigits(file.size()) + " of the " + GroupDigits(declared) +
                  " bytes its HDF5 superblock gives, and an HDF5 file cannot be read in part");
  if (!ctx.diag.failure.empty()) return kStop;
  bytes.resize(static_cast<std::size_t>(file.size()));
  std::size_t held = 0;
  if (int err = file.Seek(0)) return err;
  for (std::size_t got = 1; got > 0 && held < bytes.size(); held += got)
    if (int err = file.Read(bytes.data() + held, bytes.size() - held, got)) return err;
  bytes.resize(held);
  if (const int64_t heap = DamagedGlobalHeap(bytes, LengthSize(signature)); heap >= 0) {
    ctx.diag.Fail("the file's global heap at byte " + GroupDigits(heap) +
                  " is damaged (its objects do not fit it); the HDF5 library cannot read it safely");
    return kStop;
  }
  return kOk;
}

// Opens the bytes as an HDF5 file held in memory; the bytes are handed
// over (the library keeps its own copy).
Id OpenImage(std::vector<unsigned char>& bytes, ReadContext& ctx) {
  Id access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
  Id file;
  if (access.ok() && H5Pset_fapl_core(access.get(), 1 << 20, 0) >= 0 &&
      H5Pset_file_image(access.get(), bytes.data(), bytes.size()) >= 0) {
    std::vector<unsigned char>().swap(bytes);
    file = Id(H5Fopen("nexus-image", H5F_ACC_RDONLY, access.get()), H5Fclose);
  }
  if (!file.ok()) ctx.diag.Fail("the HDF5 library cannot open the file: it is damaged or of a layout this library does not read");
  return file;
}

void NoteNotNumbers(int64_t not_numbers, int64_t points, ReadContext& ctx) {
  if (not_numbers > 0)
    ctx.diag.Warn(GroupDigits(not_numbers) + " of " + GroupDigits(points) +
                  " intensities are not numbers (NaN or infinite) as the file stores them; they are kept so");
}

ReadStatus ReadOpenNexus(hid_t h5, Measurement& m, ReadContext& ctx) {
  PatternPlace place;
  PatternValues values;
  if (!ChoosePattern(h5, place, ctx) || !ReadPattern(h5, place, values, ctx)) return kStop;
  std::vector<double> positions;
  if (!Positions(place, values.axis, positions, ctx)) return kStop;
  if (values.signal.size() % positions.size() != 0) {
    ctx.diag.Fail("the signal " + place.group + "/" + place.signal + " does not hold whole rows of the axis's points");
    return kStop;
  }
  Id root = OpenRoot(h5);
  int visited = 0;
  CollectItems(root.get(), "", 0, m.source_header, visited);
  FillFileHeader(m.source_header, place.path.front(), m.file_header);
  NoteNotNumbers(AddRows(m, place, values, positions), static_cast<int64_t>(values.signal.size()), ctx);
  return kOk;
}

// ---- the reading process ----------------------------------------------------------
//
// The HDF5 library of Debian 12 (1.10) is not hardened against damaged
// files: fuzzing found endless loops and wild reads inside it. The file is
// therefore read in a child process that hands the measurement back through
// a pipe: a crash or a hang there becomes a refusal, never the end of the
// program. The parent process never calls the library.

constexpr int kChildSeconds = 60;
constexpr std::size_t kLargestResult = 1024u * 1024 * 1024;

class Packer {
 public:
  void Raw(const void* bytes, std::size_t n) {
    if (n > 0) out_.append(static_cast<const char*>(bytes), n);
  }
  void Count(uint64_t n) { Raw(&n, sizeof n); }
  void Text(const std::string& text) { Count(text.size()), Raw(text.data(), text.size()); }
  template <class T>
  void Values(const std::vector<T>& v) { Count(v.size()), Raw(v.data(), v.size() * sizeof(T)); }
  void Items(const SourceHeader& items) {
    Count(items.size());
    for (const SourceHeaderItem& i : items) Text(i.key), Text(i.value), Text(i.unit);
  }
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

class Unpacker {
 public:
  explicit Unpacker(const std::string& in) : in_(in) {}
  bool Raw(void* bytes, std::size_t n) {
    if (n > in_.size() - at_) return ok_ = false;
    if (n == 0) return true;
    std::memcpy(bytes, in_.data() + at_, n);
    at_ += n;
    return true;
  }
  uint64_t Count() {
    uint64_t n = 0;
    Raw(&n, sizeof n);
    return ok_ && n <= in_.size() - at_ ? n : (ok_ = false, 0);
  }
  std::string Text() {
    std::string text(Count(), '\0');
    Raw(text.data(), text.size());
    return text;
  }
  template <class T>
  void Values(std::vector<T>& v) {
    const uint64_t n = Count();
    if (!ok_ || n > (in_.size() - at_) / sizeof(T)) return void(ok_ = false);
    v.resize(n);
    Raw(v.data(), n * sizeof(T));
  }
  void Items(SourceHeader& items) {
    for (uint64_t n = Count(); ok_ && n > 0; --n) {
      std::string key = Text(), value = Text(), unit = Text();
      items.push_back({std::move(key), std::move(value), std::move(unit)});
    }
  }
  bool good() const { return ok_; }
  bool ok() const { return ok_ && at_ == in_.size(); }

 private:
  const std::string& in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::string PackResult(ReadStatus status, const Measurement& m, const ReadContext& ctx) {
  Packer p;
  const int32_t code = status;
  p.Raw(&code, sizeof code);
  p.Text(ctx.diag.failure);
  p.Count(ctx.diag.warnings.size());
  for (const std::string& w : ctx.diag.warnings) p.Text(w);
  p.Raw(&m.file_header, sizeof m.file_header);
  p.Items(m.source_header);
  p.Count(m.ranges.size());
  for (const MeasuredRange& r : m.ranges) {
    p.Raw(&r.header, sizeof r.header);
    p.Count(static_cast<uint64_t>(r.axis));
    p.Values(r.values), p.Values(r.positions), p.Values(r.esd), p.Values(r.precise_values);
    p.Items(r.source_header);
  }
  return std::move(p.bytes());
}

bool UnpackResult(const std::string& bytes, Measurement& m, ReadContext& ctx, ReadStatus& status) {
  Unpacker u(bytes);
  int32_t code = kStop;
  u.Raw(&code, sizeof code);
  status = code;
  if (std::string failure = u.Text(); !failure.empty()) ctx.diag.Fail(failure);
  for (uint64_t n = u.Count(); u.good() && n > 0; --n) ctx.diag.Warn(u.Text());
  u.Raw(&m.file_header, sizeof m.file_header);
  u.Items(m.source_header);
  for (uint64_t n = u.Count(); u.good() && n > 0; --n) {
    RawRangeHeader header;
    if (!u.Raw(&header, sizeof header)) return false;
    const uint64_t axis = u.Count();
    std::vector<float> values;
    u.Values(values);
    MeasuredRange& r = m.AddRange(header, std::move(values));
    r.axis = axis <= static_cast<uint64_t>(AxisKind::kQ) ? static_cast<AxisKind>(axis) : AxisKind::kFromScanType;
    u.Values(r.positions), u.Values(r.esd), u.Values(r.precise_values);
    u.Items(r.source_header);
  }
  return u.ok();
}

#if defined(__SANITIZE_ADDRESS__)
#define TALVOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVOR_ADDRESS_SANITIZER 1
#endif
#endif

// The child may grow by 1 GiB and four times the image beyond the address
// space it starts with: a damaged file that makes the library ask for more
// gets a failed allocation, which the library reports, instead of taking
// the machine's memory. (A sanitizer build reserves far more address space
// than it uses, so it keeps no limit.)
void LimitChildMemory(std::size_t image_bytes) {
#ifndef TALVOR_ADDRESS_SANITIZER
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  if (pages == 0) return;
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30) +
                       4 * static_cast<rlim_t>(image_bytes);
  const rlimit bound{limit, limit};
  setrlimit(RLIMIT_AS, &bound);
#else
  (void)image_bytes;
#endif
}

// The child's side: reads the image and writes the packed result to fd.
[[noreturn]] void ReadInChild(std::vector<unsigned char>& bytes, int fd) {
  LimitChildMemory(bytes.size());
  Measurement m;
  ReadContext ctx;
  QuietLibrary();
  ReadStatus status = kStop;
  {
    Id h5 = OpenImage(bytes, ctx);
    if (h5.ok()) status = ReadOpenNexus(h5.get(), m, ctx);
  }
  const std::string packed = PackResult(status, m, ctx);
  for (std::size_t at = 0; at < packed.size();) {
    const ssize_t n = write(fd, packed.data() + at, packed.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    at += static_cast<std::size_t>(n);
  }
  _exit(0);
}

// Everything the child writes, until it closes the pipe; false when it
// takes longer than kChildSeconds or writes more than any result can be.
bool CollectResult(int fd, std::string& out) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
  char chunk[1 << 16];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    out.append(chunk, static_cast<std::size_t>(n));
    if (out.size() > kLargestResult) return false;
  }
}

ReadStatus ReadThroughChild(std::vector<unsigned char>& bytes, Measurement& m, ReadContext& ctx) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(fds[0]), close(fds[1]);
    return err;
  }
  if (child == 0) {
    close(fds[0]);
    ReadInChild(bytes, fds[1]);
  }
  close(fds[1]);
  std::vector<unsigned char>().swap(bytes);
  std::string packed;
  const bool finished = CollectResult(fds[0], packed);
  close(fds[0]);
  if (!finished) kill(child, SIGKILL);
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  ReadStatus status = kStop;
  if (!finished)
    ctx.diag.Fail(CFormat("the HDF5 library did not finish reading the file within %d s; the file is damaged", kChildSeconds));
  else if (WIFSIGNALED(wait_status))
    ctx.diag.Fail(CFormat("the HDF5 library failed on the file (signal %d); the file is damaged", WTERMSIG(wait_status)));
  else if (!UnpackResult(packed, m, ctx, status) || (status == kOk) != ctx.diag.failure.empty())
    ctx.diag.Fail("the HDF5 library gave no usable result for the file; the file is damaged");
  return ctx.diag.failure.empty() ? status : kStop;
}

}  // namespace

ReadStatus ReadNexus(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::vector<unsigned char> bytes;
  if (ReadStatus status = LoadImage(file, bytes, ctx); status != kOk) return status;
  return ReadThroughChild(bytes, m, ctx);
}

const FormatCodec& NexusCodec() {
  static const FormatCodec codec = {.code = SourceFormat{71},
                                    .name = "NeXus HDF5.",
                                    .description = "NeXus/HDF5 powder pattern",
                                    .probe = ProbeNexus,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadNexus};
  return codec;
}

#else

const FormatCodec& NexusCodec() {
  static const FormatCodec codec = {.code = SourceFormat{71},
                                    .name = "NeXus HDF5.",
                                    .description = "NeXus/HDF5 powder pattern (needs the HDF5 library)",
                                    .probe = ProbeNexus,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = false};
  return codec;
}

#endif  // TALVOR_HAVE_HDF5

}  // namespace talvor
