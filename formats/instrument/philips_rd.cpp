// Philips RD and SD raw scans (PC-APD and X'Pert software): binary, one
// scan per file. The first two bytes give the version ("V3", "V5", or "D3"
// with packed angles), the next two the kind of data ("RD" a measured
// scan; "DI" peak positions, "BK" a background and "2D" a second
// derivative are not patterns). Based on the public descriptions of the
// layout in xylib (xylib/philips_raw.cpp) and DASH (src/PolyLoadFiles.f90,
// Load_rd_File); the tube settings and the K-alpha2 and ratio fields were
// located by comparing files with their UDF twins. Little-endian.
//
//   0    version (2) and kind (2)
//   84   uint8 diffractometer type    85   uint8 anode (0 Cu, 1 Mo)
//   90   uint16 tube kV               92   uint16 tube mA
//   94   float64 K-alpha1             102  float64 K-alpha2
//   110  float64 ratio K-alpha2 / K-alpha1
//   126  uint8 1 for a continuous scan, 0 for a step scan
//   128  int16 step, start, end in 1/200 degree (version "D3" only)
//   146  sample identification (20)
//   214  float64 step, start, end in degrees (versions "V3" and "V5")
//   250  data of "V3" and "D3" files; 810 for "V5" (the SD files)
//
// Each stored value v is a packed count: the count is v * v / 100 (so v is
// ten times the square root of the count, rounded). A continuous scan
// stores the edges of its range: its points sit at the middle of each step,
// the first half a step after the stored start, and the number of points is
// the number of whole steps between the edges. A step scan has a point on
// each edge. The number of points is truncated, never rounded up.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cformat.h"
#include "formats/registry.h"
#include "formats/common/whole_number.h"
#include "formats/common/byte_fields.h"

namespace talvor {

static_assert(std::endian::native == std::endian::little, "RD numbers are little-endian");

namespace {

constexpr std::size_t kHeaderBytes = 250;
constexpr std::size_t kAnodeAt = 85;           // uint8
constexpr std::size_t kTubeKvAt = 90;          // uint16
constexpr std::size_t kTubeMaAt = 92;          // uint16
constexpr std::size_t kAlpha1At = 94;          // float64
constexpr std::size_t kAlpha2At = 102;         // float64
constexpr std::size_t kRatioAt = 110;          // float64
constexpr std::size_t kContinuousAt = 126;     // uint8
constexpr std::size_t kPackedAnglesAt = 128;   // int16[3]: step, start, end
constexpr double kPackedAngleUnit = 200.0;     // packed angles per degree
constexpr std::size_t kSampleAt = 146;         // text, 20 bytes
constexpr std::size_t kSampleBytes = 20;
constexpr std::size_t kAnglesAt = 214;         // float64[3]: step, start, end
constexpr int64_t kV3DataAt = 250;
constexpr int64_t kV5DataAt = 810;
constexpr double kPackedCountScale = 100.0;
// Largest number of points a scan may claim: far above any diffractometer
// scan, and below what a float step count can still tell apart.
constexpr int64_t kMostPoints = 100000000;

constexpr const char* kAnodes[] = {"Cu", "Mo"};

using Header = std::vector<unsigned char>;

bool IsVersion(std::string_view v) { return v == "V3" || v == "V5" || v == "D3"; }

const char* NotAPatternText(std::string_view kind) {
  if (kind == "DI") return "the file holds peak positions, not a measured pattern";
  if (kind == "BK") return "the file holds a background, not a measured pattern";
  if (kind == "2D") return "the file holds a second derivative, not a measured pattern";
  return nullptr;
}

struct ScanAngles {
  double step = 0, start = 0, end = 0;
};

ScanAngles AnglesOf(const Header& h, bool packed) {
  if (packed) {
    return {LoadLe<int16_t>(h.data(), kPackedAnglesAt) / kPackedAngleUnit, LoadLe<int16_t>(h.data(), kPackedAnglesAt + 2) / kPackedAngleUnit,
            LoadLe<int16_t>(h.data(), kPackedAnglesAt + 4) / kPackedAngleUnit};
  }
  return {LoadLe<double>(h.data(), kAnglesAt), LoadLe<double>(h.data(), kAnglesAt + 8), LoadLe<double>(h.data(), kAnglesAt + 16)};
}

void FillFileHeader(const Header& h, RawFileHeader& fh) {
  std::string_view sample(reinterpret_cast<const char*>(h.data()) + kSampleAt, kSampleBytes);
  SetFieldText(fh.sample_name, sample.substr(0, sample.find('\0')));
  const uint8_t anode = h[kAnodeAt];
  if (anode < std::size(kAnodes)) SetFieldText(fh.anode_material, kAnodes[anode]);
  const double a1 = LoadLe<double>(h.data(), kAlpha1At), a2 = LoadLe<double>(h.data(), kAlpha2At), ratio = LoadLe<double>(h.data(), kRatioAt);
  if (a1 > 0 && a1 < 100) fh.alpha1_wavelength = a1;
  if (a2 > 0 && a2 < 100) fh.alpha2_wavelength = a2;
  if (ratio > 0 && ratio < 10) fh.alpha_ratio = ratio;
  const double r = fh.alpha_ratio;
  fh.alpha_average = (fh.alpha1_wavelength > 0 && fh.alpha2_wavelength > 0 && r > 0)
                         ? (fh.alpha1_wavelength + r * fh.alpha2_wavelength) / (1.0 + r)
                         : fh.alpha1_wavelength;
}

// The points the header describes, or -1 (with the failure noted) when the
// angles describe no scan.
int64_t ClaimedPoints(const ScanAngles& a, bool continuous, ReadContext& ctx) {
  const double steps = (a.end - a.start) / a.step;
  // Stored as decimals: allow the last digits of a whole number of steps.
  const std::optional<int64_t> whole = WholeNumber(steps + 1e-6, 0, kMostPoints, Fraction::kTruncated);
  if (!(a.step > 0) || steps < 0 || !whole) {
    ctx.diag.Fail(CFormat("the scan angles describe no scan (start %g, end %g, step %g)", a.start, a.end, a.step));
    return -1;
  }
  return continuous ? *whole : *whole + 1;
}

void FillRangeHeader(const Header& h, const ScanAngles& a, bool continuous, RawRangeHeader& r) {
  r.scan_type = 0;
  r.scan_mode = continuous ? 1 : 0;
  r.step_size = a.step;
  r.two_theta_start = continuous ? a.start + a.step / 2 : a.start;
  const uint16_t kv = LoadLe<uint16_t>(h.data(), kTubeKvAt), ma = LoadLe<uint16_t>(h.data(), kTubeMaAt);
  if (kv > 0 && kv < 1000) r.generator_voltage = kv;
  if (ma > 0 && ma < 10000) r.generator_current = ma;
}

// The packed counts from `at`, as many as the file holds, at most `points`.
int ReadPackedCounts(SourceFile& file, int64_t at, int64_t points, std::vector<float>& values) {
  const int64_t held = file.size() > at ? (file.size() - at) / 2 : 0;
  std::vector<uint16_t> packed(static_cast<std::size_t>(std::min(points, held)));
  std::size_t got = 0;
  int err = file.Seek(at);
  if (!err && !packed.empty()) err = file.Read(packed.data(), packed.size() * 2, got);
  if (err) return err;
  values.resize(got / 2);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = packed[i];
    values[i] = static_cast<float>(v * v / kPackedCountScale);
  }
  return 0;
}

}  // namespace

