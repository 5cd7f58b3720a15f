// The axis a measurement was scanned along: where the pattern plot's
// horizontal axis starts and how it is labelled.
#pragma once

#include <string>

#include "core/record.h"

namespace talvor {

struct ScanAxis {
  double start;
  std::string label;  // UTF-8, with the unit
};

// Theta, chi, phi and the x/y/z stage scans start at their own axis; every
// other scan type (and an axis whose start is unknown) runs along 2-theta.
ScanAxis ScanAxisOf(const RawRangeHeader& range);

}  // namespace talvor
