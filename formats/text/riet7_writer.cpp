// RIET7 / LHPM .dat export, the plain variant the Rietveld programs of that
// family read: a line "start step end" (2-theta in degrees), then the
// intensities in free format, ten to a line. The file holds no header
// texts, wavelength or uncertainties; the conversion notes say so where
// the record has them.
#include <string>

#include "core/export_source.h"
#include "formats/registry.h"
#include "formats/text/export_points.h"

namespace talvor {
namespace {

constexpr char kFormat[] = "RIET7";
constexpr int kValuesPerLine = 10;
constexpr int kValueWidth = 10;

}  // namespace

int ExportRiet7(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  const ExportRange& range = doc.ranges.front();
  EvenFrame frame;
  if (!StepScanWritable(range, kFormat, frame, ctx)) return kRefused;
  out.Write(StartStepEndLine(frame));
  WriteIntensityLines(out, range, kValuesPerLine, kValueWidth);
  NoteUnkeptHeader(doc, kSampleName | kComment | kWavelength | kCountingTime | kMeasureDate, kFormat, ctx);
  NoteSourceHeader(doc, kFormat, ctx);
  NoteDroppedUncertainties(range, kFormat, ctx);
  return out.error();
}

}  // namespace talvor
