// DIFFRAC-11 and DIFFRAC-5 raw files. Readers to come.
#include "core/codec_table.h"

namespace talvor {

const FormatCodec& Diffrac11Codec() {
  static const FormatCodec codec = {SourceFormat::Diffrac11, "DIFFRAC-11.", "DIFFRAC-11 raw",
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, false};
  return codec;
}

const FormatCodec& Diffrac5Codec() {
  static const FormatCodec codec = {SourceFormat::Diffrac5, "DIFFRAC-5.", "DIFFRAC-5 raw",
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, false};
  return codec;
}

}  // namespace talvor
