// Philips X'Pert RW1 pole figures, as the X'Pert software exports them
// ("Exported by X'Pert SW; hkl:h k l"): binary, little-endian, two records
// each led by its length in bytes (uint16). The first record is the 402-byte
// header, the second the intensities: one row of phi points per tilt, the
// tilts in order. Based on the public description of the layout in MTEX
// (interfaces/loadPoleFigure_rw1.m: the 54 + 352 header bytes, int16 data,
// 72 phi points per tilt, squared values); the record lengths, the grid and
// angle fields were located in a file whose grid they reproduce. Offsets
// from the start of the file:
//
//   0    uint16 length of the header record (402)
//   2    text (40): "Exported by X'Pert SW; hkl:0 0 2", blank-padded
//   54   float64 wavelength (angstrom)
//   96   uint16 tilts               98   uint16 phi points per tilt
//   100  float64 tilt start, end, step (degrees)
//   124  float64 phi start, end, step (degrees)
//   186  float64 2-theta of the reflection (degrees)
//   404  uint16 length of the data record (2 bytes a point)
//   406  uint16 per point, tilt after tilt
//
// A row of n phi points over a phi range of n steps was scanned
// continuously: its points sit at the middle of each step (0 to 360 in
// steps of 5 gives 72 points at 2.5, 7.5, ...). A row of n + 1 points holds
// the edges. Each stored value v is ten times the square root of the count,
// as in the RD files of the same software, so the count is v * v / 100.
//
// Every tilt is one range of the record: a phi scan (scan type PHI) with the
// tilt in chi_start, the record's tilt field, and the reflection's 2-theta.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/common/binary_header_items.h"
#include "formats/common/byte_fields.h"
#include "formats/common/fixed_blocks.h"
#include "formats/registry.h"

namespace talvor {
namespace {

constexpr uint16_t kHeaderRecordBytes = 402;
constexpr std::size_t kTextAt = 2;
constexpr std::size_t kTextBytes = 40;
constexpr std::string_view kSignature = "Exported by X'Pert";
constexpr std::size_t kWavelengthAt = 54;
constexpr std::size_t kTiltCountAt = 96;
constexpr std::size_t kPhiCountAt = 98;
constexpr std::size_t kTiltAnglesAt = 100;
constexpr std::size_t kPhiAnglesAt = 124;
constexpr std::size_t kTwoThetaAt = 186;
constexpr std::size_t kDataLengthAt = 404;
constexpr std::size_t kDataAt = 406;
constexpr double kPackedCountScale = 100.0;
constexpr int32_t kPhiScan = 5;

using Header = std::vector<unsigned char>;

// One axis of the pole-figure grid as the header gives it.
struct GridAxis {
  int64_t count = 0;
  double start = 0, end = 0, step = 0;
  bool mid_step = false;  // points at the middle of each step (continuous)

