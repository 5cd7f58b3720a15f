// D5000 V1 and V2 raw files. Readers to come.
#include "core/codec_table.h"

namespace talvor {

const FormatCodec& D5000V2Codec() {
  static const FormatCodec codec = {SourceFormat::D5000V2, "D5000 V2.", "D5000 V2 raw",
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, false};
  return codec;
}

const FormatCodec& D5000V1Codec() {
  static const FormatCodec codec = {SourceFormat::D5000V1, "D5000 V1.", "D5000 V1 raw",
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, false};
  return codec;
}

}  // namespace talvor
