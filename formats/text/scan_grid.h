// What the readers share about a scan's axis: the range-header field its
// start lands in, and the check that listed positions lie on the even grid
// the record's x axis (start + i * step) can describe.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/codec.h"

namespace talvor {

// The start field of the scanned drive for a scan type: theta for an omega
// scan, chi, phi, x, y, z and the auxiliary axes for their scans,
// two-theta for the coupled and detector scans.
double RawRangeHeader::*StartFieldOf(int32_t scan_type);

// How far a listed position may lie from the even grid: positions are
// printed with a few decimals, so a little of a step is allowed.
double EvenStepTolerance(double step);

// Start and step of listed positions (step from the first and last). False,
// with the failure noted, when a position lies off the even grid; `what`
// names the positions in that message ("scan's 2Theta positions").
bool EvenGrid(const std::vector<double>& positions, std::string_view what, double& start, double& step,
              ReadContext& ctx);

}  // namespace talvor
