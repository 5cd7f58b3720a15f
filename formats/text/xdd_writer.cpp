// XFIT / Koalariet XDD export: a C-style comment naming the sample and the
// comment of the record, a line "start step end" (2-theta in degrees), then
// the intensities in free format, ten to a line. A "*/" inside the texts
// would close the comment early and is written as "* /".
#include <string>

#include "core/export_source.h"
#include "formats/registry.h"
#include "formats/text/export_points.h"

namespace talvor {
namespace {

constexpr char kFormat[] = "XFIT XDD";
constexpr int kValuesPerLine = 10;
constexpr int kValueWidth = 10;

std::string CommentText(const RawFileHeader& h) {
  std::string text = FieldLine(h.sample_name);
  const std::string comment = FieldLine(h.comment);
  if (!comment.empty()) text += (text.empty() ? "" : "; ") + comment;
  std::string safe;
  for (std::size_t i = 0; i < text.size(); ++i) {
    safe += text[i];
    if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') safe += ' ';
  }
  return safe;
}

}  // namespace

int ExportXdd(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  const ExportRange& range = doc.ranges.front();
  EvenFrame frame;
  if (!StepScanWritable(range, kFormat, frame, ctx)) return kRefused;
  const std::string comment = CommentText(doc.file_header);
  if (!comment.empty()) out.Write("/* " + comment + " */\r\n");
  out.Write(StartStepEndLine(frame));
  WriteIntensityLines(out, range, kValuesPerLine, kValueWidth);
  NoteUnkeptHeader(doc, kWavelength | kCountingTime | kMeasureDate, kFormat, ctx);
  NoteSourceHeader(doc, kFormat, ctx);
  NoteDroppedUncertainties(range, kFormat, ctx);
  return out.error();
}

}  // namespace talvor
