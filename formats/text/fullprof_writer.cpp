// FullProf .dat export in the free format (instrument code 0): one line
// "start step end" (2-theta in degrees) followed by the sample name, which
// the programs read as a title, then the intensities in free format, ten to
// a line. The file holds no wavelength or uncertainties.
#include <string>

#include "core/export_source.h"
#include "formats/registry.h"
#include "formats/text/export_points.h"

namespace talvor {
namespace {

constexpr char kFormat[] = "FullProf";
constexpr int kValuesPerLine = 10;
constexpr int kValueWidth = 10;

}  // namespace

int ExportFullProf(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  const ExportRange& range = doc.ranges.front();
  EvenFrame frame;
  if (!StepScanWritable(range, kFormat, frame, ctx)) return kRefused;
  out.Write(StartStepEndLine(frame, FieldLine(doc.file_header.sample_name)));
  WriteIntensityLines(out, range, kValuesPerLine, kValueWidth);
  NoteUnkeptHeader(doc, kComment | kWavelength | kCountingTime | kMeasureDate, kFormat, ctx);
  NoteSourceHeader(doc, kFormat, ctx);
  NoteDroppedUncertainties(range, kFormat, ctx);
  return out.error();
}

}  // namespace talvor