ReadStatus ProbePhilipsRd(SourceFile& file, ReadContext&) {
  char head[4] = {};
  std::size_t got = 0;
  int err = file.Read(head, sizeof head, got);
  if (err) return err;
  if (got < sizeof head || !IsVersion(std::string_view(head, 2))) return kNotThisFormat;
  std::string_view kind(head + 2, 2);
  if (kind != "RD" && !NotAPatternText(kind)) return kNotThisFormat;
  return file.Seek(0);
}

ReadStatus ReadPhilipsRd(SourceFile& file, Measurement& m, ReadContext& ctx) {
  Header h(kHeaderBytes, 0);
  std::size_t got = 0;
  int err = file.Read(h.data(), h.size(), got);
  if (err) return err;
  if (got < kHeaderBytes) {
    ctx.diag.Fail(CFormat("the file is %zu bytes, shorter than the %zu-byte RD header", got, kHeaderBytes));
    return kStop;
  }
  const std::string version(reinterpret_cast<const char*>(h.data()), 2);
  if (const char* text = NotAPatternText(std::string_view(reinterpret_cast<const char*>(h.data()) + 2, 2))) {
    ctx.diag.Fail(text);
    return kStop;
  }
  FillFileHeader(h, m.file_header);
  const bool continuous = h[kContinuousAt] != 0;
  const ScanAngles angles = AnglesOf(h, version == "D3");
  const int64_t points = ClaimedPoints(angles, continuous, ctx);
  if (points < 0) return kStop;
  RawRangeHeader r;
  InitRangeHeader(r);
  FillRangeHeader(h, angles, continuous, r);
  std::vector<float> values;
  err = ReadPackedCounts(file, version == "V5" ? kV5DataAt : kV3DataAt, points, values);
  if (err) return err;
  const int64_t held = static_cast<int64_t>(values.size());
  MeasuredRange& range = m.AddRange(r, std::move(values));
  if (held < points) {
    range.declared_points = points;
    ctx.diag.Warn("file ends after " + GroupDigits(held) + " of " + GroupDigits(points) + " points");
  }
  if (held == 0) {
    ctx.diag.Fail("the file holds no data points");
    return kStop;
  }
  return kOk;
}

const FormatCodec& PhilipsRdCodec() {
  static const FormatCodec codec = {.code = SourceFormat{44},
                                    .name = "Philips RD.",
                                    .description = "Philips RD/SD raw scan",
                                    .probe = ProbePhilipsRd,
                                    .read_data = nullptr,
                                    .min_bytes_per_value = 2,
                                    .available = true,
                                    .read_measurement = ReadPhilipsRd,
                                    .layout = "documented layout; real files"};
  return codec;
}

}  // namespace talvor
