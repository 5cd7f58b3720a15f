// What the writers need of a range beyond its record: the position and
// intensity of each point as the file held them, its uncertainties, and the
// check a start + step format makes before it writes a range.
#pragma once

#include <cstdint>

#include "core/export_source.h"
#include "core/scanned_axis.h"

namespace talvor {

// Position of point i: as the file listed it, else start + i * step along
// the range's axis.
inline double PositionAt(const ExportRange& range, int32_t i) {
  if (range.positions) return range.positions[i];
  return AxisStart(AxisOf(range), range.header) + static_cast<double>(i) * range.header.step_size;
}

// The shortest fixed-notation text that reads back as value (an intensity
// or uncertainty a text source gave as a double). dst: 330 characters.
char* ShortestDoubleChars(char* dst, double value);

// The formats that hold listed positions, and those that hold any axis.
inline constexpr const char* kListedPositionFormats = "XY, XYE, CSV, GSAS FXYE, UXD, XRDML or powder CIF";
inline constexpr const char* kAnyAxisFormats = "XY, XYE, CSV or powder CIF";

// For a format that holds only an angle or stage axis: false, with the
// refusal set, for a range along time of flight, d-spacing or Q.
bool HoldsAxis(const ExportRange& range, const char* format, ExportContext& ctx);

// The one test of listed positions against the even grid start + i * step
// that a format holding only a start and a step writes instead: true when
// every listed position lies within 1% of a step of it (largest is then the
// largest difference); otherwise false, with the refusal naming the formats
// that hold listed positions.
bool EvenWithinStep(const ExportRange& range, double start, double step, const char* format, double& largest,
                    ExportContext& ctx);

// For a format that holds only start and step: true when every range runs
// along an axis the record has a start field for and its listed positions
// (if any) lie within 1% of a step of start + i * step; the largest
// difference is then noted on the console. Otherwise false, with the
// refusal naming the formats that can hold the range. Nothing is resampled.
bool FitsStartAndStep(const ExportSource& doc, const char* format, ExportContext& ctx);
// The same for the one range of a format that holds one.
bool FitsStartAndStep(const ExportRange& range, const char* format, ExportContext& ctx);

}  // namespace talvor
