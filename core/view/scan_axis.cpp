#include "core/view/scan_axis.h"

#include "core/scanned_axis.h"

namespace talvor {

ScanAxis ScanAxisOf(const RawRangeHeader& range) {
  const ScannedAxis& axis = ScannedAxisOf(range);
  return {range.*axis.start, axis.plot_label};
}

}  // namespace talvor