  double At(int64_t i) const { return start + (static_cast<double>(i) + (mid_step ? 0.5 : 0.0)) * step; }
};

GridAxis AxisAt(const Header& h, std::size_t count_at, std::size_t angles_at) {
  GridAxis a;
  a.count = LoadLe<uint16_t>(h.data(), count_at);
  a.start = LoadLe<double>(h.data(), angles_at);
  a.end = LoadLe<double>(h.data(), angles_at + 8);
  a.step = LoadLe<double>(h.data(), angles_at + 16);
  return a;
}

// The number of whole steps from start to end, or -1 when the angles
// describe no range or no whole number of steps.
int64_t WholeSteps(const GridAxis& a) {
  const double steps = (a.end - a.start) / a.step;
  if (!std::isfinite(steps) || !(a.step > 0) || steps < 0 || steps > 65536) return -1;
  const double whole = std::round(steps);
  return std::fabs(steps - whole) < 1e-6 * std::max(1.0, whole) ? static_cast<int64_t>(whole) : -1;
}

// Checks that the count fits the angles; allow_mid_step: a row may hold the
// middle of each step instead of its edges.
bool FitGrid(GridAxis& a, const char* name, bool allow_mid_step, ReadContext& ctx) {
  const int64_t steps = WholeSteps(a);
  if (a.count > 0 && steps >= 0 && (a.count == steps + 1 || (allow_mid_step && a.count == steps))) {
    a.mid_step = a.count == steps;
    return true;
  }
  ctx.diag.Fail(CFormat("the %s angles (%g to %g in steps of %g) do not give the %lld points the header lists", name,
                        a.start, a.end, a.step, static_cast<long long>(a.count)));
  return false;
}

bool PrintableText(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
  return true;
}

std::string HklOf(std::string_view text) {
  const std::size_t at = text.find("hkl:");
  if (at == std::string_view::npos) return {};
  std::string_view hkl = text.substr(at + 4);
  const std::size_t end = hkl.find(';');
  hkl = hkl.substr(0, end);
  while (!hkl.empty() && hkl.back() == ' ') hkl.remove_suffix(1);
  return std::string(hkl);
}

void FillFileHeader(const Header& h, Measurement& m) {
  RawFileHeader& fh = m.file_header;
  fh.measurement_status = 1;
  const std::string text = PrintableField(h.data() + kTextAt, kTextBytes);
  SetFieldText(fh.comment, text);
  const double wavelength = LoadLe<double>(h.data(), kWavelengthAt);
  if (wavelength > 0 && wavelength < 100) fh.alpha_average = wavelength;
  SourceHeader& items = m.source_header;
  AddHeaderText(items, "Description", text);
  if (std::string hkl = HklOf(text); !hkl.empty()) AddHeaderText(items, "hkl", hkl);
  AddHeaderNumber(items, "Wavelength", wavelength, "angstrom");
}

void AddGridItems(const GridAxis& tilt, const GridAxis& phi, double two_theta, SourceHeader& items) {
  AddHeaderInteger(items, "Tilts", tilt.count);
  AddHeaderInteger(items, "Phi points per tilt", phi.count);
  AddHeaderNumber(items, "Tilt start", tilt.start, "deg");
  AddHeaderNumber(items, "Tilt end", tilt.end, "deg");
  AddHeaderNumber(items, "Tilt step", tilt.step, "deg");
  AddHeaderNumber(items, "Phi start", phi.start, "deg");
  AddHeaderNumber(items, "Phi end", phi.end, "deg");
  AddHeaderNumber(items, "Phi step", phi.step, "deg");
  AddHeaderNumber(items, "2Theta", two_theta, "deg");
}

RawRangeHeader TiltHeader(const Measurement& m, const GridAxis& tilt, const GridAxis& phi, double two_theta,
                          int64_t row) {
  RawRangeHeader r;
  InitRangeHeader(r);
  r.scan_type = kPhiScan;
  r.scan_mode = phi.mid_step ? 1 : 0;
  r.phi_start = phi.At(0);
  r.step_size = phi.step;
  r.chi_start = tilt.At(row);
  if (std::isfinite(two_theta) && two_theta > 0 && two_theta < 360) r.two_theta_start = two_theta;
  if (m.file_header.alpha_average > 0) r.selected_wavelength = m.file_header.alpha_average;
  return r;
}

// Reads the counts the file holds, at most count of them.
int ReadCounts(SourceFile& file, int64_t count, std::vector<float>& counts) {
  const int64_t held = std::min<int64_t>(count, file.Remaining() / 2);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<int64_t>(held, 0)) * 2);
  std::size_t got = 0;
  if (!bytes.empty())
    if (int err = file.Read(bytes.data(), bytes.size(), got)) return err;
  counts.resize(got / 2);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double v = LoadLe<uint16_t>(bytes.data(), 2 * i);
    counts[i] = static_cast<float>(v * v / kPackedCountScale);
  }
  return 0;
}

void AddTilts(Measurement& m, const GridAxis& tilt, const GridAxis& phi, double two_theta, const std::vector<float>& counts) {
  const std::size_t row = static_cast<std::size_t>(phi.count);
  for (int64_t k = 0; k < tilt.count && static_cast<std::size_t>(k) * row < counts.size(); ++k) {
    const auto first = counts.begin() + static_cast<std::ptrdiff_t>(k * phi.count);
    const auto last = counts.end() - first > phi.count ? first + static_cast<std::ptrdiff_t>(phi.count) : counts.end();
    MeasuredRange& range = m.AddRange(TiltHeader(m, tilt, phi, two_theta, k), std::vector<float>(first, last));
    AddHeaderNumber(range.source_header, "Tilt", range.header.chi_start, "deg");
    if (range.point_count() < phi.count) range.declared_points = phi.count;
  }
}

