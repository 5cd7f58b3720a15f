// The axis a range was scanned along, chosen by its scan type: the field
// that holds where its positions start, and the axis's name. Every output
// that prints positions (listing, tables, plot, writers) takes them from
// here, so that all of them agree.
#pragma once

#include "core/record.h"

namespace talvor {

struct ScannedAxis {
  double RawRangeHeader::*start;  // the field holding the first position
  const char* name;               // for listings and tables: "2 Theta", "Phi", ...
  const char* plot_label;         // UTF-8, with the unit
};

// Omega (rocking curve), chi, phi and the x/y/z stage scans run along their
// own axis; every other scan type, and an axis whose start is unknown, along
// 2-theta.
const ScannedAxis& ScannedAxisOf(const RawRangeHeader& range);
inline double ScannedStart(const RawRangeHeader& range) { return range.*ScannedAxisOf(range).start; }

}  // namespace talvor
