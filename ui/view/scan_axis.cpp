#include "ui/view/scan_axis.h"

namespace talvor {

ScanAxis ScanAxisOf(const RawRangeHeader& range) {
  ScanAxis two_theta{range.two_theta_start, "2\xCE\xB8 (\xC2\xB0)"};
  ScanAxis axis = two_theta;
  switch (range.scan_type) {
    case 3: axis = {range.theta_start, "\xCF\x89 (\xC2\xB0)"}; break;  // omega scan, rocking curve
    case 4: axis = {range.chi_start, "\xCF\x87 (\xC2\xB0)"}; break;
    case 5: axis = {range.phi_start, "\xCF\x86 (\xC2\xB0)"}; break;
    case 6: axis = {range.x_start, "x (mm)"}; break;
    case 7: axis = {range.y_start, "y (mm)"}; break;
    case 8: axis = {range.z_start, "z (mm)"}; break;
    default: break;
  }
  return axis.start == kUnknownValue ? two_theta : axis;
}

}  // namespace talvor
