// Small owners and readers over the HDF5 C library, as the NeXus reader
// uses them: identifiers closed by their own close function, members
// reached only through links inside the file, and attributes and datasets
// read as strings or doubles with bounds on what they may hold.
#pragma once

#ifdef TALVOR_HAVE_HDF5

#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvor::hdf5 {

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

// Silences the library's error stack and its plugin loading for this thread.
void QuietLibrary();

// Whether name is a member of group reached through a link inside the file.
bool HasMember(hid_t group, const std::string& name);
Id OpenGroup(hid_t parent, const std::string& name);
Id OpenDataset(hid_t parent, const std::string& name);
// Names of a group's members in name order, at most `most`.
std::vector<std::string> MemberNames(hid_t group, std::size_t most);

std::vector<std::string> AttributeStrings(hid_t object, const char* name);
std::string AttributeString(hid_t object, const char* name);
// A numeric attribute's single value (the first of an array).
bool AttributeNumber(hid_t object, const char* name, double& value);
std::vector<std::string> DatasetStrings(hid_t dataset);
std::vector<hsize_t> Dimensions(hid_t dataset);
bool IsNumeric(hid_t dataset);
// Every value of a numeric dataset of at most `most` values, as doubles.
bool ReadNumbers(hid_t dataset, int64_t most, std::vector<double>& values);
// The "units" attribute, or "unit" as Dioptas writes it.
std::string UnitsOf(hid_t object);

std::string LowerCase(std::string_view text);

}  // namespace talvor::hdf5

#endif  // TALVOR_HAVE_HDF5