// "file ends after 100 of 1,296 points (tilt 2 holds 28 of 72 points;
// tilts 3 to 18 are missing)".
std::string ShortDataText(const GridAxis& tilt, const GridAxis& phi, int64_t held) {
  std::string text = "file ends after " + GroupDigits(held) + " of " + GroupDigits(tilt.count * phi.count) + " points (";
  const int64_t whole_rows = held / phi.count, partial = held % phi.count;
  if (partial > 0)
    text += CFormat("tilt %lld holds %lld of %lld points; ", static_cast<long long>(whole_rows + 1),
                    static_cast<long long>(partial), static_cast<long long>(phi.count));
  const int64_t first_missing = whole_rows + (partial > 0 ? 2 : 1);
  if (first_missing == tilt.count) text += CFormat("tilt %lld is missing)", static_cast<long long>(first_missing));
  else if (first_missing < tilt.count)
    text += CFormat("tilts %lld to %lld are missing)", static_cast<long long>(first_missing),
                    static_cast<long long>(tilt.count));
  else text.replace(text.size() - 2, 2, ")");
  return text;
}

bool CheckDataLength(const Header& h, int64_t points, ReadContext& ctx) {
  const int64_t length = LoadLe<uint16_t>(h.data(), kDataLengthAt);
  if (length == points * 2) return true;
  ctx.diag.Fail(CFormat("the data record is %lld bytes long, but the grid of the header needs %lld "
                        "(2 bytes for each of %lld points)",
                        static_cast<long long>(length), static_cast<long long>(points * 2),
                        static_cast<long long>(points)));
  return false;
}

}  // namespace

ReadStatus ProbePhilipsRw1(SourceFile& file, ReadContext&) {
  Header h(kDataAt, 0);
  std::size_t got = 0;
  if (int err = file.Read(h.data(), h.size(), got)) return err;
  if (got < kTextAt + kTextBytes || LoadLe<uint16_t>(h.data(), 0) != kHeaderRecordBytes) return kNotThisFormat;
  if (!PrintableText(h.data() + kTextAt, kTextBytes)) return kNotThisFormat;
  const std::string_view text(reinterpret_cast<const char*>(h.data()) + kTextAt, kTextBytes);
  if (text.substr(0, kSignature.size()) != kSignature) {
    // Without the exporter's words, the header must describe its own data record.
    if (got < kDataAt) return kNotThisFormat;
    const int64_t points = int64_t{LoadLe<uint16_t>(h.data(), kTiltCountAt)} * LoadLe<uint16_t>(h.data(), kPhiCountAt);
    if (points == 0 || LoadLe<uint16_t>(h.data(), kDataLengthAt) != points * 2) return kNotThisFormat;
  }
  return file.Seek(0);
}

ReadStatus ReadPhilipsRw1(SourceFile& file, Measurement& m, ReadContext& ctx) {
  Header h(kDataAt, 0);
  if (ReadStatus status = ReadBlock(file, h.data(), h.size(), ctx, "RW1 header"); status != kOk) return status;
  GridAxis tilt = AxisAt(h, kTiltCountAt, kTiltAnglesAt), phi = AxisAt(h, kPhiCountAt, kPhiAnglesAt);
  if (!FitGrid(tilt, "tilt", false, ctx) || !FitGrid(phi, "phi", true, ctx)) return kStop;
  const int64_t points = tilt.count * phi.count;
  if (!CheckDataLength(h, points, ctx)) return kStop;
  FillFileHeader(h, m);
  const double two_theta = LoadLe<double>(h.data(), kTwoThetaAt);
  AddGridItems(tilt, phi, two_theta, m.source_header);
  std::vector<float> counts;
  if (int err = ReadCounts(file, points, counts)) return err;
  if (counts.empty()) {
    ctx.diag.Fail("the file ends before its first data point");
    return kStop;
  }
  const int64_t held = static_cast<int64_t>(counts.size());
  AddTilts(m, tilt, phi, two_theta, counts);
  if (held < points) {
    ctx.diag.Warn(ShortDataText(tilt, phi, held));
  } else if (file.Remaining() > 0) {
    ctx.diag.Warn(GroupDigits(file.Remaining()) + " bytes after the data record are not read");
  }
  return kOk;
}

const FormatCodec& PhilipsRw1Codec() {
  static const FormatCodec codec = {.code = SourceFormat{70},
                                    .name = "Philips X'Pert RW1.",
                                    .description = "Philips RW1 pole figure",
                                    .probe = ProbePhilipsRw1,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 2,
                                    .available = true,
                                    .read_measurement = ReadPhilipsRw1,
                                    .layout = "MTEX's reader; a real file"};
  return codec;
}

}  // namespace talvor
