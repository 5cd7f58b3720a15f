// GADDS PLOTSO text files. Reader and writer to come.
#include "core/codec_table.h"
#include "core/document.h"
#include "core/export_table.h"

namespace talvor {

const FormatCodec& PlotsoCodec() {
  static const FormatCodec codec = {SourceFormat::Plotso, "PLOTSO.", "GADDS PLOTSO text",
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, false};
  return codec;
}

int ExportPlotso(CTalvorDoc&, OutputFile&, ExportContext& ctx) {
  ctx.refusal = "not available in this build";
  return kRefused;
}

}  // namespace talvor
