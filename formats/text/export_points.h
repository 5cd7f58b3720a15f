// What the refinement-input and exchange writers (XRDML, powder CIF, CPI,
// UDF, RIET7, XDD, FullProf) take from a range beyond its record: the axis
// it runs along, each point's position and intensity as the source held
// them, the start and step a start + step format can frame it with, and
// the numbers in the forms these files use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/export_source.h"
#include "core/measurement.h"
#include "formats/common/range_positions.h"  // ShortestDoubleChars, EvenWithinStep

namespace talvor {

// The axis of the range: the one the source named, else the one its scan
// type drives (2-theta for every scan type without an axis of its own).
AxisKind RangeAxis(const ExportRange& range);
// Lower-case words for messages: "2-theta", "omega", "d-spacing", ...
const char* AxisWords(AxisKind axis);

// Points of the range that carry values (0 for a range without data).
int32_t PointCount(const ExportRange& range);
// Position of point i: as listed by the source, else start + i * step
// along the scanned axis.
double PointPosition(const ExportRange& range, int32_t i);
// Intensity of point i, as precise as the source held it.
double PointIntensity(const ExportRange& range, int32_t i);

// The conversion note of a writer: "format: text" on a line of its own.
void Note(ExportContext& ctx, const char* format, const std::string& text);

// True when every intensity (and position) is a finite number; otherwise
// the refusal names the first point that is not.
bool FiniteValues(const ExportRange& range, const char* format, ExportContext& ctx);

// True for a 2-theta range; otherwise the refusal names the axis and the
// formats that can hold it.
bool RequireTwoTheta(const ExportRange& range, const char* format, ExportContext& ctx);

// Start and step that describe the range for a format that holds only
// these. Listed positions are taken when each lies within 1% of a step of
// the even grid through the first and the last (the note names the largest
// difference); otherwise, or for a step or start that is no number, the
// refusal says why and names the formats that keep listed positions.
struct EvenFrame {
  double start = 0.0;
  double step = 0.0;
  double end = 0.0;  // position of the last point
};
bool FrameEvenly(const ExportRange& range, const char* format, EvenFrame& frame, ExportContext& ctx);

// The checks every start + step refinement input makes: finite values, a
// 2-theta axis, an even frame.
bool StepScanWritable(const ExportRange& range, const char* format, EvenFrame& frame, ExportContext& ctx);

// "start step end" as the refinement programs read it, each right-aligned
// in ten characters (wider numbers in full, after a space); `after` follows
// on the same line.
std::string StartStepEndLine(const EvenFrame& frame, const std::string& after = std::string());
// The intensities, per_line to a line, each right-aligned in `width`
// characters after at least one space.
void WriteIntensityLines(OutputFile& out, const ExportRange& range, int per_line, int width);

// Header values a format has no place for. NoteUnkeptHeader names in the
// notes those of `parts` the record holds.
enum HeaderPart : unsigned {
  kSampleName = 1,
  kComment = 2,
  kWavelength = 4,
  kCountingTime = 8,
  kMeasureDate = 16,
};
void NoteUnkeptHeader(const ExportSource& doc, unsigned parts, const char* format, ExportContext& ctx);

// Says in the notes how many items of the source's own header (beyond the
// record's fields) the format leaves out; nothing when the source has none.
void NoteSourceHeader(const ExportSource& doc, const char* format, ExportContext& ctx);

// Says in the notes that the source's uncertainties are not written.
void NoteDroppedUncertainties(const ExportRange& range, const char* format, ExportContext& ctx);

// A position, start or step: fixed notation to 12 decimals, trailing zeros
// dropped ("10.02", "0.05252112726", "-5"). dst: 400 characters.
char* CoordinateChars(char* dst, double value);
// Intensity of point i in the shortest form that reads back as the value
// the source held (float32 or double). dst: 400 characters.
char* IntensityChars(char* dst, const ExportRange& range, int32_t i);
std::string CoordinateText(double value);

// The record's date "mm/dd/yy" and time "hh:mm:ss" as ISO 8601
// "yyyy-mm-ddThh:mm:ss" (years before 60 are 20yy, as the listing reads
// them); empty when the date holds no month and day.
std::string IsoDateTime(const RawFileHeader& h);

// The scan mode code a UDF file's ScanType line leaves in the record.
inline constexpr int32_t kUdfContinuousMode = 21315;
// True for a continuous scan (mode 1, or a UDF file's ScanType).
bool ContinuousScan(const RawRangeHeader& r);

// A header text field as one line: control characters become spaces and
// trailing blanks go.
std::string FieldLine(const char* field, std::size_t width);
template <std::size_t N>
std::string FieldLine(const char (&field)[N]) {
  return FieldLine(field, N);
}
// The same, empty where the field holds the record's "Unknown" (the user
// and site of a record made without them).
std::string KnownLine(const char* field, std::size_t width);
template <std::size_t N>
std::string KnownLine(const char (&field)[N]) {
  return KnownLine(field, N);
}

}  // namespace talvor
