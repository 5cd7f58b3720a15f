/*
 * Maps a scan type to the range-header field that holds its start, and derives start and step from
 * listed positions, failing through the context's diagnostics when those positions are not evenly
 * spaced.
 */
#include "formats/text/scan_grid.h"

#include <cmath>
#include <string>

#include "core/cformat.h"

namespace talvor {

// Scan types not listed, including 0 to 2 and negative or unknown values, fall back to two-theta;
// types 11 to 14 all share aux3_start.
double RawRangeHeader::*StartFieldOf(int32_t scan_type) {
  switch (scan_type) {
    case 3: return &RawRangeHeader::theta_start;
    case 4: return &RawRangeHeader::chi_start;
    case 5: return &RawRangeHeader::phi_start;
    case 6: return &RawRangeHeader::x_start;
    case 7: return &RawRangeHeader::y_start;
    case 8: return &RawRangeHeader::z_start;
    case 9: return &RawRangeHeader::aux1_start;
    case 10: return &RawRangeHeader::aux2_start;
    case 11: case 12: case 13: case 14: return &RawRangeHeader::aux3_start;
    default: return &RawRangeHeader::two_theta_start;
  }
}

// For a step of 0.02 this allows 0.000401; a zero step still allows 1e-6.
double EvenStepTolerance(double step) { return std::fabs(step) * 0.02 + 1e-6; }

bool EvenGrid(const std::vector<double>& positions, std::string_view what, double& start, double& step,
              ReadContext& ctx) {
  const std::size_t count = positions.size();
  start = count ? positions.front() : 0.0;
  // Taking the step from the ends means the first and last points always fit. For 10, 10.02, 10.05
  // the step is 0.025, and point 2 misses its expected 10.025 by 0.005. An empty list gives start
  // 0 and step 0 and passes.
  step = count > 1 ? (positions.back() - start) / static_cast<double>(count - 1) : 0.0;
  const double tolerance = EvenStepTolerance(step);
  for (std::size_t i = 0; i < count; ++i) {
    const double expected = start + step * static_cast<double>(i);
    if (std::fabs(positions[i] - expected) > tolerance) {
      ctx.diag.Fail(CFormat("the %.*s are not evenly spaced (point %zu at %g, %g expected); "
                            "uneven scans are not resampled",
                            static_cast<int>(what.size()), what.data(), i + 1, positions[i], expected));
      return false;
    }
  }
  return true;
}

}  // namespace talvor
