// DIFFRAC-AT V2/V3 raw files ("RAW2" signature). Reader and writer to come.
#include "core/codec_table.h"
#include "core/document.h"
#include "core/export_table.h"

namespace talvor {

const FormatCodec& AtV2Codec() {
  static const FormatCodec codec = {SourceFormat::AtV2, "DIFFRAC-AT V2/V3.", "DIFFRAC-AT V2/V3 raw",
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, false};
  return codec;
}

int ExportAtV2(CTalvorDoc&, OutputFile&, ExportContext& ctx) {
  ctx.refusal = "not available in this build";
  return kRefused;
}

}  // namespace talvor
