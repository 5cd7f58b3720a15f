#include "core/scanned_axis.h"

namespace talvor {
namespace {

struct AxisRow {
  int32_t scan_type;
  ScannedAxis axis;
};

constexpr ScannedAxis kTwoTheta = {&RawRangeHeader::two_theta_start, "2 Theta", "2\xCE\xB8 (\xC2\xB0)"};

constexpr AxisRow kAxes[] = {
    {3, {&RawRangeHeader::theta_start, "Omega", "\xCF\x89 (\xC2\xB0)"}},  // rocking curve
    {4, {&RawRangeHeader::chi_start, "Chi", "\xCF\x87 (\xC2\xB0)"}},
    {5, {&RawRangeHeader::phi_start, "Phi", "\xCF\x86 (\xC2\xB0)"}},
    {6, {&RawRangeHeader::x_start, "X", "x (mm)"}},
    {7, {&RawRangeHeader::y_start, "Y", "y (mm)"}},
    {8, {&RawRangeHeader::z_start, "Z", "z (mm)"}},
};

}  // namespace

const ScannedAxis& ScannedAxisOf(const RawRangeHeader& range) {
  // Writers ask once per point: the common 2-theta scans leave at once.
  if (range.scan_type < kAxes[0].scan_type) return kTwoTheta;
  for (const AxisRow& row : kAxes)
    if (row.scan_type == range.scan_type) return range.*row.axis.start == kUnknownValue ? kTwoTheta : row.axis;
  return kTwoTheta;
}

}  // namespace talvor
