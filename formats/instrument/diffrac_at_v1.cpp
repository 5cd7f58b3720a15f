// DIFFRAC-AT V1 raw files ("RAW " signature). Reader and writer to come.
#include "core/codec_table.h"
#include "core/document.h"
#include "core/export_table.h"

namespace talvor {

const FormatCodec& AtV1Codec() {
  static const FormatCodec codec = {SourceFormat::AtV1, "DIFFRAC-AT V1.", "DIFFRAC-AT V1 raw",
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, false};
  return codec;
}

int ExportAtV1(CTalvorDoc&, OutputFile&, ExportContext& ctx) {
  ctx.refusal = "not available in this build";
  return kRefused;
}

}  // namespace talvor
