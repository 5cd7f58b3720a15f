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
// Every call into the HDF5 library is in formats/container/ (this file,
// hdf5_objects and nexus_pattern), so that the library is started only
// when a NeXus file is read. The file is read into memory and opened as an
// image (core driver), so a source need not be a path. The library's error
// stack is never printed; a failure is turned into a message here. The
// library runs in a child process (formats/common/child_read.h), so that a
// damaged file that crashes or hangs it cannot take the program down. HDF5 cannot open a file cut short, so a cut file
// is refused with the size its superblock gives.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/common/binary_header_items.h"
#include "formats/common/byte_fields.h"
#include "formats/common/child_read.h"
#include "formats/registry.h"

#ifdef TALVOR_HAVE_HDF5
#include "formats/container/hdf5_objects.h"
#include "formats/container/nexus_pattern.h"
#endif

namespace talvor {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
// HDF5 looks for its signature at 0 and at 512, 1024, 2048, ... (a user block).
constexpr int64_t kFirstUserBlock = 512;
constexpr int64_t kLastSignatureAt = 1 << 20;
// Largest file read into memory (the library holds a second copy).
constexpr int64_t kLargestFile = 256LL * 1024 * 1024;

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

using namespace hdf5;
using namespace nexus;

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
    const std::string unit = LowerCase(item->unit);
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

// The child's read: the library opens the image and the pattern is read from it.
ReadStatus ReadImage(std::vector<unsigned char>& bytes, Measurement& m, ReadContext& ctx) {
  QuietLibrary();
  Id h5 = OpenImage(bytes, ctx);
  return h5.ok() ? ReadOpenNexus(h5.get(), m, ctx) : kStop;
}

}  // namespace

ReadStatus ReadNexus(SourceFile& file, Measurement& m, ReadContext& ctx) {
  std::vector<unsigned char> bytes;
  if (ReadStatus status = LoadImage(file, bytes, ctx); status != kOk) return status;
  return ReadInChildProcess(bytes, ReadImage, "the HDF5 library", m, ctx);
}

const FormatCodec& NexusCodec() {
  static const FormatCodec codec = {.code = SourceFormat{71},
                                    .name = "NeXus HDF5.",
                                    .description = "NeXus/HDF5 powder pattern",
                                    .probe = ProbeNexus,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 1,
                                    .available = true,
                                    .read_measurement = ReadNexus,
                                    .layout = "the NeXus NXdata rules; a real file"};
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
                                    .available = false,
                                    .layout = "the NeXus NXdata rules; a real file"};
  return codec;
}

#endif  // TALVOR_HAVE_HDF5

}  // namespace talvor