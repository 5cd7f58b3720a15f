// Identifiers, members, attributes and datasets of an HDF5 file.
#ifdef TALVOR_HAVE_HDF5

#include "formats/container/hdf5_objects.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/cformat.h"

namespace talvor::hdf5 {

// The library never prints its error stack: the stack is kept per thread,
// so it is silenced by each read.
void QuietLibrary() {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  // Filters from plugin folders are code from outside the program: a file
  // needing one is refused instead.
  H5PLset_loading_state(0);
}

namespace {

// Names must be plain member names: no path, nothing that leaves the group.
bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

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

namespace {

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

}  // namespace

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

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace talvor::hdf5

#endif  // TALVOR_HAVE_HDF5
