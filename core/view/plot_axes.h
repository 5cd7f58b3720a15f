// What the pattern plot shows, decided without a display: the intensity
// scale (linear, square root, logarithmic) with ticks in counts, the x axis
// in the scanned axis or, for 2-theta scans, in d-spacing or Q, the axis
// labels and the cursor read-out.
#pragma once

#include <string>
#include <vector>

#include "core/outcome.h"
#include "core/record.h"

namespace talvor {

enum class IntensityScale { Linear, SquareRoot, Logarithmic };
enum class XUnit { ScanAxis, DSpacing, Q };

// Intensity as plotted on the scale, and back. The square root keeps the
// sign (a background-subtracted pattern may dip below zero); the logarithm
// has no place for zero or less and gives NaN, which the plot leaves out.
double ToDisplay(IntensityScale scale, double intensity);
double FromDisplay(IntensityScale scale, double shown);

// Tick marks for the shown band [low, high] (in display units), as the
// intensities they stand for: round numbers in counts, at most about
// max_ticks of them, ascending.
std::vector<double> IntensityTicks(IntensityScale scale, double low, double high, int max_ticks);
// "1500", "2.5", "1e+06": short, locale-independent.
std::string TickText(double intensity);

// The wavelength (in angstrom) for d and Q: the range's selected
// wavelength, else K-alpha1, else the K-alpha average; 0 when the record
// holds none that is plausible.
double WavelengthOf(const RawFileHeader& file, const RawRangeHeader& range);
// Whether the range was scanned along 2-theta (d and Q make sense only then).
bool ScansTwoTheta(const RawRangeHeader& range);
// Whether d-spacing and Q can be offered for this range.
bool OffersDAndQ(const RawFileHeader& file, const RawRangeHeader& range);

// d = lambda / (2 sin theta), Q = 4 pi sin theta / lambda, for 2-theta in
// degrees. NaN where undefined (2-theta at or below 0 or at or above 180).
double DSpacingOf(double two_theta, double wavelength);
double QOf(double two_theta, double wavelength);
// x in the unit from a scan-axis position (2-theta for d and Q).
double XInUnit(XUnit unit, double position, double wavelength);

// Axis titles (UTF-8). scan_label is the scanned axis's own ("2θ (°)").
std::string XAxisTitle(XUnit unit, const std::string& scan_label);
std::string IntensityTitle(bool per_second);
// Whether the open left the intensities in counts per second: a reader
// turns them into counts when it knows the step time and says so in a
// warning when it does not.
bool OpenLeftCountsPerSecond(const Outcome& open);

// "Range 2 of 30".
std::string RangeLabel(int range, int ranges);

// The read-out under the cursor: "2θ 27.3450°   1520 counts"-style text,
// the x name taken from the axis title without its unit.
std::string ReadoutText(const std::string& x_title, double x, double intensity, bool per_second);

}  // namespace talvor
