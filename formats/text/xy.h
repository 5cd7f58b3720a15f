// Plain column exports (XY, XYE, GSAS FXYE), with their shared number
// formatting exposed for tests.
#pragma once

#include <string>

#include "core/record.h"

namespace talvor {

// Start of the scanned axis (core/scanned_axis.h).
double ProfileStart(const RawRangeHeader& range);
// Name of the axis ProfileStart starts on: "2theta", "omega" (its start is
// the record's theta_start), "chi" or "phi".
const char* ProfileAxisName(const RawRangeHeader& range);
// Position of point i: start + i x step.
double ProfilePosition(const RawRangeHeader& range, int32_t i);
// Standard uncertainty of a count: its square root, at least 1 (a zero
// count is not known exactly).
double CountUncertainty(float value);

// The shortest fixed-point text that reads back as the same float32.
void AppendFloat(std::string& out, float value);
// A value rounded to the given number of decimals, without trailing zeros.
void AppendRounded(std::string& out, double value, int decimals);
// Text of a header field made safe for a one-line header: control
// characters become spaces.
std::string OneLine(std::string text);

}  // namespace talvor
