#include "formats/common/range_positions.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/cformat.h"

namespace talvor {
namespace {

// Largest distance of a listed position from start + i * step.
double LargestDifference(const ExportRange& range, double start, double step) {
  double largest = 0.0;
  for (int32_t i = 0; i < range.point_count; ++i) {
    const double d = std::fabs(range.positions[i] - (start + static_cast<double>(i) * step));
    if (!(d <= largest)) largest = d;  // NaN counts as the largest
  }
  return largest;
}

}  // namespace

bool EvenWithinStep(const ExportRange& range, double start, double step, const char* format, double& largest,
                    ExportContext& ctx) {
  largest = LargestDifference(range, start, step);
  if (largest <= 0.01 * std::fabs(step)) return true;
  ctx.refusal = CFormat("%s holds only a start and a step, and the listed positions are not evenly spaced "
                        "(up to %g from start + i x step, more than 1%% of the step); write %s instead",
                        format, largest, kListedPositionFormats);
  return false;
}

bool FitsStartAndStep(const ExportRange& range, const char* format, ExportContext& ctx) {
  if (!HoldsAxis(range, format, ctx)) return false;
  if (!range.positions || range.point_count < 2) return true;
  double largest = 0.0;
  if (!EvenWithinStep(range, AxisStart(AxisOf(range), range.header), range.header.step_size, format, largest, ctx))
    return false;
  ctx.console += CFormat("%s holds a start and a step: the listed positions were written as start + i x step, "
                         "at most %g from the positions listed\n",
                         format, largest);
  return true;
}

char* ShortestDoubleChars(char* dst, double value) {
  if (!std::isfinite(value)) value = 0.0;  // text sources hold finite numbers only
  return std::to_chars(dst, dst + 330, value, std::chars_format::fixed).ptr;
}

bool HoldsAxis(const ExportRange& range, const char* format, ExportContext& ctx) {
  const ScannedAxis& axis = AxisOf(range);
  if (axis.start) return true;
  ctx.refusal = CFormat("%s cannot hold a pattern along %s; write %s instead", format, axis.plot_label,
                        kAnyAxisFormats);
  return false;
}

bool FitsStartAndStep(const ExportSource& doc, const char* format, ExportContext& ctx) {
  for (const ExportRange& range : doc.ranges)
    if (!FitsStartAndStep(range, format, ctx)) return false;
  return true;
}

}  // namespace talvor
